// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/log_reader.h"

#include "logs/log_follower.h"
#include "logs/log_parser.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The file is read through one buffer of this size, whatever it holds.
constexpr qint64 piece_bytes = 1024 * 1024;
// A file this long is read in parts side by side, one a core; below it one
// part is quicker than starting threads.
constexpr qint64 parts_from_bytes = 32 * 1024 * 1024;
constexpr int most_parts = 8;

bool is_line_end(char c)
{
    return c == '\n' || c == '\r';
}

// One part of the file: [begin, end) as laid out, its lines being those that
// start in it. A part after the first skips the rest of a line begun before
// it, and each part reads on past its end to finish its last line.
struct file_part {
    qint64 begin = 0;
    qint64 end = 0;
    log_data data;
    QString error;
    bool gave_up = false;
};

struct shared_progress {
    std::atomic<qint64> done{0};
    std::atomic<bool> stop{false};
    // The first part found a line of a log (or ended): the others may read.
    // A file that is no log is given up before they read anything.
    std::atomic<bool> is_a_log{false};
};

void read_part(const QString& path, const QString& name, log_columns columns, file_part& part,
               shared_progress& shared)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(std::max<qint64>(0, part.begin - 1))) {
        part.error = file.errorString();
        shared.stop = true;
        return;
    }
    const bool first = part.begin == 0;
    while (!first && !shared.is_a_log && !shared.stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    log_parser parser(name, part.end - part.begin, first, columns);
    QByteArray piece(piece_bytes, Qt::Uninitialized);
    // Where a line starts: at the part's begin when a line ended just before.
    char last = '\n'; // the last byte taken (or the one before the part)
    if (!first && !file.getChar(&last)) {
        part.error = file.errorString();
        shared.stop = true;
        return;
    }
    bool in_a_line_begun_before = !is_line_end(last);
    qint64 at = part.begin; // where the piece starts in the file
    qint64 past_end = 0;    // bytes taken after the part's end, for its last line
    for (bool finished = false; !finished;) {
        if (shared.stop)
            return;
        const qint64 got = file.read(piece.data(), piece_bytes);
        if (got < 0) {
            part.error = file.errorString();
            shared.stop = true;
            return;
        }
        if (got == 0)
            break;
        shared.done += std::clamp<qint64>(part.end - at, 0, got);
        const char* p = piece.constData();
        const char* const end = p + got;
        if (in_a_line_begun_before) {
            p = std::find_if(p, end, is_line_end);
            in_a_line_begun_before = p == end;
            // A part inside one line has no line of its own.
            if (at + (p - piece.constData()) >= part.end)
                break;
        }
        // The part's own bytes, then only up to the end of its last line.
        const qint64 own = std::clamp<qint64>(part.end - (at + (p - piece.constData())), 0, end - p);
        if (own > 0)
            last = p[own - 1];
        qint64 taken = own;
        if (own < end - p) {
            if (is_line_end(last)) {
                finished = true;
            } else {
                const char* stop = std::find_if(p + own, end, is_line_end);
                taken = stop - p;
                past_end += stop - (p + own);
                // A line longer than a line can be: the parser has counted it.
                finished = stop < end || past_end > log_most_line_bytes;
            }
        }
        parser.feed(QByteArrayView(p, taken));
        at += got;
        if (first && parser.lines() > 0)
            shared.is_a_log = true;
        if (first && at >= log_give_up_bytes && parser.lines() == 0) {
            // No log: the other parts need not be read either.
            part.gave_up = true;
            shared.stop = true;
            break;
        }
    }
    part.data = parser.finish();
    if (first)
        shared.is_a_log = true;
}

// The parts' columns were made on their own threads: glibc keeps what they
// free for those threads unless asked to give it back, and a year of lines
// would be held twice.
void give_back_freed_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// The parts' lines one after the other, as one parser would have read them.
log_data joined(std::vector<file_part>& parts)
{
    log_data all;
    std::size_t lines = 0;
    for (const auto& part : parts)
        lines += part.data.size();
    all.name = parts.front().data.name;
    all.held = parts.front().data.held;
    all.times.reserve(lines);
    for (auto& part : parts) {
        log_data& data = part.data;
        if (data.size() > 0) {
            if (all.times.empty()) {
                all.date_separator = data.date_separator;
                all.time_separator = data.time_separator;
                all.segment_starts.push_back(0);
            } else if (data.times.front() < all.times.back()) {
                all.segment_starts.push_back(all.size());
                ++all.counts.time_back_lines;
            }
            for (std::size_t k = 1; k < data.segment_starts.size(); ++k)
                all.segment_starts.push_back(all.size() + data.segment_starts[k]);
            all.times.insert(all.times.end(), data.times.begin(), data.times.end());
        }
        const log_counts& c = data.counts;
        all.counts.lines += c.lines;
        all.counts.header_lines += c.header_lines;
        all.counts.torn_lines += c.torn_lines;
        all.counts.unreadable_lines += c.unreadable_lines;
        all.counts.missing_values += c.missing_values;
        all.counts.bad_values += c.bad_values;
        all.counts.time_back_lines += c.time_back_lines;
        std::vector<double>().swap(data.times);
    }
    // A column at a time, each part's given back once copied: little more
    // than the log itself is held on the way.
    for (std::size_t q = 0; q < all.values.size(); ++q) {
        all.values[q].reserve(lines);
        for (auto& part : parts) {
            auto& column = part.data.values[q];
            all.values[q].insert(all.values[q].end(), column.begin(), column.end());
            std::vector<float>().swap(column);
        }
        give_back_freed_memory();
    }
    mark_log_gaps(all);
    return all;
}

log_read_result read_in_parts(const QString& path, qint64 total, int count, const log_read_progress& progress,
                              log_columns columns)
{
    log_read_result result;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            result.first_bytes = file.read(log_follower::start_bytes);
    }
    std::vector<file_part> parts(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        parts[std::size_t(k)].begin = total * k / count;
        parts[std::size_t(k)].end = total * (k + 1) / count;
    }
    shared_progress shared;
    std::atomic<int> running{count};
    const QString name = log_name_of(path);
    std::vector<std::thread> threads;
    for (auto& part : parts)
        threads.emplace_back([&, name] {
            read_part(path, name, columns, part, shared);
            --running;
        });
    bool cancelled = false;
    while (running > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (progress && !cancelled && !progress(shared.done, total)) {
            cancelled = true;
            shared.stop = true;
        }
    }
    for (auto& thread : threads)
        thread.join();
    // As a reading in one piece asks after its last one.
    if (progress && !cancelled && !parts.front().gave_up && !progress(total, total))
        cancelled = true;
    for (const auto& part : parts)
        if (!part.error.isEmpty()) {
            result.error = part.error;
            return result;
        }
    if (cancelled) {
        result.cancelled = true;
        return result;
    }
    if (parts.front().gave_up) {
        result.data = std::move(parts.front().data);
        result.bytes_read = log_give_up_bytes;
        return result;
    }
    result.bytes_read = total;
    result.data = joined(parts);
    return result;
}

} // namespace

log_read_result read_log_file_in_parts(const QString& path, int parts, const log_read_progress& progress,
                                       log_columns columns)
{
    if (!QFileInfo(path).isFile())
        return {{}, false, QFile::tr("Not a file"), 0, {}, false};
    return read_in_parts(path, QFileInfo(path).size(), std::max(1, parts), progress, columns);
}

QString log_name_of(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    if (name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

namespace {

bool ends_inside_a_line(const QString& path, qint64 bytes_read)
{
    QFile file(path);
    char last = '\n';
    return bytes_read > 0 && file.open(QIODevice::ReadOnly) && file.seek(bytes_read - 1) && file.getChar(&last) &&
           !is_line_end(last);
}

log_read_result read_in_one(QFile& file, const QString& path, const log_read_progress& progress, log_columns columns);

} // namespace

log_read_result read_log_file(const QString& path, const log_read_progress& progress, log_columns columns)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return {{}, false, QFile::tr("Not a file"), 0, {}, false};
    if (!file.open(QIODevice::ReadOnly))
        return {{}, false, file.errorString(), 0, {}, false};
    const qint64 total = file.size();
    const int cores = std::clamp(QThread::idealThreadCount(), 1, most_parts);
    log_read_result result;
    if (total >= parts_from_bytes && cores > 1) {
        file.close();
        result = read_in_parts(path, total, cores, progress, columns);
    } else {
        result = read_in_one(file, path, progress, columns);
    }
    if (result.error.isEmpty() && !result.cancelled)
        result.ends_inside_a_line = ends_inside_a_line(path, result.bytes_read);
    return result;
}

namespace {

log_read_result read_in_one(QFile& file, const QString& path, const log_read_progress& progress, log_columns columns)
{
    log_read_result result;
    const qint64 total = file.size();
    log_parser parser(log_name_of(path), total, true, columns);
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

} // namespace
