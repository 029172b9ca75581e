// SPDX-License-Identifier: GPL-3.0-or-later
// The logger's MQTT topics: for any prefix the options accept and any meter
// descriptions and addresses, every topic is one the broker takes for a
// publish (libmosquitto's own checks), its meter level is the description
// with what a topic cannot hold replaced by '_' (plus "-<address>" when the
// description is shared, plus "-<n>" on what still clashes), no two meters
// share a topic, and the same list always gives the same topics.
//
// Input: a flags byte (bit 0: texts are UTF-16 read as they lie, else UTF-8),
// the prefix, then (description, address) pairs. Each text is a 16-bit
// length and its bytes; the length 0xFFFF repeats the text before it of the
// same kind, so that shared descriptions are easy to come by.

#include "logger/logger_options.h"
#include "logger/mqtt_topics.h"
#include "fuzz/fuzz_support.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <mosquitto.h>

#include <vector>

namespace {

constexpr qsizetype mqtt_topic_max_bytes = 65535;

bool broker_takes_text(const QByteArray& utf8)
{
    return mosquitto_validate_utf8(utf8.constData(), static_cast<int>(utf8.size())) == MOSQ_ERR_SUCCESS;
}

bool broker_takes_topic(const QString& topic)
{
    const QByteArray utf8 = topic.toUtf8();
    return utf8.size() <= mqtt_topic_max_bytes && !utf8.contains('\0') && broker_takes_text(utf8)
        && mosquitto_pub_topic_check2(utf8.constData(), static_cast<size_t>(utf8.size())) == MOSQ_ERR_SUCCESS;
}

// A code point as UTF-8, into out; returns the byte count.
int utf8_of(char32_t c, char (&out)[4])
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// What a level should be, with the broker deciding character by character
// what a topic can hold: the code points of the text, each kept or '_', as
// many as fit in the level's byte limit. (A broken surrogate is written out
// as its own code point, which the broker refuses.)
QString expected_level(const QString& text)
{
    QString level;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pair) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        char utf8[4];
        const int length = utf8_of(c, utf8);
        const bool wildcard_or_separator = c == U'/' || c == U'+' || c == U'#';
        const bool kept = !wildcard_or_separator && mosquitto_validate_utf8(utf8, length) == MOSQ_ERR_SUCCESS;
        bytes += kept ? length : 1;
        if (bytes > mqtt_level_max_bytes)
            break;
        if (!kept)
            level.append(u'_');
        else if (pair)
            level.append(text.mid(i - 1, 2));
        else
            level.append(text.at(i));
    }
    return level;
}

// "" or "-<n>" with n >= 2 written plainly.
bool is_clash_number(QStringView rest)
{
    if (rest.isEmpty())
        return true;
    if (rest.size() < 2 || rest.at(0) != u'-' || rest.at(1) == u'0')
        return false;
    bool ok = false;
    const qlonglong n = rest.mid(1).toLongLong(&ok);
    return ok && n >= 2 && QString::number(n) == rest.mid(1);
}

void check_topic(const QString& topic, const QString& prefix, const QString& level, const QString& last)
{
    FUZZ_CHECK(broker_takes_topic(topic));
    // The level is one level: the topic splits back into its parts.
    QStringList parts = prefix.split(u'/');
    parts << QStringLiteral("meters") << level << last;
    FUZZ_CHECK(topic.split(u'/') == parts);
}

class text_reader {
public:
    text_reader(fuzz_input& input, bool utf16) : input_(input), utf16_(utf16) {}

    QString next(QString& previous)
    {
        const quint16 length = input_.uint16();
        if (length == 0xFFFF)
            return previous;
        const QByteArray bytes = input_.bytes(length);
        previous = utf16_ ? utf16_of(bytes) : QString::fromUtf8(bytes);
        return previous;
    }

private:
    // Any 16-bit units, broken surrogates too, as a string from elsewhere may hold.
    static QString utf16_of(const QByteArray& bytes)
    {
        QString text;
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            text.append(QChar(static_cast<char16_t>(static_cast<quint8>(bytes[i]) | (static_cast<quint8>(bytes[i + 1]) << 8))));
        return text;
    }

    fuzz_input& input_;
    bool utf16_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_input input(data, size);
    text_reader texts(input, input.byte() & 1);

    QString previous_prefix;
    const QString given_prefix = texts.next(previous_prefix);
    const auto parsed = parse_mqtt_prefix(given_prefix).prefix;
    const QString prefix = parsed.value_or(QStringLiteral("zarvik"));
    if (parsed) {
        FUZZ_CHECK(parse_mqtt_prefix(*parsed).prefix == parsed);
        FUZZ_CHECK(broker_takes_topic(*parsed));
    }
    FUZZ_CHECK(broker_takes_topic(logger_status_topic(prefix)));
    FUZZ_CHECK(logger_status_topic(prefix) == prefix + QStringLiteral("/logger/status"));

    std::vector<topic_meter> meters;
    QString previous_description;
    QString previous_address;
    while (!input.empty()) {
        topic_meter meter;
        meter.description = texts.next(previous_description);
        meter.address = texts.next(previous_address);
        meters.push_back(meter);
    }

    const std::vector<QString> levels = meter_topic_levels(meters);
    FUZZ_CHECK(levels.size() == meters.size());
    FUZZ_CHECK(meter_topic_levels(meters) == levels);

    std::vector<QString> firsts;
    QHash<QString, int> first_levels;
    for (const topic_meter& meter : meters) {
        firsts.push_back(expected_level(meter.description));
        FUZZ_CHECK(mqtt_topic_level(meter.description) == firsts.back());
        ++first_levels[firsts.back()];
    }
    QSet<QString> values_topics;
    QSet<QString> status_topics;
    for (std::size_t i = 0; i < meters.size(); ++i) {
        const topic_meter& meter = meters[i];
        const QString& level = levels[i];
        const QString& first = firsts[i];
        const QString base = first_levels.value(first) > 1 ? expected_level(meter.description + u'-' + meter.address)
                                                            : first;
        FUZZ_CHECK(level.startsWith(base) && is_clash_number(QStringView(level).mid(base.size())));

        const QString values = meter_values_topic(prefix, level);
        const QString status = meter_status_topic(prefix, level);
        check_topic(values, prefix, level, QStringLiteral("values"));
        check_topic(status, prefix, level, QStringLiteral("status"));
        values_topics.insert(values);
        status_topics.insert(status);
    }
    // Two meters never share a topic, whatever they share.
    FUZZ_CHECK(values_topics.size() == static_cast<qsizetype>(meters.size()));
    FUZZ_CHECK(status_topics.size() == static_cast<qsizetype>(meters.size()));
    return 0;
}
