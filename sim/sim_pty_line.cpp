// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_pty_line.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int reopen_read_after_ms = 200;

void set_close_on_exec(int fd)
{
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

} // namespace

sim_pty_line::~sim_pty_line()
{
    close();
}

bool sim_pty_line::open(QString& error)
{
    if (is_open())
        return true;
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        error = QStringLiteral("openpty failed: %1").arg(QString::fromLocal8Bit(::strerror(errno)));
        return false;
    }
    char name[PATH_MAX] = {};
    if (::ttyname_r(slave, name, sizeof name) != 0) {
        error = QStringLiteral("no name for the pseudo-terminal");
        ::close(master);
        ::close(slave);
        return false;
    }
    // Raw bytes both ways: no echo, no line editing, no CR/LF translation.
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    set_close_on_exec(master);
    set_close_on_exec(slave);
    master_fd_ = master;
    // Held open for the whole run: while any slave descriptor is open the
    // master never reads EOF/EIO, however often clients open and close it.
    slave_fd_ = slave;
    device_path_ = QString::fromLocal8Bit(name);

    notifier_ = new QSocketNotifier(master_fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &sim_pty_line::read_master);
    return true;
}

void sim_pty_line::close()
{
    delete notifier_;
    notifier_ = nullptr;
    if (master_fd_ >= 0)
        ::close(master_fd_);
    if (slave_fd_ >= 0)
        ::close(slave_fd_);
    master_fd_ = slave_fd_ = -1;
}

void sim_pty_line::send(const QByteArray& bytes)
{
    if (master_fd_ < 0)
        return;
    // A full line (nobody reading) loses the reply, as a real bus would.
    [[maybe_unused]] const ssize_t written = ::write(master_fd_, bytes.constData(), static_cast<size_t>(bytes.size()));
}

void sim_pty_line::read_master()
{
    char chunk[512];
    QByteArray bytes;
    for (;;) {
        const ssize_t got = ::read(master_fd_, chunk, sizeof chunk);
        if (got > 0) {
            bytes.append(chunk, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && notifier_) {
            // Should not happen while we hold the slave open; do not spin on it.
            ++line_errors_;
            notifier_->setEnabled(false);
            QTimer::singleShot(reopen_read_after_ms, this, [this] {
                if (notifier_)
                    notifier_->setEnabled(true);
            });
        }
        break;
    }
    if (!bytes.isEmpty())
        emit received(bytes);
}

