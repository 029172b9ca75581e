// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/stop_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler can reach nothing but this: a signal handler has no object.
int signal_socket[2] = {-1, -1};

void on_stop_signal(int number)
{
    // One byte holds the number, as SIGTERM's 15; take_signal() reads it back as unsigned.
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t n = ::write(signal_socket[0], &byte, 1);
}

QString signal_name(int number)
{
    switch (number) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(number);
    }
}

} // namespace

stop_signals::stop_signals(const QList<int>& numbers, QObject* parent)
    : QObject(parent)
    , numbers_(numbers)
{
    // On failure no handler is set, the signals keep their former effect and installed() stays
    // false.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signal_socket) != 0)
        return;
    notifier_ = new QSocketNotifier(signal_socket[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &stop_signals::take_signal);
    installed_ = true;

    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are resumed where the system allows it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int number : numbers_)
        ::sigaction(number, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

stop_signals::~stop_signals()
{
    // The default action comes back before the sockets close, so that a later signal cannot write
    // to a closed descriptor.
    for (int number : numbers_)
        std::signal(number, SIG_DFL);
    // Deleted while its descriptor is still open, as the event loop watches it until then.
    delete notifier_;
    for (int& fd : signal_socket) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

QList<int> session_end_signals()
{
    return {SIGTERM, SIGHUP};
}

void stop_signals::take_signal()
{
    char byte = 0;
    QString name;
    // Empties the non-blocking socket, so signals that arrived together give one stop_requested
    // with the last name: SIGINT then SIGTERM reports SIGTERM.
    while (::read(signal_socket[1], &byte, 1) == 1)
        name = signal_name(static_cast<unsigned char>(byte));
    if (!name.isEmpty())
        emit stop_requested(name);
}

