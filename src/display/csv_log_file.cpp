#include "display/csv_log_file.h"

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

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        result.error = file.errorString();
        return result;
    }
    // A full disk often shows only when the buffer goes out.
    const bool all_written = file.write(bytes) == bytes.size() && file.flush();
    if (!all_written)
        result.error = file.errorString();
    file.close();
    result.written = all_written;
    return result;
}
