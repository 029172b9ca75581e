// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// One program at a time in a folder: a lock on an open file that the system
// releases when the process ends, however it ends (SIGKILL, a container
// restarted with the same PID, a volume moved to a host with another name),
// so no lock is ever judged stale by PID or host name. Open file description
// locks on Linux (two locks in one process conflict as well), flock()
// elsewhere on Unix, LockFileEx on Windows. The holder's PID is written into
// the file, for the refusal of the next one.
class folder_lock {
public:
    folder_lock() = default;
    ~folder_lock();
    folder_lock(const folder_lock&) = delete;
    folder_lock& operator=(const folder_lock&) = delete;

    enum class outcome { locked, held_by_another, failed };
    struct result {
        outcome result = outcome::failed;
        std::optional<qint64> holder_pid; // held_by_another: when the file names it
        QString error;                    // failed: the system's words
    };
    result lock(const QString& path);
    void unlock();

private:
#ifdef Q_OS_WIN
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};
