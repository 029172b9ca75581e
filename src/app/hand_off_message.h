// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a new start of the reader sends to the one already running to have
// its files opened there, and how the running one reads it. The message is
//   "zarvik-reader open\n"
//   one line per file: its path in UTF-8, percent-encoded (a name with a line
//   break in it stays one line)
//   "\n"
// and the answer, once the files are taken, "taken\n". Whatever arrives is
// read as outside input: bounded in size and in files, and a message that
// is not exactly of this form is refused whole.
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

QByteArray hand_off_answer();

// The paths that name existing regular files, as absolute clean paths, each
// once; relative paths, folders, devices and pipes are left out.
QStringList openable_files(const QStringList& paths);
