// SPDX-License-Identifier: GPL-3.0-or-later
// zarvik-sim: meters to read without meters. Runs until SIGTERM or SIGINT.

#include "sim_lan_meters.h"
#include "sim_serial_bus.h"

#include "base/program_version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <vector>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char* const description = R"(Simulates Zarvik power meters for Zarvik Reader.

Serial: a bus of three meters on a pseudo-terminal, whose device path is
printed as "serial: <path>": a Zarvik-S1 (address 5), a two-channel meter
listed as Zarvik-S2A/S2B (address 7) and a serial Zarvik-N4 (address 12).
A pseudo-terminal has no DTR/RTS lines, so the bus segment cannot be seen:
a meter answers every request whose address byte matches its own, and the
meter at 5 also answers requests to 37 and 69.

To read it with Zarvik Reader, pick a port number N on the communication
settings screen and set its device to the printed path (the per-user
setting SerialPorts/N, e.g. SerialPorts/1=/dev/pts/7), then scan the bus.

LAN: with --lan N, N Zarvik-N4 meters on loopback addresses from --lan-base
on (printed as "lan: <address>"), each on UDP port 28674, and a discovery
responder on 127.255.255.255 port 28673. Only loopback addresses are bound
and only loopback senders are answered. To find them, let the reader's
discovery go to 127.255.255.255, or enter an address by hand.

Values move with time (mains voltages, varying currents, growing energies);
every meter has its own clock that runs and can be set. With --clock-drift
the clocks gain (or lose) that many seconds an hour; with --clock-refuses-set
they answer a clock setting but go on as before.)";

// The handler writes to [1] and the event loop watches [0]. Global because a signal handler gets
// no context argument; main fills both in before it installs the handler.
int signal_pipe[2] = {-1, -1};

// Only wakes the event loop: the byte makes the other end readable, and quitting happens later in
// normal context. Its value does not matter, since nothing reads it back.
void on_signal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signal_pipe[1], &byte, 1);
}

// Empty text means the option was not given and is no error: nullopt with ok true. Text that fails
// to parse gives an invalid QDateTime with ok false, so look at ok before using the result.
std::optional<QDateTime> parse_moment(const QString& text, bool* ok)
{
    *ok = true;
    if (text.isEmpty())
        return std::nullopt;
    if (text == QLatin1String("now"))
        return QDateTime::currentDateTime();
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    *ok = moment.isValid();
    return moment;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zarvik-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZARVIK_PROGRAM_VERSION));

    using namespace Qt::StringLiterals;
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(description));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption s1(u"s1-address"_s, u"Bus address of the Zarvik-S1 (0: none)."_s, u"n"_s, u"5"_s);
    const QCommandLineOption s2(u"s2-address"_s, u"Bus address of the two-channel meter (0: none)."_s, u"n"_s, u"7"_s);
    const QCommandLineOption n4(u"n4-address"_s, u"Bus address of the serial Zarvik-N4 (0: none)."_s, u"n"_s, u"12"_s);
    const QCommandLineOption no_serial(u"no-serial"_s, u"No serial bus."_s);
    const QCommandLineOption lan(u"lan"_s, u"Number of LAN meters."_s, u"n"_s, u"0"_s);
    const QCommandLineOption lan_base(u"lan-base"_s, u"Address of the first LAN meter (loopback only)."_s, u"address"_s,
                                      u"127.0.0.2"_s);
    const QCommandLineOption delay(u"delay"_s, u"Answer this many milliseconds late."_s, u"ms"_s, u"0"_s);
    const QCommandLineOption drop(u"drop"_s, u"Share of replies not sent, 0 to 1."_s, u"share"_s, u"0"_s);
    const QCommandLineOption corrupt(u"corrupt"_s, u"Share of serial replies with one byte altered, 0 to 1."_s,
                                     u"share"_s, u"0"_s);
    const QCommandLineOption split(u"split"_s, u"Write each serial reply in this many pieces."_s, u"parts"_s, u"1"_s);
    const QCommandLineOption split_gap(u"split-gap"_s, u"Milliseconds between the pieces."_s, u"ms"_s, u"5"_s);
    const QCommandLineOption seed(u"seed"_s, u"Seed of values and fault draws."_s, u"n"_s, u"1"_s);
    const QCommandLineOption freeze(
        u"freeze"_s, u"Freeze the model time (values and clocks) at \"now\" or an ISO time."_s, u"time"_s);
    const QCommandLineOption clock(u"clock"_s, u"Start the meter clocks at \"now\" or an ISO time."_s, u"time"_s);
    const QCommandLineOption clock_drift(u"clock-drift"_s,
                                         u"Seconds every meter clock gains an hour (negative: loses)."_s, u"s"_s,
                                         u"0"_s);
    const QCommandLineOption clock_refuses(u"clock-refuses-set"_s,
                                           u"Meter clocks answer a setting but do not take it."_s);
    const QCommandLineOption more_s1(u"more-s1"_s, u"Bus addresses of further Zarvik-S1 meters, comma-separated."_s,
                                     u"list"_s);
    parser.addOptions({s1, s2, n4, more_s1, no_serial, lan, lan_base, delay, drop, corrupt, split, split_gap, seed,
                       freeze, clock, clock_drift, clock_refuses});
    parser.process(app);

    QTextStream err(stderr);
    bool all_ok = true;
    const auto number = [&](const QCommandLineOption& o) {
        bool ok = false;
        const int v = parser.value(o).toInt(&ok);
        all_ok = all_ok && ok;
        return v;
    };
    const auto share = [&](const QCommandLineOption& o) {
        bool ok = false;
        const double v = parser.value(o).toDouble(&ok);
        all_ok = all_ok && ok && v >= 0 && v <= 1;
        return v;
    };
    bool drift_ok = false;
    const double drift = parser.value(clock_drift).toDouble(&drift_ok);
    all_ok = all_ok && drift_ok;
    std::vector<int> more_s1_addresses;
    for (const QString& item : parser.value(more_s1).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        more_s1_addresses.push_back(item.trimmed().toInt(&ok));
        all_ok = all_ok && ok;
    }
    bool freeze_ok = true, clock_ok = true;
    const std::optional<QDateTime> freeze_at = parse_moment(parser.value(freeze), &freeze_ok);
    const std::optional<QDateTime> clock_start = parse_moment(parser.value(clock), &clock_ok);

    sim_serial_options serial_options;
    serial_options.s1_address = number(s1);
    serial_options.s2_address = number(s2);
    serial_options.n4_address = number(n4);
    serial_options.faults = {number(delay), share(drop), share(corrupt), number(split), number(split_gap)};
    serial_options.seed = static_cast<quint32>(number(seed));
    serial_options.freeze_at = freeze_at;
    serial_options.clock_start = clock_start;
    serial_options.more_s1_addresses = more_s1_addresses;
    serial_options.clock_drift_seconds_per_hour = drift;
    serial_options.clocks_refuse_setting = parser.isSet(clock_refuses);

    sim_lan_options lan_options;
    lan_options.count = number(lan);
    lan_options.first_address = QHostAddress(parser.value(lan_base));
    lan_options.reply_delay_ms = serial_options.faults.reply_delay_ms;
    lan_options.drop_share = serial_options.faults.drop_share;
    lan_options.seed = serial_options.seed;
    lan_options.freeze_at = freeze_at;
    lan_options.clock_start = clock_start;
    lan_options.clock_drift_seconds_per_hour = drift;
    lan_options.clocks_refuse_setting = parser.isSet(clock_refuses);

    if (!all_ok || !freeze_ok || !clock_ok) {
        err << "zarvik-sim: bad option value; see --help\n";
        return 2;
    }

    // Signals end the event loop through a pipe, the one safe way out of a
    // handler. Set up before anything is printed: whoever reads our first line
    // may signal us at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) != 0) {
        err << "zarvik-sim: no signal pipe\n";
        return 1;
    }
    QSocketNotifier on_pipe(signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(&on_pipe, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action{};
    action.sa_handler = on_signal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    QTextStream out(stdout);
    // Everything is listening before the first line goes out.
    sim_serial_bus bus(serial_options);
    if (!parser.isSet(no_serial) && !bus.start()) {
        err << "zarvik-sim: " << bus.error_string() << '\n';
        return 1;
    }
    sim_lan_meters lan_meters(lan_options);
    if (lan_options.count > 0 && !lan_meters.start()) {
        err << "zarvik-sim: " << lan_meters.error_string() << '\n';
        return 1;
    }
    if (bus.is_running())
        out << "serial: " << bus.device_path() << Qt::endl;
    for (const QHostAddress& a : lan_meters.addresses())
        out << "lan: " << a.toString() << Qt::endl;

    const int result = QCoreApplication::exec();
    bus.stop();
    lan_meters.stop();
    return result;
}
