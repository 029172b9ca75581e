// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/port/tty_line.h"

#include <QFile>

#include <cstring>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// An unlisted speed gives nothing: make_wanted then leaves the speed as found, and
// tty_setting_not_taken skips its check.
std::optional<speed_t> speed_of(qint32 baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return std::nullopt; // custom speeds are QSerialPort's own business
    }
}

tcflag_t size_bits(int data_bits)
{
    switch (data_bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

// What the line must be, parity and CLOCAL aside.
void make_wanted(termios& t, const serial_line_settings& settings)
{
    cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP | IGNPAR | PARMRK);
    // CSIZE is a field, not a flag: the CS8 that cfmakeraw sets has to go before CS7 is or-ed in,
    // or eight bits would remain. CLOCAL is cleared even if it was set, so that the open has a
    // change to make.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CLOCAL | CRTSCTS);
    t.c_cflag |= CREAD | size_bits(settings.data_bits);
    // One and a half stop bits ask for CSTOPB too; termios has no setting of its own for them.
    if (settings.stop_bits != serial_stop_bits::one)
        t.c_cflag |= CSTOPB;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (const auto speed = speed_of(settings.baud_rate)) {
        cfsetispeed(&t, *speed);
        cfsetospeed(&t, *speed);
    }
}

class tty_handle {
public:
    // With CLOCAL clear, a blocking open could wait for carrier; O_NONBLOCK prevents that.
    // O_NOCTTY keeps the tty from becoming the controlling terminal.
    explicit tty_handle(const QString& device)
        : fd_(::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~tty_handle()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    tty_handle(const tty_handle&) = delete;
    tty_handle& operator=(const tty_handle&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::optional<QByteArray> prepare_tty_line(const QString& device, const serial_line_settings& settings)
{
    const tty_handle tty(device);
    termios t{};
    if (tty.fd() < 0 || !isatty(tty.fd()) || tcgetattr(tty.fd(), &t) != 0)
        return std::nullopt;
    // Copied before make_wanted changes t; restore_tty_line expects exactly these bytes.
    const QByteArray found(reinterpret_cast<const char*>(&t), sizeof t);
    make_wanted(t, settings);
    // tcsetattr succeeds if any one change took, so a partial refusal passes here and shows only
    // on reading back.
    if (tcsetattr(tty.fd(), TCSANOW, &t) != 0)
        return std::nullopt;
    return found;
}

void restore_tty_line(const QString& device, const QByteArray& found)
{
    // An empty or short array would make the memcpy below read past its end.
    if (found.size() != static_cast<qsizetype>(sizeof(termios)))
        return;
    const tty_handle tty(device);
    if (tty.fd() < 0 || !isatty(tty.fd()))
        return; // gone (the adapter unplugged): nothing to put back
    termios t{};
    std::memcpy(&t, found.constData(), sizeof t);
    tcsetattr(tty.fd(), TCSANOW, &t);
}

QString tty_setting_not_taken(const QString& device, const serial_line_settings& settings)
{
    const tty_handle tty(device);
    termios got{};
    if (tty.fd() < 0 || !isatty(tty.fd()) || tcgetattr(tty.fd(), &got) != 0)
        return {};
    // Starts from what the device has, so a difference can only come from a field make_wanted
    // sets.
    termios wanted = got;
    make_wanted(wanted, settings);
    // Asked for 4800 on a line still at 9600, both getters give B9600, and the text names 4800.
    if (const auto speed = speed_of(settings.baud_rate); speed && (cfgetospeed(&got) != *speed || cfgetispeed(&got) != *speed))
        return QStringLiteral("the speed %1 did not take").arg(settings.baud_rate);
    if ((got.c_cflag & CSIZE) != (wanted.c_cflag & CSIZE))
        return QStringLiteral("%1 data bits did not take").arg(settings.data_bits);
    if ((got.c_cflag & CSTOPB) != (wanted.c_cflag & CSTOPB))
        return QStringLiteral("the stop bits did not take");
    if ((got.c_lflag & (ICANON | ECHO | ISIG)) != 0 || (got.c_oflag & OPOST) != 0)
        return QStringLiteral("raw mode did not take");
    if ((got.c_cflag & CRTSCTS) != 0 || (got.c_iflag & (IXON | IXOFF)) != 0)
        return QStringLiteral("flow control off did not take");
    if (got.c_cc[VMIN] != 0 || got.c_cc[VTIME] != 0)
        return QStringLiteral("reads without waiting (VMIN 0, VTIME 0) did not take");
    return {};
}
