// SPDX-License-Identifier: GPL-3.0-or-later
// What a power cut leaves, tested rather than hoped for. A run of the
// logger's parts (its CSV lines, its queue with a broker taking readings,
// the window's log line, a settings file replaced whole) is recorded through
// the file-write seam: every append, sync and rename. From the record the
// states a power cut can leave are rebuilt at every point of the run: each
// file holds what was synced, plus any prefix of what was written after;
// a name not yet synced may be there or not. On each state the readers
// start (the queue, the CSV appender, the History reader) and must find
// whole lines, an open queue, and everything older than the last sync.
#include "base/deferred_sync.h"
#include "base/file_writes.h"
#include "comm/meter_models.h"
#include "logs/csv_log.h"
#include "logs/csv_log_file.h"
#include "fakes/fake_clocks.h"
#include "logger/logger_run.h"
#include "logger/mqtt_queue.h"
#include "logs/log_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <mutex>
#include <set>

namespace {

struct file_event {
    enum class kind { appended, cut, data_synced, folder_synced, file_system_synced, replaced, removed, renamed };
    kind what;
    QString path;
    QByteArray bytes;
    qint64 size = 0;
    QString to;
};

class recorder final : public file_write_trace {
public:
    void appended(const QString& path, const QByteArray& bytes) override { add(file_event::kind::appended, path, bytes); }
    void cut(const QString& path, qint64 size) override { add(file_event::kind::cut, path, {}, size); }
    void data_synced(const QString& path) override { add(file_event::kind::data_synced, path); }
    void folder_synced(const QString& folder) override { add(file_event::kind::folder_synced, folder); }
    void file_system_synced(const QString& folder) override { add(file_event::kind::file_system_synced, folder); }
    void replaced(const QString& path, const QByteArray& bytes) override { add(file_event::kind::replaced, path, bytes); }
    void removed(const QString& path) override { add(file_event::kind::removed, path); }
    void renamed(const QString& from, const QString& to) override { add(file_event::kind::renamed, from, {}, 0, to); }

    std::size_t count()
    {
        const std::lock_guard guard(mutex_);
        return events.size();
    }
    std::vector<file_event> events;

private:
    void add(file_event::kind what, const QString& path, const QByteArray& bytes = {}, qint64 size = 0,
             const QString& to = {})
    {
        const std::lock_guard guard(mutex_);
        events.push_back({what, path, bytes, size, to});
    }
    std::mutex mutex_;
};

// One file as a power cut sees it.
struct model_file {
    QByteArray durable;               // synced
    QByteArray pending;               // written since
    bool exists = true;               // as the running program sees it
    bool name_durable = false;        // its name is on the disk
    std::optional<QByteArray> before; // what the name held before a rename over it
};

using model = std::map<QString, model_file>;

QString folder_of(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

void replay(model& files, const file_event& e)
{
    using k = file_event::kind;
    switch (e.what) {
    case k::appended: {
        model_file& f = files[e.path];
        if (!f.exists)
            f = model_file{};
        f.pending += e.bytes;
        break;
    }
    case k::cut: {
        model_file& f = files[e.path];
        QByteArray all = f.durable + f.pending;
        all.truncate(e.size);
        f.durable = f.durable.left(e.size);
        f.pending = all.mid(f.durable.size());
        break;
    }
    case k::data_synced: {
        model_file& f = files[e.path];
        f.durable += f.pending;
        f.pending.clear();
        break;
    }
    case k::folder_synced:
    case k::file_system_synced:
        for (auto it = files.begin(); it != files.end();) {
            model_file& f = it->second;
            const bool covered = e.what == k::file_system_synced || folder_of(it->first) == e.path;
            if (!covered) {
                ++it;
                continue;
            }
            if (e.what == k::file_system_synced) {
                f.durable += f.pending;
                f.pending.clear();
            }
            if (!f.exists) {
                it = files.erase(it);
                continue;
            }
            f.name_durable = true;
            f.before.reset();
            ++it;
        }
        break;
    case k::replaced: {
        model_file& f = files[e.path];
        std::optional<QByteArray> before;
        if (f.exists && f.name_durable)
            before = f.durable;
        f = model_file{};
        f.durable = e.bytes; // synced under its temporary name
        f.before = before;
        break;
    }
    case k::removed:
        files[e.path].exists = false;
        break;
    case k::renamed: {
        model_file moved = files[e.path];
        files[e.path].exists = false;
        moved.name_durable = false;
        files[e.to] = moved;
        break;
    }
    }
}

// How a power cut treats what was not synced.
struct cut_choice {
    enum class pending { none, all, random } keep = pending::none;
    // A file's pending bytes kept to this length (others as `keep` says).
    QString swept_file;
    qsizetype swept_length = -1;
};

// The files a power cut leaves, by path.
std::map<QString, QByteArray> crash_state(const model& files, const cut_choice& choice, QRandomGenerator& random)
{
    std::map<QString, QByteArray> state;
    for (const auto& [path, f] : files) {
        bool name_there = f.name_durable;
        if (!f.name_durable && choice.keep != cut_choice::pending::none)
            name_there = choice.keep == cut_choice::pending::all || random.bounded(2) == 1;
        if (!f.exists) {
            // Removed or renamed away: the old name may still be on the disk.
            if (f.name_durable && (choice.keep == cut_choice::pending::none || random.bounded(2) == 1))
                state[path] = f.durable;
            continue;
        }
        if (!name_there) {
            if (f.before)
                state[path] = *f.before;
            continue;
        }
        qsizetype kept = 0;
        if (path == choice.swept_file)
            kept = std::min(choice.swept_length, f.pending.size());
        else if (choice.keep == cut_choice::pending::all)
            kept = f.pending.size();
        else if (choice.keep == cut_choice::pending::random)
            kept = static_cast<qsizetype>(random.bounded(static_cast<quint32>(f.pending.size() + 1)));
        state[path] = f.durable + f.pending.left(kept);
    }
    return state;
}

logged_meter meter(const QString& desc, int address)
{
    logged_meter m;
    m.entry = meter_entry{meter_types::s1, desc, QString::number(address)};
    m.bus_address = address;
    m.model = meter_model_name(m.entry.Sug);
    return m;
}

parameter_catalogue answered(double now, float base)
{
    parameter_catalogue values = init_parameter_catalogue();
    mark_all_parameters_stale(values, now);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i].current_value = base + static_cast<float>(i);
        values[i].updated_at = now;
    }
    return values;
}

// A reading's mark: the first value.
int base_of_payload(const QByteArray& payload)
{
    const QJsonObject values = QJsonDocument::fromJson(payload).object().value(QLatin1String("values")).toObject();
    return values.value(QLatin1String("v1 (Volt)")).toInt();
}

int base_of_line(const QByteArray& line)
{
    return line.split(',').value(2).trimmed().toInt();
}

// A reading goes into the queue as the logger's publisher does it.
class queueing_publisher final : public message_publisher {
public:
    queueing_publisher(mqtt_queue& queue, recorder& record)
        : queue_(queue)
        , record_(record)
    {
    }
    void publish(const QString&, const QByteArray&, bool) override {}
    void publish_reading(const QString& values_topic, const QString& backlog_topic, const QByteArray& payload) override
    {
        publish_readings({{values_topic, backlog_topic, payload}});
    }
    void publish_readings(const std::vector<reading_message>& readings) override
    {
        const std::vector<mqtt_queue::push_result> results = queue_.push_all(readings);
        for (std::size_t k = 0; k < readings.size(); ++k) {
            QVERIFY(results[k].id);
            pushed.push_back({record_.count(), base_of_payload(readings[k].payload), *results[k].id});
        }
    }
    struct push {
        std::size_t after_event; // the record's length once it was written
        int base;
        quint64 id;
    };
    std::vector<push> pushed;

private:
    mqtt_queue& queue_;
    recorder& record_;
};

struct written_line {
    std::size_t after_event;
    QString path;
    int base;
};

} // namespace

class test_crash_states : public QObject {
    Q_OBJECT
private slots:
    void every_power_cut_leaves_readable_files_and_at_most_the_last_second_lost();

private:
    // What a run did, to check each state against.
    struct run_record {
        std::vector<file_event> events;
        std::vector<queueing_publisher::push> pushed;
        std::vector<std::pair<std::size_t, quint64>> acknowledged; // after event, id
        std::vector<written_line> lines;                            // logger and window lines
        std::vector<std::size_t> second_started;                    // the record's length then
        std::vector<QByteArray> settings_versions;
        QString run_folder, queue_folder, settings_path;
        QStringList csv_paths;
    };
    void record_a_run(const QString& folder, run_record& run);
    void check_state(const run_record& run, std::size_t crash_after, const std::map<QString, QByteArray>& files,
                     const QString& description, bool process_killed = false);
    int states_checked_ = 0;
};

void test_crash_states::record_a_run(const QString& folder, run_record& run)
{
    run.run_folder = folder;
    run.queue_folder = QDir(folder).filePath(QStringLiteral("queue"));
    const QString logs = QDir(folder).filePath(QStringLiteral("logs"));
    const QString window_logs = QDir(folder).filePath(QStringLiteral("window"));
    QVERIFY(QDir().mkpath(logs) && QDir().mkpath(window_logs) && QDir().mkpath(run.queue_folder));
    run.settings_path = QDir(folder).filePath(QStringLiteral("meters.txt"));

    recorder record;
    set_file_write_trace(&record);
    run.settings_versions.push_back("first list\r\n");
    QVERIFY(save_file_whole(run.settings_path, run.settings_versions.back()));

    logger_config config;
    config.meters = {meter(QStringLiteral("Pump"), 1), meter(QStringLiteral("Roof"), 2), meter(QStringLiteral("Hall"), 3)};
    config.log_directory = logs;
    config.interval_seconds = 1;
    for (const logged_meter& m : config.meters)
        run.csv_paths.append(QDir(logs).filePath(m.entry.Desc + QStringLiteral(".csv")));
    const QString window_csv = QDir(window_logs).filePath(QStringLiteral("Pump.csv"));
    run.csv_paths.append(window_csv);

    {
        deferred_sync syncs({folder});
        QVERIFY(syncs.available());
        // Small: segments fill, roll over and are deleted once acknowledged.
        mqtt_queue queue(run.queue_folder, mqtt_queue::smallest_max_bytes, &syncs);
        QString error;
        QVERIFY2(queue.open(error), qPrintable(error));
        queueing_publisher publisher(queue, record);
        fake_monotonic_clock mono;
        fake_local_clock local;
        const QDateTime start_time = local.now();
        logger_run logger(config, mono, local, &publisher, QStringLiteral("z"), &syncs);
        const double start = mono.seconds();
        const int seconds = 16;
        for (int second = 0; second < seconds; ++second) {
            run.second_started.push_back(record.count());
            local.set(start_time.addSecs(second));
            // The three replies of one pass: queued together, then their lines.
            const std::size_t pass_started = record.count();
            for (int m = 0; m < 3; ++m) {
                const double t = start + second + 0.3 * m;
                mono.set(t);
                logger.on_reading(m, poll_reading{answered(t, static_cast<float>(second * 100 + m * 10 + 1)), t});
            }
            logger.write_waiting();
            for (int m = 0; m < 3; ++m) {
                std::size_t written = pass_started;
                while (written < record.count()
                       && !(record.events[written].what == file_event::kind::appended
                            && record.events[written].path == run.csv_paths[m]))
                    ++written;
                QVERIFY2(written < record.count(), "a line of the pass was not written");
                run.lines.push_back({written + 1, run.csv_paths[m], second * 100 + m * 10 + 1});
            }
            // The broker takes what was sent two seconds ago.
            std::vector<quint64> taken;
            for (const auto& p : publisher.pushed) {
                if (p.base / 100 == second - 2)
                    taken.push_back(p.id);
            }
            // Their acknowledgements are the first write of this call; the
            // removal of a drained segment may follow.
            const std::size_t acknowledgement_written = record.count() + 1;
            queue.acknowledge(taken);
            for (const quint64 id : taken)
                run.acknowledged.push_back({acknowledgement_written, id});
            if (second % 3 == 1) {
                const int base = second * 100 + 91;
                const csv_append_result r = append_csv_log_line(
                    window_csv, csv_log_header(),
                    csv_data_line(answered(mono.seconds(), static_cast<float>(base)), mono.seconds(), local.now(), {}));
                QVERIFY2(r.written, qPrintable(r.error));
                run.lines.push_back({record.count(), window_csv, base});
            }
            if (second == 5 || second == 11) {
                run.settings_versions.push_back(QByteArray("list of second ") + QByteArray::number(second) + "\r\n");
                QVERIFY(save_file_whole(run.settings_path, run.settings_versions.back()));
            }
            syncs.sync_now(); // as its thread does once a second
        }
        run.pushed = publisher.pushed;
    }
    set_file_write_trace(nullptr);
    run.events = record.events;
}

void test_crash_states::check_state(const run_record& run, std::size_t crash_after,
                                    const std::map<QString, QByteArray>& files, const QString& description,
                                    bool process_killed)
{
    ++states_checked_;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto moved = [&](const QString& path) {
        return QDir(dir.path()).filePath(QDir(run.run_folder).relativeFilePath(path));
    };
    for (const QString& sub : {QStringLiteral("logs"), QStringLiteral("window"), QStringLiteral("queue")})
        QVERIFY(QDir().mkpath(dir.filePath(sub)));
    for (const auto& [path, bytes] : files) {
        QFile f(moved(path));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    const QString where = QStringLiteral("a power cut after event %1 of %2, %3")
                              .arg(crash_after).arg(run.events.size()).arg(description);

    // Everything written before the second the cut falls in must be there.
    std::size_t a_second_before = 0;
    for (const std::size_t started : run.second_started) {
        if (started <= crash_after)
            a_second_before = started;
    }
    const auto synced_before_cut = [&](const written_line& line) {
        // The window syncs its line before its append returns.
        if (line.path.contains(QLatin1String("/window/")))
            return line.after_event <= crash_after;
        return line.after_event <= a_second_before;
    };

    // The settings file: one of its versions, whole.
    const QFileInfo settings(moved(run.settings_path));
    if (settings.exists()) {
        QFile f(settings.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(std::count(run.settings_versions.begin(), run.settings_versions.end(), f.readAll()) == 1, qPrintable(where));
    } else {
        // Only before the folder's sync that followed its first saving.
        std::size_t first_durable = 0;
        for (std::size_t k = 0; k < run.events.size() && !first_durable; ++k) {
            if (run.events[k].what == file_event::kind::folder_synced && run.events[k].path == run.run_folder)
                first_durable = k + 1;
        }
        QVERIFY2(crash_after < first_durable, qPrintable(where + QStringLiteral(": meters.txt is gone")));
    }

    // The CSV files: empty or a header, then whole lines; at most one torn at the end.
    std::set<int> logged; // the logger's whole lines
    for (const QString& original : run.csv_paths) {
        const QString path = moved(original);
        QFile f(path);
        QByteArray bytes;
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
        f.close();
        const QByteArray header = csv_log_header().toLatin1() + "\r\n";
        QVERIFY2(bytes.isEmpty() || bytes.startsWith(header) || header.startsWith(bytes),
                 qPrintable(where + QStringLiteral(": ") + original + QStringLiteral(" does not start with its header")));
        QList<QByteArray> lines = bytes.split('\n');
        const bool torn_end = !bytes.isEmpty() && !bytes.endsWith('\n');
        std::set<int> whole;
        for (qsizetype k = 1; k < lines.size(); ++k) {
            const bool last = k == lines.size() - 1;
            if (last && (torn_end || lines[k].isEmpty()))
                break;
            QVERIFY2(lines[k].endsWith('\r'), qPrintable(where));
            whole.insert(base_of_line(lines[k]));
        }
        if (!original.contains(QLatin1String("/window/")))
            logged.insert(whole.begin(), whole.end());
        for (const written_line& line : run.lines) {
            if (line.path == original && synced_before_cut(line))
                QVERIFY2(whole.count(line.base) == 1,
                         qPrintable(where + QStringLiteral(": the synced line %1 of %2 is lost").arg(line.base).arg(original)));
        }

        // The logger starts again: its next line goes on a line of its own.
        csv_log_appender appender(path, true);
        const csv_append_result r = appender.append(csv_log_header(), QStringLiteral("04/01/2027, 10:00:00,  7777"));
        QVERIFY2(r.written, qPrintable(r.error));
        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        const QByteArray after = again.readAll();
        QVERIFY2(after.startsWith(header), qPrintable(where));
        QVERIFY2(after.endsWith("\r\n04/01/2027, 10:00:00,  7777\r\n"), qPrintable(where));
        // And the History window reads it.
        const log_read_result read = read_log_file(path);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QVERIFY2(read.data.size() >= whole.size(), qPrintable(where));
    }

    // The queue opens, and holds every synced reading the broker had not taken.
    std::set<quint64> acknowledged;
    for (const auto& [after_event, id] : run.acknowledged) {
        if (after_event <= crash_after)
            acknowledged.insert(id);
    }
    mqtt_queue queue(moved(run.queue_folder), mqtt_queue::smallest_max_bytes);
    QString error;
    QVERIFY2(queue.open(error), qPrintable(where + QStringLiteral(": ") + error));
    std::set<int> waiting;
    quint64 after = 0;
    while (const auto r = queue.next_after(after)) {
        waiting.insert(base_of_payload(r->payload));
        after = r->id;
    }
    for (const auto& p : run.pushed) {
        if (p.after_event <= a_second_before && acknowledged.count(p.id) == 0)
            QVERIFY2(waiting.count(p.base) == 1,
                     qPrintable(where + QStringLiteral(": the synced reading %1 is lost").arg(p.base)));
    }
    // A process killed keeps every write it made (what `all` models): then a
    // reading whose line is in a file is in the queue, or the broker has it.
    if (process_killed) {
        for (const auto& p : run.pushed) {
            if (logged.count(p.base) == 1)
                QVERIFY2(waiting.count(p.base) == 1 || acknowledged.count(p.id) == 1,
                         qPrintable(where + QStringLiteral(": the reading %1 is in its CSV file, not in the queue").arg(p.base)));
        }
    }
    // And it takes readings again.
    QVERIFY(queue.push(QStringLiteral("v"), QStringLiteral("b"), "{}").id);
}

void test_crash_states::every_power_cut_leaves_readable_files_and_at_most_the_last_second_lost()
{
    QTemporaryDir dir;
    run_record run;
    record_a_run(dir.filePath(QStringLiteral("run")), run);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(run.events.size() > 100);
    QVERIFY(run.pushed.size() == 48);

    QRandomGenerator random(25); // the same states every run
    model files;
    std::vector<std::size_t> sweep_points{run.events.size() / 3, run.events.size() / 2, run.events.size() - 2};
    for (std::size_t k = 0; k <= run.events.size(); ++k) {
        // The cut falls after the first k events.
        for (const auto keep : {cut_choice::pending::none, cut_choice::pending::all, cut_choice::pending::random,
                                cut_choice::pending::random}) {
            cut_choice choice;
            choice.keep = keep;
            check_state(run, k, crash_state(files, choice, random), QStringLiteral("pending kept: %1").arg(int(keep)),
                        keep == cut_choice::pending::all);
            if (QTest::currentTestFailed())
                return;
        }
        if (std::find(sweep_points.begin(), sweep_points.end(), k) != sweep_points.end()) {
            // Every prefix of one file's unsynced bytes: every place a cut can tear it.
            for (const auto& [path, f] : files) {
                if (f.pending.isEmpty() || f.pending.size() > 4096)
                    continue;
                for (qsizetype length = 0; length <= f.pending.size(); ++length) {
                    cut_choice choice;
                    choice.swept_file = path;
                    choice.swept_length = length;
                    check_state(run, k, crash_state(files, choice, random),
                                QStringLiteral("%1 cut to %2 of its %3 unsynced bytes").arg(path).arg(length).arg(f.pending.size()));
                    if (QTest::currentTestFailed())
                        return;
                }
                break;
            }
        }
        if (k < run.events.size())
            replay(files, run.events[k]);
    }
    qInfo("%d crash states checked", states_checked_);
}

QTEST_GUILESS_MAIN(test_crash_states)
#include "test_crash_states.moc"
