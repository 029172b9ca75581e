#include "display/csv_log_file.h"

#include "base/file_writes.h"
#include "base/text_file.h"

#include <QFile>

csv_append_result append_csv_log_line(const QString& path, const QString& header, const QString& line)
{
    csv_append_result result;
    result.started_new_file = !QFile::exists(path);
    QByteArray bytes;
    if (result.started_new_file)
        bytes += encode_text(header) + line_end;
    bytes += encode_text(line) + line_end;

    // Unbuffered: the bytes go out in this call, and a short write shows here.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        result.error = file.errorString();
        return result;
    }
    // A device (/dev/full) has no length to go back to.
    const bool sequential = file.isSequential();
    const qint64 size_before = sequential ? 0 : file.size();
    result.written = write_all(file, bytes);
    if (result.written)
        return result;

    // A line is there whole or not at all: a torn line would have the next
    // one glued to it. A file this write started goes, so that the next line
    // starts it again with its header.
    result.error = file.errorString();
    if (result.started_new_file) {
        file.close();
        QFile::remove(path);
    } else if (sequential || !file.resize(size_before)) {
        result.error += QStringLiteral("; the end of the file may hold part of a line");
    }
    return result;
}
