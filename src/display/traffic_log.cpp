#include "display/traffic_log.h"

#include "comm/lan_packets.h"
#include "comm/serial_codes.h"
#include "comm/serial_frame.h"
#include "comm/serial_replies.h"
#include "display/csv_log.h"

#include <QStringList>

#include <cmath>

void traffic_log::record(const traffic_event& event)
{
    ++recorded_;
    if (events_.size() < capacity) {
        events_.push_back(event);
        return;
    }
    events_[oldest_] = event;
    oldest_ = (oldest_ + 1) % capacity;
}

void traffic_log::clear()
{
    events_.clear();
    oldest_ = 0;
    recorded_ = 0;
}

const traffic_event& traffic_log::at(std::size_t index) const
{
    return events_[(oldest_ + index) % events_.size()];
}

QString quantity_name(std::size_t index)
{
    // The log's column names, after "date" and "time": one home for them.
    static const QStringList names = csv_log_header().split(QStringLiteral(", ")).mid(2);
    return index < static_cast<std::size_t>(names.size()) ? names.at(static_cast<qsizetype>(index)) : QString();
}

namespace {

constexpr qsizetype longest_hex = 32; // a serial frame is far shorter; anything longer is cut
constexpr std::size_t lan_values_shown = 3;

quint8 byte_at(const QByteArray& bytes, qsizetype offset)
{
    return offset < bytes.size() ? static_cast<quint8>(bytes[offset]) : 0;
}

QString hex_text(const QByteArray& bytes, qsizetype at_most)
{
    const QString hex = QString::fromLatin1(bytes.left(at_most).toHex(' ').toUpper());
    return bytes.size() > at_most ? hex + QStringLiteral(" \u2026") : hex;
}

QString number_text(float value)
{
    return QString::number(static_cast<double>(value), 'g', 7);
}

QString shown_value_text(const parameter_catalogue& catalogue, int index, float raw)
{
    parameter_entry entry = catalogue[static_cast<std::size_t>(index)];
    entry.current_value = raw;
    return quantity_name(static_cast<std::size_t>(index)) + QStringLiteral(" = ")
        + number_text(parameter_shown_value(entry));
}

// An address byte stands for one address in each of the three bus segments.
QString addresses_for_byte(quint8 byte)
{
    QStringList addresses;
    for (int address = serial_first_address; address <= serial_last_bus_address; ++address) {
        if (address_byte(address) == byte)
            addresses << QString::number(address);
    }
    if (addresses.isEmpty())
        return QStringLiteral("no bus address");
    if (addresses.size() == 1)
        return QStringLiteral("address ") + addresses.first();
    const QString last = addresses.takeLast();
    return QStringLiteral("address ") + addresses.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

QString quantity_for_code(long code, const parameter_catalogue& catalogue)
{
    for (std::size_t index = 0; index < catalogue.size(); ++index) {
        const long own = std::lround(catalogue[index].request_code);
        if (own == code)
            return quantity_name(index);
        if (own + second_channel_code_offset == code)
            return quantity_name(index) + QStringLiteral(" (second channel)");
    }
    return QStringLiteral("code %1").arg(code);
}

QString serial_request_meaning(const QByteArray& frame, const parameter_catalogue& catalogue)
{
    if (frame.size() < 5)
        return QStringLiteral("too short");
    const QString to = addresses_for_byte(byte_at(frame, 1));
    const quint8 command = byte_at(frame, 3);
    if (command == serial_command_identify)
        return QStringLiteral("identify, ") + to;
    if (command == serial_command_read && byte_at(frame, 4) == serial_read_value && frame.size() >= 8) {
        const long code = join_request_code(parts_of_echo({byte_at(frame, 5), byte_at(frame, 6)}));
        return QStringLiteral("read ") + quantity_for_code(code, catalogue) + QStringLiteral(", ") + to;
    }
    if (command == serial_command_read && byte_at(frame, 4) == serial_read_clock)
        return QStringLiteral("read clock, ") + to;
    if (command == serial_command_write && byte_at(frame, 4) == serial_write_clock)
        return QStringLiteral("set clock, ") + to;
    return QStringLiteral("command %1, ").arg(command, 2, 16, QLatin1Char('0')).toUpper() + to;
}

QString clock_text(const meter_clock& clock)
{
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("clock %1:%2:%3 %4/%5/%6")
        .arg(two(clock.hour), two(clock.min), two(clock.sec), two(clock.day_of_month), two(clock.month),
             two(clock.year));
}

QString serial_reply_meaning(const QByteArray& frame, const parameter_catalogue& catalogue)
{
    if (byte_at(frame, 2) == serial_command_identify) {
        const auto reply = serial_parse_identify_reply(frame, 0);
        if (!reply)
            return QStringLiteral("identify reply of an unknown type");
        QStringList models;
        for (const found_meter& meter : std::get<serial_identify_reply>(*reply).meters)
            models << meter.desc.mid(meter.idp.size() + 1);
        return QStringLiteral("identify reply: ") + models.join(QStringLiteral(" + "));
    }
    const auto reply = serial_parse_value_reply(frame, catalogue);
    if (!reply)
        return QStringLiteral("reply not understood");
    if (const auto* value = std::get_if<serial_value_reply>(&*reply))
        return shown_value_text(catalogue, value->parameter_index, value->value);
    if (const auto* clock = std::get_if<serial_clock_reply>(&*reply))
        return clock_text(clock->clock);
    return QStringLiteral("reply not understood");
}

QString lan_clock_text(const QByteArray& datagram)
{
    const auto field = [&](int i) { return lan_read_int16(datagram, lan_clock_fields_offset + 2 * i); };
    meter_clock clock;
    clock.sec = field(0);
    clock.min = field(1);
    clock.hour = field(2);
    clock.day_of_month = field(4);
    clock.month = field(5);
    clock.year = field(6);
    return clock_text(clock);
}

bool is_discovery_reply(const QByteArray& datagram)
{
    return datagram.size() == lan_discovery_reply_size
        && lan_read_int16(datagram, lan_discovery_marker_offset) == lan_discovery_valid_marker;
}

QString lan_meaning(const traffic_event& event, const parameter_catalogue& catalogue)
{
    const QByteArray& data = event.bytes;
    if (data == lan_discovery_datagram())
        return QStringLiteral("discovery");
    if (event.direction == traffic_direction::received && is_discovery_reply(data)) {
        QStringList octets;
        for (qsizetype i = 0; i < 4; ++i)
            octets << QString::number(byte_at(data, lan_discovery_address_offset + i));
        return QStringLiteral("discovery reply: meter ") + octets.join(QLatin1Char('.'));
    }
    const qint16 code = lan_read_int16(data, lan_code_offset);
    switch (code) {
    case lan_code_values_request: return QStringLiteral("values request");
    case lan_code_clock_read: return QStringLiteral("clock read request");
    case lan_code_clock_write: return QStringLiteral("set ") + lan_clock_text(data);
    case lan_code_clock_read_reply:
    case lan_code_clock_write_reply: return lan_clock_text(data);
    case lan_code_values_reply: {
        QStringList values;
        for (std::size_t i = 0; i < lan_values_shown; ++i) {
            const float raw = lan_read_float(data, lan_value_offset(i));
            values << shown_value_text(catalogue, static_cast<int>(i), raw);
        }
        return QStringLiteral("values: ") + values.join(QStringLiteral(", ")) + QStringLiteral(", \u2026");
    }
    default: return QStringLiteral("message code %1").arg(code);
    }
}

// The header fields instead of a wall of hex.
QString lan_bytes_text(const QByteArray& data)
{
    if (data.size() < lan_header_size)
        return hex_text(data, longest_hex);
    return QStringLiteral("[code %1, header %2, %3 bytes]")
        .arg(lan_read_int16(data, lan_code_offset))
        .arg(lan_read_int16(data, lan_code_offset + 2))
        .arg(data.size());
}

QString verdict_text(traffic_verdict verdict)
{
    switch (verdict) {
    case traffic_verdict::bad_checksum: return QStringLiteral("bad checksum");
    case traffic_verdict::not_for_this_meter: return QStringLiteral("not for this meter");
    case traffic_verdict::too_short: return QStringLiteral("too short");
    case traffic_verdict::from_another_sender: return QStringLiteral("from another sender");
    case traffic_verdict::none:
    case traffic_verdict::accepted:
    case traffic_verdict::not_expected: break;
    }
    return {};
}

QString meaning(const traffic_event& event, const parameter_catalogue& catalogue)
{
    if (const QString refused = verdict_text(event.verdict); !refused.isEmpty())
        return refused;
    QString text;
    if (event.link == traffic_link::lan)
        text = lan_meaning(event, catalogue);
    else if (event.direction == traffic_direction::sent)
        text = serial_request_meaning(event.bytes, catalogue);
    else
        text = serial_reply_meaning(event.bytes, catalogue);
    if (event.verdict == traffic_verdict::not_expected)
        text = QStringLiteral("not expected now: ") + text;
    return text;
}

} // namespace

QString describe_traffic(const traffic_event& event, const parameter_catalogue& catalogue)
{
    const QString direction = event.direction == traffic_direction::sent ? QStringLiteral("TX") : QStringLiteral("RX");
    const bool lan = event.link == traffic_link::lan;
    const QString bytes = lan ? lan_bytes_text(event.bytes) : hex_text(event.bytes, longest_hex);
    return QStringList{event.when.toString(QStringLiteral("hh:mm:ss.zzz")), direction,
                       lan ? QStringLiteral("LAN") : QStringLiteral("serial"), event.peer, bytes,
                       meaning(event, catalogue)}
        .join(QStringLiteral("  "));
}
