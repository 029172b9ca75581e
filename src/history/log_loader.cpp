// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/log_loader.h"

log_loader::log_loader(QObject* parent) : QObject(parent) {}

log_loader::~log_loader()
{
    // Nobody hears of a reading that ends because its window closes.
    blockSignals(true);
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
    auto result = std::make_shared<log_read_result>();
    result_ = result;
    thread_ = QThread::create([this, path, result, columns] {
        *result = read_log_file(
            path,
            [this](qint64 done, qint64 total) {
                const int permille = total > 0 ? int(done * 1000 / total) : 0;
                if (last_permille_.exchange(permille) != permille)
                    emit progress(permille);
                return !cancelled_.load();
            },
            columns);
    });
    connect(thread_, &QThread::finished, this, &log_loader::thread_done);
    thread_->start();
    return true;
}

void log_loader::wait()
{
    if (thread_) {
        thread_->wait();
        thread_done();
    }
}

void log_loader::thread_done()
{
    if (!thread_)
        return;
    thread_->deleteLater();
    thread_ = nullptr;
    auto result = std::move(result_);
    emit finished(path_, std::move(result));
}
