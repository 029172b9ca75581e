// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Syncing many files once a second instead of after every line: writers
// only note that they wrote, and a thread of its own puts everything on the
// disk with one syncfs per file system, so that the thread that reads the
// meters never waits for the disk and a power cut costs at most the last
// second. Linux only; elsewhere available() is false and writers sync as
// they write.
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class deferred_sync {
public:
    // folders: where the files written are (the log folder, the queue's);
    // each must exist.
    explicit deferred_sync(const QStringList& folders, int period_ms = 1000);
    ~deferred_sync(); // a last sync, then the thread ends
    deferred_sync(const deferred_sync&) = delete;
    deferred_sync& operator=(const deferred_sync&) = delete;

    // Whether the thread syncs: false where the system cannot (writers then
    // sync themselves).
    bool available() const { return !file_systems_.empty(); }
    // Starts the thread; until then only sync_now() syncs.
    void start();
    // A writer wrote: the next sync puts it on the disk. No system call.
    void note_written() noexcept { pending_.store(true, std::memory_order_release); }
    // Syncs now when anything was written since the last sync (the thread
    // calls it once a period; tests call it directly).
    void sync_now();

private:
    struct file_system {
        int fd = -1; // a folder on it, kept open
        QString folder;
    };
    void run();

    std::vector<file_system> file_systems_;
    int period_ms_;
    std::atomic<bool> pending_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};
