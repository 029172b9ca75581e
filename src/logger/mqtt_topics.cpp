// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/mqtt_topics.h"

#include <QHash>

namespace {

// Turns meter descriptions into MQTT topic levels and joins levels and a prefix into topic names.
// A description is cleaned and measured character by character, then meter_topic_levels settles
// clashes over the whole list in three passes. The topic builders below join their arguments
// unchecked, so prefix and level must already be valid.
bool is_noncharacter(char32_t c)
{
    // The mask matches the last two code points of every plane: 0x1FFFF & 0xFFFE is 0xFFFE.
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

bool topic_can_hold(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return false;
    if (c >= 0xD800 && c <= 0xDFFF)
        return false; // half of a broken surrogate pair
    return !is_noncharacter(c);
}

qsizetype utf8_length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

} // namespace

QString mqtt_topic_level(const QString& description)
{
    QString level;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < description.size(); ++i) {
        char32_t c = description.at(i).unicode();
        // A surrogate without its partner stays as it is in c, and topic_can_hold then turns it
        // into '_'.
        if (QChar::isHighSurrogate(c) && i + 1 < description.size() && description.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(description.at(i), description.at(i + 1));
            ++i;
        }
        if (c == U'/' || c == U'+' || c == U'#' || !topic_can_hold(c))
            c = U'_';
        // Counted after the replacement, and before appending, so that a character is kept whole
        // or left out: at 1023 bytes, a two-byte one ends the level.
        bytes += utf8_length(c);
        if (bytes > mqtt_level_max_bytes)
            break;
        // Not QString::fromUcs4, which takes a leading U+FEFF for a byte
        // order mark and drops it.
        if (QChar::requiresSurrogates(c)) {
            level.append(QChar(QChar::highSurrogate(c)));
            level.append(QChar(QChar::lowSurrogate(c)));
        } else {
            level.append(QChar(static_cast<char16_t>(c)));
        }
    }
    return level;
}

std::vector<QString> meter_topic_levels(const std::vector<topic_meter>& meters)
{
    std::vector<QString> levels;
    levels.reserve(meters.size());
    QHash<QString, int> uses;
    for (const topic_meter& meter : meters) {
        levels.push_back(mqtt_topic_level(meter.description));
        ++uses[levels.back()];
    }
    // The counts in uses stay as they were before any renaming, so every meter of a clashing group
    // gets its address, the first included.
    for (std::size_t i = 0; i < meters.size(); ++i) {
        if (uses.value(levels[i]) > 1)
            levels[i] = mqtt_topic_level(meters[i].description + u'-' + meters[i].address);
    }
    QHash<QString, int> taken;
    for (QString& level : levels) {
        const int seen = taken.value(level);
        // Counted under the old name, before level changes. Three equal levels "a" become "a",
        // "a-2" and "a-3"; a number already taken is skipped.
        taken[level] = seen + 1;
        if (seen == 0)
            continue;
        for (int n = seen + 1;; ++n) {
            const QString numbered = level + u'-' + QString::number(n);
            if (!taken.contains(numbered)) {
                level = numbered;
                // Registered too, so that a later meter whose own level is "a-2" becomes "a-2-2".
                taken[numbered] = 1;
                break;
            }
        }
    }
    return levels;
}

QString meter_values_topic(const QString& prefix, const QString& level)
{
    return prefix + QStringLiteral("/meters/") + level + QStringLiteral("/values");
}

QString meter_backlog_topic(const QString& prefix, const QString& level)
{
    return prefix + QStringLiteral("/meters/") + level + QStringLiteral("/backlog");
}

QString meter_status_topic(const QString& prefix, const QString& level)
{
    return prefix + QStringLiteral("/meters/") + level + QStringLiteral("/status");
}

QString meter_clock_topic(const QString& prefix, const QString& level)
{
    return prefix + QStringLiteral("/meters/") + level + QStringLiteral("/clock");
}

QString logger_status_topic(const QString& prefix)
{
    return prefix + QStringLiteral("/logger/status");
}

QString logger_dropped_topic(const QString& prefix)
{
    return prefix + QStringLiteral("/logger/dropped");
}
