// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/deferred_sync.h"

#include "base/file_writes.h"

#include <QFile>

#include <algorithm>
#include <chrono>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Batches disk syncs: it holds one open folder per distinct device and syncs those file systems
// when a write was noted since the last pass. The constructor opens the folders, start() runs a
// thread that calls sync_now() once a period, and the destructor ends that thread before a last
// sync and closes the folders after it. One folder that fails empties the list, which turns
// available() false.
deferred_sync::deferred_sync(const QStringList& folders, int period_ms)
    : period_ms_(period_ms)
{
#ifdef Q_OS_LINUX
    std::vector<dev_t> devices;
    for (const QString& folder : folders) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st{};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0)
                ::close(fd);
            // One folder that cannot be held: every writer syncs itself.
            for (file_system& fs : file_systems_)
                ::close(fs.fd);
            file_systems_.clear();
            return;
        }
        // Two folders on one device need one syncfs, so the second descriptor is closed.
        if (std::find(devices.begin(), devices.end(), st.st_dev) != devices.end()) {
            ::close(fd);
            continue;
        }
        devices.push_back(st.st_dev);
        file_systems_.push_back({fd, folder});
    }
#else
    Q_UNUSED(folders);
#endif
}

deferred_sync::~deferred_sync()
{
    {
        const std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    sync_now();
#ifdef Q_OS_LINUX
    for (const file_system& fs : file_systems_)
        ::close(fs.fd);
#endif
}

void deferred_sync::start()
{
    if (available() && !thread_.joinable())
        thread_ = std::thread([this] { run(); });
}

void deferred_sync::run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, std::chrono::milliseconds(period_ms_), [this] { return stopping_; });
        if (stopping_)
            break;
        // Released while the disk works, so that the destructor can set stopping_ meanwhile.
        lock.unlock();
        sync_now();
        lock.lock();
    }
}

void deferred_sync::sync_now()
{
    // Cleared before the syncs: a write noted while they run sets it again and gets the next pass.
    if (!pending_.exchange(false, std::memory_order_acq_rel))
        return;
    // A failed sync (the disk gone) shows in the writes that follow.
    for (const file_system& fs : file_systems_)
        sync_file_system(fs.fd, fs.folder);
}
