// SPDX-License-Identifier: GPL-3.0-or-later
// The real program started with CSV files: alone it shows the History window
// and nothing else (no port, no socket to a meter, meters.txt left as it
// was); a later start with files hands them to the first one and ends, be
// that a History window alone or a full reader polling its meter.
#include "app/reader_hand_off.h"
#include "logs/csv_log.h"
#include "e2e/reader_copy.h"
#include "sim_serial_bus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// The inodes of the system's UDP and TCP sockets.
QSet<QString> network_socket_inodes()
{
    QSet<QString> inodes;
    for (const char* table : {"udp", "udp6", "tcp", "tcp6"}) {
        const QList<QByteArray> lines = read_file(QStringLiteral("/proc/net/") + QLatin1String(table)).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].simplified().split(' ');
            if (fields.size() > 9)
                inodes << QString::fromLatin1(fields[9]);
        }
    }
    return inodes;
}

// What a process holds open that a meter could be behind: a serial or
// pseudo-terminal device, or a UDP or TCP socket.
QStringList meter_handles_of(qint64 pid)
{
    QStringList found;
    const QSet<QString> network = network_socket_inodes();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    static const QRegularExpression socket_link(QStringLiteral("^socket:\\[(\\d+)\\]$"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t length = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        if (length <= 0)
            continue;
        const QString link = QFile::decodeName(QByteArray(target, length));
        const auto socket = socket_link.match(link);
        if (socket.hasMatch() ? network.contains(socket.captured(1))
                              : link.startsWith(QLatin1String("/dev/tty")) || link.startsWith(QLatin1String("/dev/pts")) ||
                                    link == QLatin1String("/dev/ptmx"))
            found << link;
    }
    return found;
}

// The socket the reader for this copy's meters.txt listens on.
QString hand_off_of(const reader_copy& copy)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(copy.path(QStringLiteral("runtime"))));
    const QString name = hand_off_name(copy.path(QStringLiteral("meters.txt")));
    qputenv("XDG_RUNTIME_DIR", runtime);
    return name;
}

QByteArray a_log()
{
    QByteArray log = csv_log_header().toLatin1() + "\r\n";
    for (int s = 0; s < 60; s += 5)
        log += "21/12/2026, 10:00:" + QByteArray::number(s).rightJustified(2, '0') + QByteArray(", 230.5").repeated(40) +
               "\r\n";
    return log;
}

void end(QProcess& process)
{
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

class test_reader_files : public QObject {
    Q_OBJECT
private slots:
    void history_alone_touches_no_meter_and_no_settings_data();
    void history_alone_touches_no_meter_and_no_settings();
    void files_go_to_the_reader_that_polls();
};

void test_reader_files::history_alone_touches_no_meter_and_no_settings_data()
{
    QTest::addColumn<bool>("with_meter_list");
    QTest::newRow("meters.txt there") << true;
    QTest::newRow("no meters.txt") << false;
}

void test_reader_files::history_alone_touches_no_meter_and_no_settings()
{
    QFETCH(bool, with_meter_list);
    reader_copy copy;
    QVERIFY(copy.make());
    const QString meters_txt = copy.path(QStringLiteral("meters.txt"));
    // A list the full window could not read, which it would keep as .bak
    // and write over on close.
    const QByteArray list = "not a settings file the reader could read\r\n";
    if (with_meter_list)
        QVERIFY(write_file(meters_txt, list));
    const QString log = copy.path(QStringLiteral("5-Zarvik-S1.csv"));
    QVERIFY(write_file(log, a_log()));
    const QStringList before = QDir(copy.root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QProcess history;
    copy.start(history, {log});
    QVERIFY(history.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(hand_off_of(copy)), 10000);
    QCOMPARE(meter_handles_of(history.processId()), QStringList());

    // A second start with files hands them over and ends at once.
    QProcess second;
    copy.start(second, {log, QStringLiteral("gone.csv")});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(history.state(), QProcess::Running);
    QCOMPARE(meter_handles_of(history.processId()), QStringList());
    end(history);
    QCOMPARE(history.exitStatus(), QProcess::NormalExit);

    QCOMPARE(QFile::exists(meters_txt), with_meter_list);
    if (with_meter_list)
        QCOMPARE(read_file(meters_txt), list);
    // Nothing was written beside the program (no meters.txt.bak, no log).
    QCOMPARE(QDir(copy.root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(!QFileInfo::exists(copy.path(QStringLiteral("data"))));
}

void test_reader_files::files_go_to_the_reader_that_polls()
{
    sim_serial_bus bus;
    QVERIFY2(bus.start(), qPrintable(bus.error_string()));
    int requests = 0;
    connect(&bus, &sim_serial_bus::request_answered, this, [&requests] { ++requests; });
    reader_copy copy;
    QVERIFY(copy.make());
    const QByteArray stored = copy.poll_one_meter_on(bus.device_path());
    QVERIFY(!stored.isEmpty());
    const QString meters_txt = copy.path(QStringLiteral("meters.txt"));
    const QString log = copy.path(QStringLiteral("5-Zarvik-S1.csv"));
    QVERIFY(write_file(log, a_log()));

    QProcess reader;
    copy.start(reader, {});
    QVERIFY(reader.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(requests >= 2, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(hand_off_of(copy)), 10000);
    // What the History window alone must not hold, this one does: the bus.
    QVERIFY(meter_handles_of(reader.processId()).contains(QFileInfo(bus.device_path()).canonicalFilePath()));

    QProcess second;
    copy.start(second, {log});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(reader.state(), QProcess::Running);
    // The reader goes on polling, and its list is written only when it ends.
    const int polled = requests;
    QTRY_VERIFY_WITH_TIMEOUT(requests > polled + 1, 10000);
    QCOMPARE(read_file(meters_txt), stored);
    end(reader);
    QVERIFY(read_file(meters_txt).contains("\r\n5,  0, 5-Zarvik-S1\r\n"));
}

QTEST_GUILESS_MAIN(test_reader_files)
#include "test_reader_files.moc"
