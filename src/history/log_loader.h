// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reads one log file on a thread of its own, so that the window stays
// responsive and can show the progress and cancel.
#include "logs/log_reader.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

class log_loader final : public QObject {
    Q_OBJECT
public:
    explicit log_loader(QObject* parent = nullptr);
    ~log_loader() override;

    // Starts reading, keeping the columns given; false while a reading runs.
    bool start(const QString& path, log_columns columns = all_log_columns());
    void cancel() { cancelled_ = true; }
    bool running() const { return thread_ != nullptr; }
    // Waits for the reading to end (tests, closing).
    void wait();

signals:
    // Permille of the file read.
    void progress(int permille);
    // The reading ended: read, failed or cancelled.
    void finished(const QString& path, std::shared_ptr<log_read_result> result);

private:
    void thread_done();

    QThread* thread_ = nullptr;
    QString path_;
    std::shared_ptr<log_read_result> result_;
    std::atomic<bool> cancelled_{false};
    std::atomic<int> last_permille_{-1};
};
