// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/folder_lock.h"

#include <QCoreApplication>
#include <QFile>

#ifdef Q_OS_WIN
#include <QDir>

#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

// Holds an exclusive lock on an open file and leaves the process's PID in it as a note for whoever
// is refused. Each platform has its own lock() and unlock(), with the same steps: drop an earlier
// lock, open the file without emptying it, try the lock without waiting, then write the PID, or
// read the holder's if the lock is taken. The open handle or descriptor is the lock, so the object
// keeps it until unlock() or its destructor closes it. The PID text decides nothing; a leftover
// one does not mean that the file is locked.
std::optional<qint64> pid_in(const QByteArray& text)
{
    bool ok = false;
    const qint64 pid = text.left(text.indexOf('\n')).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? std::optional(pid) : std::nullopt;
}

QByteArray pid_text()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n';
}

#ifdef Q_OS_WIN
// The lock is on a byte far beyond the PID, so that others can read the PID.
constexpr DWORD locked_offset_high = 0x40000000;

QString windows_error_text(DWORD code)
{
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in `text`, hence the cast and the
    // LocalFree below. When there is no message for the code, `text` stays null and the bare
    // number is given.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = text ? QString::fromWCharArray(text).trimmed() : QStringLiteral("error %1").arg(code);
    LocalFree(text);
    return message;
}
#else
bool take_lock(int fd)
{
#if defined(Q_OS_LINUX) && defined(F_OFD_SETLK)
    // Zeroed fields matter here: a length of 0 covers the file to its end however it grows, and a
    // lock on the open file description requires l_pid to be 0.
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
#else
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
#endif
}

bool held_elsewhere(int error)
{
    // These are the codes for a lock that somebody else has. Any other code is a real failure,
    // such as a file system without locks, and is reported with its text.
    return error == EAGAIN || error == EACCES || error == EWOULDBLOCK;
}
#endif

} // namespace

folder_lock::~folder_lock()
{
    unlock();
}

#ifdef Q_OS_WIN

folder_lock::result folder_lock::lock(const QString& path)
{
    // An object holds at most one lock, so the earlier one is gone even if the new attempt fails.
    // The result starts as failed, so the error paths fill in just the text.
    unlock();
    result r;
    const QString native = QDir::toNativeSeparators(path);
    // The sharing flags let a second program open the file and read the PID while it is locked.
    // OPEN_ALWAYS creates a missing file but keeps the content of an existing one.
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(native.utf16()), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        r.error = windows_error_text(GetLastError());
        return r;
    }
    OVERLAPPED at{};
    at.OffsetHigh = locked_offset_high;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        // The code is fetched at once, since the calls that follow may replace it.
        const DWORD code = GetLastError();
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
            char text[32] = {};
            DWORD got = 0;
            if (ReadFile(h, text, static_cast<DWORD>(sizeof text - 1), &got, nullptr))
                r.holder_pid = pid_in(QByteArray(text, static_cast<int>(got)));
            // The refusal stands even when the PID could not be read; holder_pid is then empty.
            r.result = outcome::held_by_another;
        } else {
            r.error = windows_error_text(code);
        }
        CloseHandle(h);
        return r;
    }
    const QByteArray pid = pid_text();
    DWORD written = 0;
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    WriteFile(h, pid.constData(), static_cast<DWORD>(pid.size()), &written, nullptr);
    // Cuts off what a longer PID of an earlier run left behind the new one.
    SetEndOfFile(h);
    handle_ = h;
    r.result = outcome::locked;
    return r;
}

void folder_lock::unlock()
{
    if (!handle_)
        return;
    CloseHandle(static_cast<HANDLE>(handle_)); // releases the lock
    handle_ = nullptr;
}

#else

folder_lock::result folder_lock::lock(const QString& path)
{
    unlock();
    result r;
    // No O_TRUNC, as the file may belong to a holder whose PID is still to be read. O_CLOEXEC
    // keeps the descriptor from programs started later, which would otherwise hold the lock on
    // after this process ends.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        r.error = QString::fromLocal8Bit(std::strerror(errno));
        return r;
    }
    if (!take_lock(fd)) {
        // Kept before pread() and close(), which may change errno.
        const int error = errno;
        if (held_elsewhere(error)) {
            char text[32] = {};
            const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
            if (got > 0)
                r.holder_pid = pid_in(QByteArray(text, static_cast<int>(got)));
            r.result = outcome::held_by_another;
        } else {
            r.error = QString::fromLocal8Bit(std::strerror(error));
        }
        ::close(fd);
        return r;
    }
    // Only a note for the next one: a full disk does not stop the lock.
    const QByteArray pid = pid_text();
    // Done only with the lock held, so a refused program never wipes the holder's PID.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.constData(), static_cast<size_t>(pid.size()), 0);
    }
    fd_ = fd;
    r.result = outcome::locked;
    return r;
}

void folder_lock::unlock()
{
    // Makes a second call harmless, which the destructor relies on after an explicit unlock().
    if (fd_ < 0)
        return;
    ::close(fd_); // releases the lock
    fd_ = -1;
}

#endif
