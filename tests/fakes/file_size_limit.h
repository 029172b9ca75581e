// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A real write failure without a full disk: the process may not make any
// file larger than the limit (RLIMIT_FSIZE). SIGXFSZ is ignored meanwhile,
// so a write past the limit fails with EFBIG ("File too large") instead of
// ending the test. Both are restored when the guard goes.
#include <QtGlobal>

#ifdef Q_OS_WIN
// Windows has no such limit: the cases that need one skip there.
class file_size_limit {
public:
    static constexpr bool available = false;
    explicit file_size_limit(qint64) {}
    bool active() const { return false; }
};
#else
#include <csignal>
#include <sys/resource.h>

class file_size_limit {
public:
    static constexpr bool available = true;
    explicit file_size_limit(qint64 bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~file_size_limit()
    {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, old_handler_);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

    bool active() const { return active_; }

private:
    rlimit before_{};
    void (*old_handler_)(int) = nullptr;
    bool active_ = false;
};
#endif
