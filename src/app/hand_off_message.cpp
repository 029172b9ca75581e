// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/hand_off_message.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <utility>
#include <optional>

namespace {

constexpr QByteArrayView header("zarvik-reader open\n");
constexpr QByteArrayView answer("taken\n");
// Read in both directions: hand_off_answer finds the word for a reason, read_hand_off_answer the
// reason for a word. The former uses the entry it finds without checking for the end, so each
// reason needs a row here.
constexpr std::array<std::pair<QByteArrayView, hand_off_refusal::reason>, 3> reason_words{{
    {"missing", hand_off_refusal::reason::missing},
    {"not-a-file", hand_off_refusal::reason::not_a_file},
    {"not-readable", hand_off_refusal::reason::not_readable},
}};
// An answer names no more files than a message did, each with a word.
constexpr qsizetype hand_off_most_answer_bytes = hand_off_most_bytes + hand_off_most_files * 16;

// These are the characters toPercentEncoding() leaves as they are, so decode_path accepts exactly
// them unencoded.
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
    // A fully encoded line has three characters per byte, so this is the least the result can
    // need; unencoded characters make it grow.
    bytes.reserve(line.size() / 3 + 1);
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '%') {
            // Both digits must lie within the line, so a line ending in "%4" is refused. "%2F"
            // gives 2 * 16 + 15 = 47, the slash; the loop's own step and the two added below pass
            // over all three characters.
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
        // Checked after each byte, so an overlong line is given up one byte past the limit instead
        // of being decoded to its end.
        if (bytes.size() > hand_off_most_path_bytes)
            return std::nullopt;
    }
    // "%00" decodes without trouble, but system calls that take C strings would end the path there
    // and reach another file.
    if (bytes.contains('\0'))
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString path = utf8(bytes);
    // Bytes that are not valid UTF-8 refuse the line; without this the path would hold replacement
    // characters and name a different file.
    if (utf8.hasError())
        return std::nullopt;
    return path;
}

} // namespace

// Fills one message with paths in their order and starts the next when a limit is met: 300 short
// paths give a message of 256 files and one of 44. No usable path gives no message at all.
std::vector<QByteArray> hand_off_messages(const QStringList& paths)
{
    std::vector<QByteArray> messages;
    QByteArray message;
    qsizetype files = 0;
    for (const QString& path : paths) {
        const QByteArray utf8 = path.toUtf8();
        // decode_path refuses an empty or overlong line, and the reader then refuses the whole
        // message, so one such path would cost the others theirs.
        if (utf8.isEmpty() || utf8.size() > hand_off_most_path_bytes)
            continue;
        const QByteArray line = utf8.toPercentEncoding() + '\n';
        // The 1 stands for the line break that ends the message, so a finished one never exceeds
        // what read_hand_off_message accepts. A single path always fits: encoded, it takes at most
        // 3 * 4096 + 1 = 12289 bytes.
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

// Each call starts again at the header and keeps nothing between calls, so bytes must hold
// everything received so far, not just the newest part.
hand_off_reading read_hand_off_message(QByteArrayView bytes)
{
    hand_off_reading reading;
    // Only the part that has arrived is compared: "zar" may still become a header and is
    // incomplete, while "zax" is refused at once.
    const qsizetype start = std::min(bytes.size(), header.size());
    if (bytes.first(start) != header.first(start) || bytes.size() > hand_off_most_bytes) {
        reading.result = hand_off_reading::state::refused;
        return reading;
    }
    if (bytes.size() == start)
        return reading;
    qsizetype at = header.size();
    for (;;) {
        // A line still without its break gives an incomplete result with no paths, even when
        // earlier lines were decoded; the next call decodes those again.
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
        // The count is checked before decoding, so a 257th file line refuses the message whatever
        // it holds.
        const auto path = reading.paths.size() < hand_off_most_files
            ? decode_path(bytes.sliced(at, end - at))
            : std::nullopt;
        if (!path)
            return {hand_off_reading::state::refused, {}};
        reading.paths << *path;
        at = end + 1;
    }
}

QString hand_off_refusal_text(hand_off_refusal::reason why)
{
    switch (why) {
    case hand_off_refusal::reason::missing:
        return QStringLiteral("does not exist");
    case hand_off_refusal::reason::not_a_file:
        return QStringLiteral("is not a regular file");
    case hand_off_refusal::reason::not_readable:
        return QStringLiteral("cannot be read");
    }
    return {};
}

// With nothing refused the answer is "taken\n\n". A missing /tmp/a.csv adds the line "missing
// %2Ftmp%2Fa.csv" between the two line breaks.
QByteArray hand_off_answer(const std::vector<hand_off_refusal>& refused)
{
    QByteArray out = answer.toByteArray();
    for (const hand_off_refusal& file : refused) {
        const auto word = std::find_if(reason_words.begin(), reason_words.end(),
                                       [&](const auto& pair) { return pair.second == file.why; });
        out += word->first.toByteArray() + ' ' + file.path.toUtf8().toPercentEncoding() + '\n';
    }
    return out + '\n';
}

hand_off_answer_reading read_hand_off_answer(QByteArrayView bytes, bool ended)
{
    hand_off_answer_reading reading;
    const qsizetype start = std::min(bytes.size(), answer.size());
    if (bytes.first(start) != answer.first(start) || bytes.size() > hand_off_most_answer_bytes) {
        reading.result = hand_off_answer_reading::state::wrong;
        return reading;
    }
    // The same bytes on an open connection are incomplete, since a list or the closing empty line
    // may still follow.
    if (bytes.size() == answer.size() && ended) {
        reading.result = hand_off_answer_reading::state::complete; // a reader that lists nothing
        return reading;
    }
    qsizetype at = answer.size();
    for (;;) {
        // When only a part of "taken\n" has arrived, at lies beyond the bytes and there is nothing
        // to search yet.
        const qsizetype end = at <= bytes.size() ? bytes.indexOf('\n', at) : -1;
        if (end < 0) {
            // Once the connection is closed no more can come, so an unfinished answer turns wrong.
            // The entries read so far are dropped, so that a partial list is not taken for the
            // full one.
            reading.result = ended ? hand_off_answer_reading::state::wrong : hand_off_answer_reading::state::incomplete;
            reading.refused.clear();
            return reading;
        }
        if (end == at) {
            const bool whole = end + 1 == bytes.size();
            reading.result = whole ? hand_off_answer_reading::state::complete : hand_off_answer_reading::state::wrong;
            if (!whole)
                reading.refused.clear();
            return reading;
        }
        const QByteArrayView line = bytes.sliced(at, end - at);
        const qsizetype space = line.indexOf(' ');
        // An encoded path contains no space, so the first one divides word and path. A line
        // without a space or with an unknown word makes the whole answer wrong.
        const auto word = space < 0 ? reason_words.end()
                                    : std::find_if(reason_words.begin(), reason_words.end(),
                                                   [&](const auto& pair) { return pair.first == line.first(space); });
        const auto path = word != reason_words.end() ? decode_path(line.sliced(space + 1)) : std::nullopt;
        if (!path)
            return {hand_off_answer_reading::state::wrong, {}};
        reading.refused.push_back({*path, word->second});
        at = end + 1;
    }
}

handed_files check_handed_files(const QStringList& paths)
{
    handed_files checked;
    for (const QString& path : paths) {
        // "x/../a.csv" is a.csv, as the sender made it absolute.
        const QFileInfo info(QDir::cleanPath(path));
        // The order of the tests picks the reason: a folder exists and so gets not_a_file, and
        // readability is asked only of regular files. Refusals carry the path as it was received,
        // not the cleaned one.
        if (!QDir::isAbsolutePath(path) || !info.exists()) {
            checked.refused.push_back({path, hand_off_refusal::reason::missing});
            continue;
        }
        if (!info.isFile()) {
            checked.refused.push_back({path, hand_off_refusal::reason::not_a_file});
            continue;
        }
        if (!info.isReadable()) {
            checked.refused.push_back({path, hand_off_refusal::reason::not_readable});
            continue;
        }
        const QString clean = info.absoluteFilePath();
        // "/d/x/../a.csv" and "/d/a.csv" both clean to the latter and are opened once. Refused
        // paths are not merged: each one given gets its own entry.
        if (!checked.files.contains(clean))
            checked.files << clean;
    }
    return checked;
}

QStringList openable_files(const QStringList& paths)
{
    return check_handed_files(paths).files;
}
