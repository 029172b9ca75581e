// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the benchmarks share: readings of another process from /proc, and a
// portable copy of a program in a temporary folder with settings of its own.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <vector>
#include <memory>
#include <optional>

class QProcess;
class sim_lan_meters;
class sim_serial_bus;

// utime + stime of a process (all its threads) in seconds, from /proc/<pid>/stat.
std::optional<double> cpu_seconds(qint64 pid);

// How often the threads of a process gave up the CPU of their own accord (a
// wake-up each), summed over /proc/<pid>/task/*/status. A thread that ended
// between two readings takes its count with it.
struct wake_ups {
    qint64 main_thread = 0;
    qint64 other_threads = 0;
    qint64 total() const { return main_thread + other_threads; }
};
std::optional<wake_ups> voluntary_switches(qint64 pid);

// The wake-ups of a process from a first sample on, over every thread it had
// meanwhile. A thread that ends takes its count out of the sum above (Qt's
// pool threads end after 30 s idle), so a difference of two sums can come out
// low or even negative; this keeps each thread's count as last sampled.
// Sample often (every 100 ms or so).
class thread_watch {
public:
    explicit thread_watch(qint64 pid) : pid_(pid) {}
    // False when the process is gone.
    bool sample();
    // Wake-ups since the first sample; a thread born later counts from 0.
    qint64 wake_ups() const;
    // The most threads seen at once, and those at the last sample.
    int most_threads() const { return most_threads_; }
    int threads_now() const { return threads_now_; }

private:
    struct counts {
        qint64 first = 0;
        qint64 last = 0;
    };
    qint64 pid_;
    bool sampled_ = false;
    int most_threads_ = 0;
    int threads_now_ = 0;
    std::map<qint64, counts> threads_;
};

// --seconds, --warm-up and --<program> PATH, as the benchmarks that measure
// a running program take them.
struct measuring_options {
    QCommandLineOption seconds;
    QCommandLineOption warm_up;
    QCommandLineOption program;
    // program_option: "reader" or "logger"; program_file: the file beside this benchmark.
    measuring_options(int default_seconds, int default_warm_up, const QString& program_option,
                      const QString& program_file);
    void add_to(QCommandLineParser& parser) const { parser.addOptions({seconds, warm_up, program}); }

    struct values {
        double seconds = 0;
        double warm_up = 0;
        QString program;
    };
    // Nothing, with `error` set, when a value is not usable.
    std::optional<values> read(const QCommandLineParser& parser, QString* error) const;

private:
    QString program_file_;
};

// Resident memory of a process in KiB (VmRSS).
std::optional<qint64> resident_kib(qint64 pid);
// The most resident memory the process has had, in KiB (VmHWM).
std::optional<qint64> peak_resident_kib(qint64 pid);

// Asks a program to end (SIGTERM) and kills it when it has not within 5 s.
void stop_process(QProcess& process);

// Runs the event loop for `ms` milliseconds.
void wait_ms(qint64 ms);

bool write_text(const QString& path, const QByteArray& text);

// A copy of a program in a temporary folder: a help folder beside it makes
// the reader keep meters.txt there, and XDG_CONFIG_HOME points at a folder of
// its own for the per-user settings.
class portable_copy {
public:
    // False with `error` set when the copy cannot be made.
    bool make(const QString& program, QString* error);
    QString program() const { return program_; }
    QString folder() const { return folder_; }
    QString config_folder() const { return config_folder_; }
    // The system's environment with XDG_CONFIG_HOME set, on the given Qt
    // platform ("offscreen", "xcb"); an empty one means the desktop's.
    QProcessEnvironment environment(const QString& platform) const;

private:
    QTemporaryDir root_;
    QString folder_, config_folder_, program_;
};

// Prepares a copy of the reader that polls one meter on the table screen:
// meters.txt lists the placeholder and that meter, selected, and the per-user
// settings map port 1 to `serial_device` (when given).
bool prepare_polling_reader(portable_copy& copy, const QString& reader, int sug, const QString& description,
                            const QString& address, const QString& serial_device, QString* error);

// The meters a benchmark lists: type code, description, address.
struct listed_meter {
    int sug = 0;
    QString description;
    QString address;
};
// The same with a list of meters, the first one selected.
bool prepare_listing_reader(portable_copy& copy, const QString& reader, const std::vector<listed_meter>& meters,
                            const QString& serial_device, QString* error);

// One simulated meter in this process for the reader to poll: the serial bus
// (its "Zarvik-S1" at 5), or one LAN meter on the given loopback address.
// With a site, the reader lists 3 serial meters (the "Zarvik-S1" at 5,
// selected, the first channel of the two-channel meter at 7 and the serial
// "Zarvik-N4" at 12) and 2 LAN meters from that address on.
class polled_meter {
public:
    polled_meter();
    ~polled_meter();
    // on_request runs for every request a meter receives, told whether it
    // was answered. False with `error` set when the meters cannot start.
    bool start(const QString& lan_address, std::function<void(bool answered)> on_request, QString* error);
    bool start_site(const QString& first_lan_address, std::function<void(bool answered)> on_request, QString* error);
    // A portable copy of the reader with that meter selected on the table screen.
    bool prepare_reader(portable_copy& copy, const QString& reader, QString* error) const;
    // The serial bus; none for a LAN meter.
    sim_serial_bus* bus() const { return bus_.get(); }

private:
    bool start_bus(const std::function<void(bool answered)>& on_request, QString* error);
    bool start_lan(const QString& first_address, int count, const std::function<void(bool answered)>& on_request,
                   QString* error);

    QString lan_address_;
    bool site_ = false;
    std::unique_ptr<sim_serial_bus> bus_;
    std::unique_ptr<sim_lan_meters> lan_;
};

// Starts the portable reader on a Qt platform (empty: the desktop's), with
// its traffic view open when asked, and waits until `requested` says the
// meter got its first request. False with `error` set when it does not start
// or sends nothing within 30 s (the reader is then ended).
// More arguments for the reader (its hidden --show-site) may follow.
bool start_polling_reader(QProcess& process, const portable_copy& copy, const QString& platform, bool show_traffic,
                          const std::function<bool()>& requested, QString* error,
                          const QStringList& more_arguments = {});
