// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/log_loader.h"

#include <chrono>
#include <thread>

namespace {
// Reads one file at a time on a worker thread and hands its lines to the loader's own thread
// through a short queue. The worker queues a part and posts tell_parts, which empties the queue
// into signals; when the thread has ended, thread_done tells what is left and then emits finished.
// The queue is guarded by waiting_mutex_, while the cancel flag and the progress are atomic.
constexpr std::size_t most_parts_waiting = 4;
} // namespace

log_loader::log_loader(QObject* parent) : QObject(parent) {}

log_loader::~log_loader()
{
    // Nobody hears of a reading that ends because its window closes.
    blockSignals(true);
    // Cancelled before waiting, so that a worker held up by a full queue gives up its part and the
    // reading can end early.
    cancel();
    wait();
}

bool log_loader::start(const QString& path, log_columns columns)
{
    if (thread_)
        return false;
    path_ = path;
    cancelled_ = false;
    last_permille_ = -1;
    {
        const std::lock_guard lock(waiting_mutex_);
        waiting_.clear();
    }
    auto result = std::make_shared<log_read_result>();
    result_ = result;
    thread_ = QThread::create([this, path, result, columns] {
        *result = read_log_file(
            path,
            [this](qint64 done, qint64 total) {
                // 500 of 2000 bytes give 250; an empty file gives 0. Starting from -1, the first
                // value is told even when it is 0, and after that only a change is.
                const int permille = total > 0 ? int(done * 1000 / total) : 0;
                if (last_permille_.exchange(permille) != permille)
                    emit progress(permille);
                return !cancelled_.load();
            },
            columns,
            [this](log_data&& lines, double read_share) {
                // These lines are given away by the reader and moved; the newest ones below come
                // as a const reference and are copied.
                take_part({std::make_shared<log_data>(std::move(lines)), read_share, false});
            },
            [this](const log_data& lines) { take_part({std::make_shared<log_data>(lines), 1.0, true}); });
    });
    connect(thread_, &QThread::finished, this, &log_loader::thread_done);
    thread_->start();
    return true;
}

void log_loader::take_part(waiting_part part)
{
    // On the reading's thread.
    for (;;) {
        {
            const std::lock_guard lock(waiting_mutex_);
            // Checked on each round, so a cancel also frees a worker waiting for room; its part is
            // dropped.
            if (cancelled_)
                return;
            if (waiting_.size() < most_parts_waiting) {
                waiting_.push_back(std::move(part));
                break;
            }
        }
        // Sleeps with the mutex released, or tell_parts could not take a part out and make room.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    QMetaObject::invokeMethod(this, &log_loader::tell_parts, Qt::QueuedConnection);
}

void log_loader::tell_parts()
{
    for (;;) {
        waiting_part part;
        {
            // Held only while one part is taken out: the slots run without the lock, and the
            // worker can queue more meanwhile.
            const std::lock_guard lock(waiting_mutex_);
            if (waiting_.empty())
                return;
            part = std::move(waiting_.front());
            waiting_.pop_front();
        }
        if (cancelled_)
            continue;
        if (part.newest)
            emit newest_read(path_, std::move(part.lines));
        else
            emit part_read(path_, std::move(part.lines), part.read_share);
    }
}

void log_loader::wait()
{
    // Parts are told while waiting: the reading waits for them to be taken.
    while (thread_ && !thread_->wait(QDeadlineTimer(10)))
        tell_parts();
    if (thread_) {
        thread_->wait();
        thread_done();
    }
}

void log_loader::thread_done()
{
    // wait() calls this directly besides the thread's finished signal, so the reading may already
    // have been dealt with.
    if (!thread_)
        return;
    tell_parts();
    thread_->deleteLater();
    // Cleared before finished is emitted, since start() refuses as long as it is set.
    thread_ = nullptr;
    auto result = std::move(result_);
    emit finished(path_, std::move(result));
}
