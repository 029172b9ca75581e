// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench_support.h"

#include "meters/settings_file.h"
#include "sim_lan_meters.h"
#include "sim_serial_bus.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>

#include <unistd.h>

namespace {

// Returns what follows `key` on the first line that starts with it, trimmed: "VmRSS:" on "VmRSS:
// 51200 kB" gives "51200 kB". The key has to include the colon. Matching at the start of the line
// also keeps "voluntary_ctxt_switches:" from finding the nonvoluntary line. Nothing is returned
// when the file cannot be opened, as after the process ended, or has no such line.
std::optional<QByteArray> status_field(const QString& path, const QByteArray& key)
{
    QFile status(path);
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Files in /proc report a size of 0, so the text is read to its end rather than by size.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed();
    }
    return std::nullopt;
}

} // namespace

std::optional<double> cpu_seconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command name is in parentheses and may hold blanks: count fields
    // after its closing parenthesis (the state is field 3).
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // Skips the parenthesis and the blank after it, so fields[0] is field 3 of the line.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Field n therefore has index n - 3: utime is at 11 and stime at 12.
    constexpr int utime = 14 - 3, stime = 15 - 3;
    // stime is the higher index, so this test covers both reads below.
    if (fields.size() <= stime)
        return std::nullopt;
    const double ticks = fields[utime].toDouble() + fields[stime].toDouble();
    // The kernel counts in clock ticks. At 100 ticks a second, 250 ticks are 2.5 s.
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::optional<wake_ups> voluntary_switches(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    // Each folder under task is named after a thread id. The list is empty when the process is
    // gone.
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty())
        return std::nullopt;
    wake_ups counted;
    for (const QString& thread : threads) {
        // A thread can end between listing the folder and reading its file. It is then left out,
        // and the other threads still count. On Linux the main thread's id equals the process id,
        // which is how the two sums are told apart.
        const auto value = status_field(tasks.filePath(thread + QStringLiteral("/status")), "voluntary_ctxt_switches:");
        if (!value)
            continue; // ended meanwhile
        (thread.toLongLong() == pid ? counted.main_thread : counted.other_threads) += value->toLongLong();
    }
    return counted;
}

bool thread_watch::sample()
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid_));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The counts gathered so far are left alone, so wake_ups and most_threads still hold after the
    // process has ended.
    if (threads.isEmpty())
        return false;
    int alive = 0;
    for (const QString& thread : threads) {
        const auto value = status_field(tasks.filePath(thread + QStringLiteral("/status")), "voluntary_ctxt_switches:");
        if (!value)
            continue; // ended meanwhile
        ++alive;
        const qint64 count = value->toLongLong();
        // Threads present at the first sample start from their current count, so earlier wake-ups
        // are left out. Later ones start from 0, as they were born while being watched. A main
        // thread seen at 500 and later at 520 adds 20; a thread first seen later at 7 adds 7.
        // try_emplace leaves a known thread's entry as it is, so only `last` moves on below.
        const auto [where, born] = threads_.try_emplace(thread.toLongLong(), counts{sampled_ ? 0 : count, count});
        if (!born)
            where->second.last = count;
    }
    // Threads that ended keep their entry in threads_, so the number alive is counted for each
    // sample instead of taken from the map's size.
    most_threads_ = std::max(most_threads_, alive);
    threads_now_ = alive;
    // Set only after the loop, so that every thread of the first sample gets its own count as the
    // starting point.
    sampled_ = true;
    return true;
}

qint64 thread_watch::wake_ups() const
{
    // Ended threads are still in the map with their last sampled count, so the sum does not fall
    // when one goes away.
    qint64 sum = 0;
    for (const auto& [thread, seen] : threads_)
        sum += seen.last - seen.first;
    return sum;
}

namespace {

// The value reads like "51200 kB", and the part before the first blank is the number. Returns
// nothing when the process is gone, when the line is missing, as for a process that has ended but
// was not yet waited for, or when the number does not parse.
std::optional<qint64> status_kib(qint64 pid, const QByteArray& key)
{
    const auto value = status_field(QStringLiteral("/proc/%1/status").arg(pid), key);
    if (!value)
        return std::nullopt;
    bool ok = false;
    const qint64 kib = value->split(' ').value(0).toLongLong(&ok);
    return ok ? std::optional<qint64>(kib) : std::nullopt;
}

} // namespace

std::optional<qint64> resident_kib(qint64 pid)
{
    return status_kib(pid, "VmRSS:");
}

std::optional<qint64> peak_resident_kib(qint64 pid)
{
    return status_kib(pid, "VmHWM:");
}

// The defaults are handed over as text, so read parses them just like values typed by the user.
// program_option serves both as the option's name and as the word for the program in its
// description.
measuring_options::measuring_options(int default_seconds, int default_warm_up, const QString& program_option,
                                     const QString& program_file)
    : seconds(QStringLiteral("seconds"), QStringLiteral("Measuring time (default %1).").arg(default_seconds),
              QStringLiteral("seconds"), QString::number(default_seconds))
    , warm_up(QStringLiteral("warm-up"), QStringLiteral("Time before measuring (default %1).").arg(default_warm_up),
              QStringLiteral("seconds"), QString::number(default_warm_up))
    , program(program_option, QStringLiteral("The %1 to measure (default: beside this program).").arg(program_option),
              QStringLiteral("path"))
    , program_file_(program_file)
{
}

// The parser must already have processed the command line with these options added. The checks
// stop at the first bad value, and `error` is written only then.
std::optional<measuring_options::values> measuring_options::read(const QCommandLineParser& parser,
                                                                 QString* error) const
{
    values read;
    bool ok = false;
    read.seconds = parser.value(seconds).toDouble(&ok);
    if (!ok || read.seconds <= 0) {
        *error = QStringLiteral("--seconds wants a positive number");
        return std::nullopt;
    }
    // Unlike the measuring time, the warm-up may be 0.
    read.warm_up = parser.value(warm_up).toDouble(&ok);
    if (!ok || read.warm_up < 0) {
        *error = QStringLiteral("--warm-up wants a number of seconds");
        return std::nullopt;
    }
    // The default is looked up beside this executable, not in the working directory, so the
    // benchmark can be started from anywhere.
    read.program = parser.isSet(program) ? parser.value(program)
                                         : QDir(QCoreApplication::applicationDirPath()).filePath(program_file_);
    if (!QFileInfo(read.program).isExecutable()) {
        *error = QStringLiteral("no %1 at %2 (build %3, or give --%1)")
                     .arg(program.names().constFirst(), read.program, program_file_);
        return std::nullopt;
    }
    return read;
}

void stop_process(QProcess& process)
{
    process.terminate();
    // Also returns false at once for a process that is no longer running, and the kill then has
    // nothing to act on.
    if (!process.waitForFinished(5000)) {
        process.kill();
        // Waits again so that the killed process is collected before the caller reuses or destroys
        // the QProcess. Both waits together can take 10 s.
        process.waitForFinished(5000);
    }
}

void wait_ms(qint64 ms)
{
    // A nested event loop: timers, sockets and signals of this process go on being served, which a
    // plain sleep would hold up. Slots can therefore run before this returns.
    QEventLoop loop;
    // A coarse timer may be off by 5 %, which is 3 s in a minute, so the precise kind is asked
    // for.
    QTimer::singleShot(static_cast<int>(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool write_text(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // A failed write returns -1 and a short one fewer bytes, and neither equals the size.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

bool portable_copy::make(const QString& program, QString* error)
{
    if (!root_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // The program and its configuration get separate folders under the same temporary root, which
    // is deleted together with this object.
    folder_ = root_.filePath(QStringLiteral("program"));
    config_folder_ = root_.filePath(QStringLiteral("config"));
    program_ = QDir(folder_).filePath(QFileInfo(program).fileName());
    // mkpath also makes the folders above, so creating help creates folder_ too. The copy below
    // needs it to exist.
    if (!QDir().mkpath(QDir(folder_).filePath(QStringLiteral("help")))
        || !QDir().mkpath(QDir(config_folder_).filePath(QStringLiteral("Tamsor")))) {
        *error = QStringLiteral("cannot create folders under %1").arg(root_.path());
        return false;
    }
    // QFile::copy does not overwrite, so a second make with the same program on the same object
    // fails here.
    if (!QFile::copy(program, program_)) {
        *error = QStringLiteral("cannot copy %1").arg(program);
        return false;
    }
    // Adds the owner's execute bit to whatever permissions the copy has, since the copy is what
    // gets started.
    QFile::setPermissions(program_, QFile::permissions(program_) | QFileDevice::ExeOwner);
    return true;
}

QProcessEnvironment portable_copy::environment(const QString& platform) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_folder_);
    // A platform set in the user's own environment would be inherited, so for the desktop's choice
    // the variable is removed rather than left alone.
    if (platform.isEmpty())
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    else
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return environment;
}

bool prepare_polling_reader(portable_copy& copy, const QString& reader, int sug, const QString& description,
                            const QString& address, const QString& serial_device, QString* error)
{
    // The one-meter case of the function below, so both write the settings in the same way.
    return prepare_listing_reader(copy, reader, {{sug, description, address}}, serial_device, error);
}

bool prepare_listing_reader(portable_copy& copy, const QString& reader, const std::vector<listed_meter>& meters,
                            const QString& serial_device, QString* error)
{
    // Has to come first: it sets the folders that the rest of this function writes into.
    if (!copy.make(reader, error))
        return false;
    settings_values values;
    values.log_directory = copy.folder();
    values.local_ip = QStringLiteral("127.0.0.1");
    // The placeholder takes index 0, so the meters given start at 1 and active_index 1 selects the
    // first of them.
    values.meters = {placeholder_meter()};
    for (const listed_meter& m : meters)
        values.meters.push_back(meter_entry{m.sug, m.description, m.address});
    values.active_index = 1;
    if (!write_settings(QDir(copy.folder()).filePath(QStringLiteral("meters.txt")), values)) {
        *error = QStringLiteral("cannot write meters.txt");
        return false;
    }
    // The reader keeps its per-user settings in <config>/Tamsor/ZarvikReader.conf;
    // discovery, should anything ask for it, stays on loopback.
    QByteArray user_settings = "[ZarvikReader]\nDiscoveryAddress=127.255.255.255\n";
    // Without a device the whole section is left out, as for a reader that polls only over the
    // LAN.
    if (!serial_device.isEmpty())
        user_settings += "\n[SerialPorts]\n1=" + serial_device.toLocal8Bit() + "\n";
    // Relies on the Tamsor folder made by make, as opening a file for writing does not create
    // folders.
    if (!write_text(QDir(copy.config_folder()).filePath(QStringLiteral("Tamsor/ZarvikReader.conf")), user_settings)) {
        *error = QStringLiteral("cannot write the per-user settings");
        return false;
    }
    return true;
}

// Constructor and destructor are defined here because the header only forward-declares the
// simulators, and a unique_ptr needs the complete type to destroy its object.
polled_meter::polled_meter() = default;
polled_meter::~polled_meter() = default;

bool polled_meter::start(const QString& lan_address, std::function<void(bool answered)> on_request, QString* error)
{
    lan_address_ = lan_address;
    // The address alone decides: with one there is a single LAN meter and no bus, without one only
    // the bus. prepare_reader later follows the same choice.
    if (!lan_address.isEmpty())
        return start_lan(lan_address, 1, on_request, error);
    return start_bus(on_request, error);
}

bool polled_meter::start_site(const QString& first_lan_address, std::function<void(bool answered)> on_request,
                              QString* error)
{
    site_ = true;
    lan_address_ = first_lan_address;
    // The LAN meters are started only once the bus runs, so `error` comes from the first of the
    // two that failed. The count of 2 has to match the two LAN entries in prepare_reader.
    return start_bus(on_request, error) && start_lan(first_lan_address, 2, on_request, error);
}

bool polled_meter::start_lan(const QString& first_address, int count,
                             const std::function<void(bool answered)>& on_request, QString* error)
{
    sim_lan_options options;
    options.first_address = QHostAddress(first_address);
    options.count = count;
    options.answer_discovery = false;
    lan_ = std::make_unique<sim_lan_meters>(options);
    if (!lan_->start()) {
        *error = QStringLiteral("the simulated LAN meters did not start: %1").arg(lan_->error_string());
        return false;
    }
    // The lambda keeps its own copy of on_request, so the caller's may go away. With the simulator
    // as its context, the connection ends when the simulator is destroyed. Only answered requests
    // are reported for LAN meters.
    QObject::connect(lan_.get(), &sim_lan_meters::request_answered, lan_.get(), [on_request] { on_request(true); });
    return true;
}

bool polled_meter::start_bus(const std::function<void(bool answered)>& on_request, QString* error)
{
    bus_ = std::make_unique<sim_serial_bus>();
    if (!bus_->start()) {
        *error = QStringLiteral("the simulated bus did not start: %1").arg(bus_->error_string());
        return false;
    }
    // Connected only after a successful start. The bus tells answered requests from ignored ones,
    // and the two signals become the one bool that on_request takes.
    QObject::connect(bus_.get(), &sim_serial_bus::request_answered, bus_.get(), [on_request] { on_request(true); });
    QObject::connect(bus_.get(), &sim_serial_bus::request_ignored, bus_.get(), [on_request] { on_request(false); });
    return true;
}

// Call after a successful start or start_site, since it uses the address and the bus they stored.
bool polled_meter::prepare_reader(portable_copy& copy, const QString& reader, QString* error) const
{
    if (site_) {
        const QHostAddress first(lan_address_);
        const QString second = QHostAddress(first.toIPv4Address() + 1).toString();
        return prepare_listing_reader(copy, reader,
                                      {{0, QStringLiteral("5-Zarvik-S1"), QStringLiteral("5")},
                                       {1, QStringLiteral("7-Zarvik-S2A"), QStringLiteral("7")},
                                       {3, QStringLiteral("12-Zarvik-N4"), QStringLiteral("12")},
                                       {4, lan_address_ + QStringLiteral("-Zarvik-N4"), lan_address_},
                                       {4, second + QStringLiteral("-Zarvik-N4"), second}},
                                      bus_->device_path(), error);
    }
    if (bus_)
        return prepare_polling_reader(copy, reader, 0, QStringLiteral("5-Zarvik-S1"), QStringLiteral("5"),
                                      bus_->device_path(), error);
    // No bus means a LAN meter: its address serves as the meter's address and as the start of its
    // description, and the empty device keeps serial ports out of the settings.
    return prepare_polling_reader(copy, reader, 4, lan_address_ + QStringLiteral("-Zarvik-N4"), lan_address_,
                                  QString(), error);
}

bool start_polling_reader(QProcess& process, const portable_copy& copy, const QString& platform, bool show_traffic,
                          const std::function<bool()>& requested, QString* error, const QStringList& more_arguments)
{
    process.setProcessEnvironment(copy.environment(platform));
    process.setWorkingDirectory(copy.folder());
    // Messages of the reader on its error output appear among the benchmark's own, while its
    // standard output is dropped.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QStringList arguments = more_arguments;
    if (show_traffic)
        arguments << QStringLiteral("--show-traffic");
    process.start(copy.program(), arguments);
    if (!process.waitForStarted(10000)) {
        *error = QStringLiteral("the reader did not start: %1").arg(process.errorString());
        return false;
    }
    QElapsedTimer waiting;
    waiting.start();
    // The meters live in this process, so the event loop in wait_ms is what lets their signals
    // arrive and `requested` turn true. It also updates the process state, so a reader that ends
    // early stops the wait before the 30 s are over.
    while (!requested() && process.state() == QProcess::Running && waiting.elapsed() < 30000)
        wait_ms(20);
    // Asked once more because the first request may have come during the last wait, just as the
    // time ran out or the reader ended.
    if (requested())
        return true;
    // Ended and collected here, so after a failure the caller has no process left to stop.
    process.kill();
    process.waitForFinished(5000);
    *error = QStringLiteral("the reader sent no request within 30 s");
    return false;
}
