// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a new start of the reader sends to the one already running to have
// its files opened there, and how the running one reads it. The message is
//   "zarvik-reader open\n"
//   one line per file: its path in UTF-8, percent-encoded (a name with a line
//   break in it stays one line)
//   "\n"
// and the answer, once the files are taken, "taken\n", then one line for each
// file that will not be opened, "<why> <path encoded as above>\n", and "\n".
// A reader that only says "taken\n" and closes refused nothing. Whatever
// arrives is read as outside input: bounded in size and in files, and a
// message that is not exactly of this form is refused whole.
#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <vector>

inline constexpr qsizetype hand_off_most_files = 256;
// One path, decoded (PATH_MAX on Linux, well above MAX_PATH on Windows).
inline constexpr qsizetype hand_off_most_path_bytes = 4096;
// One message, encoded.
inline constexpr qsizetype hand_off_most_bytes = 1024 * 1024;

// The paths in messages that each keep within the bounds; a path that could
// never be sent (too long) is left out.
std::vector<QByteArray> hand_off_messages(const QStringList& paths);

struct hand_off_reading {
    enum class state {
        incomplete, // a beginning of a message: wait for more
        complete,   // paths holds the files
        refused,    // no message of ours: drop the connection
    };
    state result = state::incomplete;
    QStringList paths;
};

hand_off_reading read_hand_off_message(QByteArrayView bytes);

// A file named that will not be opened, and why, as far as can be told
// before the answer.
struct hand_off_refusal {
    enum class reason { missing, not_a_file, not_readable };
    QString path;
    reason why = reason::missing;
    bool operator==(const hand_off_refusal&) const = default;
};

// What the sender prints after the path: "does not exist", ...
QString hand_off_refusal_text(hand_off_refusal::reason why);

QByteArray hand_off_answer(const std::vector<hand_off_refusal>& refused = {});

// The answer as it arrives; ended: the reader closed the connection.
struct hand_off_answer_reading {
    enum class state {
        incomplete, // wait for more
        complete,   // refused holds the files not opened
        wrong,      // no answer of ours
    };
    state result = state::incomplete;
    std::vector<hand_off_refusal> refused;
};
hand_off_answer_reading read_hand_off_answer(QByteArrayView bytes, bool ended);

struct handed_files {
    QStringList files; // to open
    std::vector<hand_off_refusal> refused;
};
// The paths that name existing readable regular files, as absolute clean
// paths, each once; the others with the reason (a relative path is missing:
// the sender sends absolute ones).
handed_files check_handed_files(const QStringList& paths);
QStringList openable_files(const QStringList& paths);
