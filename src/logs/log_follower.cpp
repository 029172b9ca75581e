// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/log_follower.h"

#include "logs/log_parser.h"

#include <QFile>
#include <QFileInfo>

log_follower::log_follower(QString path, qint64 read_to, QByteArray start, bool inside_a_line)
    : path_(std::move(path)), read_to_(read_to), start_(start.left(start_bytes)), inside_a_line_(inside_a_line)
{
}

log_growth log_follower::look()
{
    if (!QFileInfo(path_).isFile())
        return {log_growth::kind::gone, {}};
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return {log_growth::kind::gone, {}};
    const qint64 size = file.size();
    const QByteArray start = file.read(std::min<qint64>(size, start_bytes));
    // The file we read has these first bytes, and at least its length.
    if (size < read_to_ || !start.startsWith(start_.left(start.size())) || start.size() < start_.size())
        return {log_growth::kind::replaced, {}};
    start_ = start;
    if (size == read_to_ || !file.seek(read_to_))
        return {};
    // The line read torn was being written: it is whole now.
    if (inside_a_line_)
        return {log_growth::kind::replaced, {}};
    QByteArray bytes = file.read(std::min(size - read_to_, most_bytes_a_look));
    // Only whole lines: the rest of the last one is on its way. A piece with
    // no line end at all that is longer than a line can be is passed on as it
    // is, for the parser to count and skip.
    qsizetype end = bytes.size();
    while (end > 0 && bytes[end - 1] != '\n' && bytes[end - 1] != '\r')
        --end;
    if (end == 0 && bytes.size() <= log_most_line_bytes)
        return {};
    if (end > 0)
        bytes.truncate(end);
    read_to_ += bytes.size();
    return {log_growth::kind::grew, std::move(bytes)};
}
