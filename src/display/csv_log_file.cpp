// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/csv_log_file.h"

#include "base/file_writes.h"
#include "base/text_file.h"

#include <QFile>

namespace {

// What the end of the file needs before a new line can follow it: nothing
// after a whole line, the rest of a CR LF after a line that was cut.
QByteArray end_of_torn_line(QFile& file, qint64 size)
{
    if (size == 0 || !file.seek(size - 1))
        return {};
    char last = 0;
    if (!file.getChar(&last) || last == '\n')
        return {};
    return last == '\r' ? QByteArray("\n") : QByteArray(line_end);
}

} // namespace

csv_append_result append_csv_log_line(const QString& path, const QString& header, const QString& line)
{
    csv_append_result result;
    const bool existed = QFile::exists(path);

    // Unbuffered: the bytes go out in this call, and a short write shows here.
    // Read as well, to look at how the file ends.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        result.error = file.errorString();
        return result;
    }
    // A device (/dev/full) has no length to go back to and no end to look at.
    const bool sequential = file.isSequential();
    const qint64 size_before = sequential ? 0 : file.size();

    // A crash between creating the file and writing its header leaves it
    // empty; one in the middle of a line leaves that line without its end.
    QByteArray bytes;
    if (!sequential) {
        bytes = end_of_torn_line(file, size_before);
        result.ended_torn_line = !bytes.isEmpty();
    }
    result.started_new_file = !sequential && size_before == 0;
    if (result.started_new_file)
        bytes += encode_text(header) + line_end;
    bytes += encode_text(line) + line_end;

    result.written = write_all(file, bytes);
    if (result.written)
        return result;

    // A line is there whole or not at all: a torn line would have the next
    // one glued to it. A file this write started goes, so that the next line
    // starts it again with its header.
    result.error = file.errorString();
    if (!existed) {
        file.close();
        QFile::remove(path);
    } else if (sequential || !file.resize(size_before)) {
        result.error += QStringLiteral("; the end of the file may hold part of a line");
    }
    return result;
}
