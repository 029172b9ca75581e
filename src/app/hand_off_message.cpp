// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/hand_off_message.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace {

constexpr QByteArrayView header("zarvik-reader open\n");
constexpr QByteArrayView answer("taken\n");

bool is_unreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One line of the message back to a path; nothing when it is not one the
// sender could have written.
std::optional<QString> decode_path(QByteArrayView line)
{
    if (line.isEmpty())
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(line.size() / 3 + 1);
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '%') {
            const int high = i + 2 < line.size() ? hex_value(line[i + 1]) : -1;
            const int low = high >= 0 ? hex_value(line[i + 2]) : -1;
            if (low < 0)
                return std::nullopt;
            bytes.append(char(high * 16 + low));
            i += 2;
        } else if (is_unreserved(c)) {
            bytes.append(c);
        } else {
            return std::nullopt;
        }
        if (bytes.size() > hand_off_most_path_bytes)
            return std::nullopt;
    }
    if (bytes.contains('\0'))
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString path = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return path;
}

} // namespace

std::vector<QByteArray> hand_off_messages(const QStringList& paths)
{
    std::vector<QByteArray> messages;
    QByteArray message;
    qsizetype files = 0;
    for (const QString& path : paths) {
        const QByteArray utf8 = path.toUtf8();
        if (utf8.isEmpty() || utf8.size() > hand_off_most_path_bytes)
            continue;
        const QByteArray line = utf8.toPercentEncoding() + '\n';
        if (!message.isEmpty() &&
            (files == hand_off_most_files || message.size() + line.size() + 1 > hand_off_most_bytes)) {
            messages.push_back(message + '\n');
            message.clear();
            files = 0;
        }
        if (message.isEmpty())
            message = header.toByteArray();
        message += line;
        ++files;
    }
    if (!message.isEmpty())
        messages.push_back(message + '\n');
    return messages;
}

hand_off_reading read_hand_off_message(QByteArrayView bytes)
{
    hand_off_reading reading;
    const qsizetype start = std::min(bytes.size(), header.size());
    if (bytes.first(start) != header.first(start) || bytes.size() > hand_off_most_bytes) {
        reading.result = hand_off_reading::state::refused;
        return reading;
    }
    if (bytes.size() == start)
        return reading;
    qsizetype at = header.size();
    for (;;) {
        const qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            return {}; // the rest is on its way
        if (end == at) {
            // The empty line ends the message; nothing may follow it.
            const bool whole = end + 1 == bytes.size() && !reading.paths.isEmpty();
            reading.result = whole ? hand_off_reading::state::complete : hand_off_reading::state::refused;
            if (!whole)
                reading.paths.clear();
            return reading;
        }
        const auto path = reading.paths.size() < hand_off_most_files
            ? decode_path(bytes.sliced(at, end - at))
            : std::nullopt;
        if (!path)
            return {hand_off_reading::state::refused, {}};
        reading.paths << *path;
        at = end + 1;
    }
}

QByteArray hand_off_answer()
{
    return answer.toByteArray();
}

QStringList openable_files(const QStringList& paths)
{
    QStringList files;
    for (const QString& path : paths) {
        if (!QDir::isAbsolutePath(path))
            continue;
        const QFileInfo info(path);
        if (!info.isFile())
            continue;
        const QString clean = QDir::cleanPath(info.absoluteFilePath());
        if (!files.contains(clean))
            files << clean;
    }
    return files;
}
