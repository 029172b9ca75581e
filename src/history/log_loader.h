// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reads one log file on a thread of its own, so that the window stays
// responsive and can show the progress and cancel. The lines come to the
// window part after part as they are read, the newest part first, so that
// a long log shows its newest lines at once.
#include "logs/log_reader.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

class log_loader final : public QObject {
    Q_OBJECT
public:
    explicit log_loader(QObject* parent = nullptr);
    ~log_loader() override;

    // Starts reading, keeping the columns given; false while a reading runs.
    bool start(const QString& path, log_columns columns = all_log_columns());
    void cancel() { cancelled_ = true; }
    bool running() const { return thread_ != nullptr; }
    // Waits for the reading to end (tests, closing), the parts told on the way.
    void wait();

signals:
    // Permille of the file read.
    void progress(int permille);
    // The next lines of the file, in its order (see log_part_taker); none
    // come after a cancel. Joined with append_log_lines, then mark_log_gaps
    // at the end, they are the log.
    void part_read(const QString& path, std::shared_ptr<log_data> lines, double read_share);
    // The newest lines, ahead of their turn (see log_newest_taker).
    void newest_read(const QString& path, std::shared_ptr<log_data> lines);
    // The reading ended: read, failed or cancelled. Every part was told before.
    void finished(const QString& path, std::shared_ptr<log_read_result> result);

private:
    struct waiting_part {
        std::shared_ptr<log_data> lines;
        double read_share = 0;
        bool newest = false;
    };
    void take_part(waiting_part part);
    void tell_parts();
    void thread_done();

    QThread* thread_ = nullptr;
    QString path_;
    std::shared_ptr<log_read_result> result_;
    std::atomic<bool> cancelled_{false};
    std::atomic<int> last_permille_{-1};
    // Read and not yet told: the reading waits while a few wait here, so a
    // window that lags behind does not hold the file twice.
    std::mutex waiting_mutex_;
    std::deque<waiting_part> waiting_;
};
