// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/log_reader.h"

#include "logs/log_follower.h"
#include "logs/log_parser.h"

#include <QFile>
#include <QFileInfo>

namespace {
// The file is read through one buffer of this size, whatever it holds.
constexpr qint64 piece_bytes = 1024 * 1024;
}

QString log_name_of(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    if (name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

log_read_result read_log_file(const QString& path, const log_read_progress& progress)
{
    log_read_result result;
    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        result.error = QFile::tr("Not a file");
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    const qint64 total = file.size();
    log_parser parser(log_name_of(path), total);
    QByteArray piece(piece_bytes, Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        const qint64 got = file.read(piece.data(), piece_bytes);
        if (got < 0) {
            result.error = file.errorString();
            return result;
        }
        if (got == 0)
            break;
        if (done == 0)
            result.first_bytes = piece.left(std::min<qint64>(got, log_follower::start_bytes));
        parser.feed(QByteArrayView(piece.constData(), got));
        done += got;
        if (progress && !progress(done, total)) {
            result.cancelled = true;
            return result;
        }
        // An image or an archive picked by mistake is not read to its end.
        if (done >= log_give_up_bytes && parser.lines() == 0)
            break;
    }
    result.bytes_read = done;
    result.data = parser.finish();
    return result;
}
