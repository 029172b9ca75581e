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
// A file this long is read in parts side by side, a core to each; below it
// one part is quicker than starting threads.
constexpr qint64 parts_from_bytes = 32 * 1024 * 1024;
constexpr int most_threads = 8;
// Each thread reads several parts in turn, so that the first ones are whole
// early (a window shows them while the rest is read); a part is no shorter
// than this, so that a month is not cut into crumbs.
constexpr qint64 least_part_bytes = 16 * 1024 * 1024;
constexpr int parts_a_thread = 8;
// Parts read beyond those handed on, a thread's worth each: what waits to be
// handed on stays small however the taker keeps up.
constexpr std::size_t parts_ahead_a_thread = 2;
// Room made at the first part for the lines to come, over what its share of
// the file promises: lines are not all as long.
constexpr double room_for_more_lines = 1.05;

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
    // Read (or given up on): data and error are set.
    std::atomic<bool> done{false};
};

struct shared_progress {
    std::atomic<qint64> done{0};
    std::atomic<bool> stop{false};
    // The first part found a line of a log (or ended): the others may read.
    // A file that is no log is given up before they read anything.
    std::atomic<bool> is_a_log{false};
    // Parts taken by a thread, and handed on in order.
    std::atomic<std::size_t> next_part{0};
    std::atomic<std::size_t> handed_on{0};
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

// A thread's work: the next part not yet taken, in the file's order (the
// last one first when newest_first), while not too far ahead of those
// handed on.
void read_parts(const QString& path, const QString& name, log_columns columns, std::vector<file_part>& parts,
                std::size_t most_ahead, bool newest_first, shared_progress& shared)
{
    for (;;) {
        const std::size_t taken = shared.next_part++;
        if (taken >= parts.size())
            return;
        const std::size_t newest = parts.size() - 1;
        const std::size_t k = !newest_first ? taken : taken == 0 ? newest : taken - 1;
        while (k >= shared.handed_on + most_ahead && !(newest_first && k == newest) && !shared.stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!shared.stop)
            read_part(path, name, columns, parts[k], shared);
        parts[k].done = true;
    }
}

log_read_result read_in_parts(const QString& path, qint64 total, int count, int thread_count,
                              const log_read_progress& progress, log_columns columns, const log_part_taker& take_part,
                              const log_newest_taker& take_newest)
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
    thread_count = std::clamp(thread_count, 1, count);
    std::atomic<int> running{thread_count};
    const QString name = log_name_of(path);
    const std::size_t most_ahead = parts_ahead_a_thread * std::size_t(thread_count);
    // The last part waits for the first to find a line: another thread must read that.
    const bool newest_first = take_newest && count > 1 && thread_count > 1;
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t)
        threads.emplace_back([&, name] {
            read_parts(path, name, columns, parts, most_ahead, newest_first, shared);
            --running;
        });
    bool newest_told = !newest_first;
    const auto tell_newest = [&] {
        const file_part& newest = parts.back();
        if (newest_told || !newest.done || shared.stop)
            return;
        newest_told = true;
        if (newest.data.size() > 0)
            take_newest(newest.data);
    };
    // The parts whole at the front, in order, each let go of once taken.
    std::size_t handed_on = 0;
    const auto hand_on = [&] {
        // Told before its turn, however late it was read.
        for (tell_newest(); handed_on < parts.size() && parts[handed_on].done && !shared.stop; tell_newest()) {
            file_part& part = parts[handed_on];
            take_part(std::move(part.data), total > 0 ? double(part.end) / double(total) : 1.0);
            part.data = {};
            give_back_freed_memory();
            shared.handed_on = ++handed_on;
        }
    };
    bool cancelled = false;
    while (running > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (progress && !cancelled && !progress(shared.done, total)) {
            cancelled = true;
            shared.stop = true;
        }
        hand_on();
    }
    for (auto& thread : threads)
        thread.join();
    hand_on();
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
        if (handed_on == 0)
            take_part(std::move(parts.front().data), 1.0);
        result.bytes_read = log_give_up_bytes;
        return result;
    }
    result.bytes_read = total;
    return result;
}

// Reads the parts into the result's data when nobody takes them on the way.
log_read_result read_in_parts_joined(const QString& path, qint64 total, int count, int thread_count,
                                     const log_read_progress& progress, log_columns columns,
                                     const log_part_taker& take_part, const log_newest_taker& take_newest)
{
    if (take_part)
        return read_in_parts(path, total, count, thread_count, progress, columns, take_part, take_newest);
    log_data all;
    all.name = log_name_of(path);
    all.held = columns;
    log_read_result result =
        read_in_parts(path, total, count, thread_count, progress, columns,
                      [&all](log_data&& part, double read_share) { join_log_part(all, std::move(part), read_share); },
                      take_newest);
    if (result.error.isEmpty() && !result.cancelled) {
        mark_log_gaps(all);
        result.data = std::move(all);
    }
    return result;
}

int cores_for_reading()
{
    return std::clamp(QThread::idealThreadCount(), 1, most_threads);
}

} // namespace

void join_log_part(log_data& into, log_data&& part, double read_share)
{
    const std::size_t expected = into.size() == 0 && read_share > 0
        ? std::size_t(double(part.size()) / read_share * room_for_more_lines)
        : 0;
    append_log_lines(into, std::move(part), expected);
}

void give_back_freed_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

log_read_result read_log_file_in_parts(const QString& path, int parts, const log_read_progress& progress,
                                       log_columns columns, const log_part_taker& take_part,
                                       const log_newest_taker& take_newest)
{
    if (!QFileInfo(path).isFile())
        return {{}, false, QFile::tr("Not a file"), 0, {}, false};
    return read_in_parts_joined(path, QFileInfo(path).size(), std::max(1, parts), cores_for_reading(), progress,
                                columns, take_part, take_newest);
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

log_read_result read_log_file(const QString& path, const log_read_progress& progress, log_columns columns,
                              const log_part_taker& take_part, const log_newest_taker& take_newest)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return {{}, false, QFile::tr("Not a file"), 0, {}, false};
    if (!file.open(QIODevice::ReadOnly))
        return {{}, false, file.errorString(), 0, {}, false};
    const qint64 total = file.size();
    const int cores = cores_for_reading();
    log_read_result result;
    if (total >= parts_from_bytes && cores > 1) {
        file.close();
        const int parts = int(std::clamp<qint64>(total / least_part_bytes, cores, qint64(cores) * parts_a_thread));
        result = read_in_parts_joined(path, total, parts, cores, progress, columns, take_part, take_newest);
    } else {
        result = read_in_one(file, path, progress, columns);
        if (take_part && result.error.isEmpty() && !result.cancelled) {
            take_part(std::move(result.data), 1.0);
            result.data = {};
        }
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
