// SPDX-License-Identifier: GPL-3.0-or-later
// The queue folder's lock against what a real site does to it: the holder
// killed, the holder PID 1 of a container that restarts as PID 1 again, a
// lock file written on another host, a full disk.
#include "logger/folder_lock.h"
#include "logger/mqtt_queue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

// The helper modes of this executable, run in another process (and in
// other namespaces): take the lock and hold it until killed, or try it and
// tell; or open a queue and tell why it cannot.
int helper(const QString& mode, const QString& path)
{
    if (mode == QLatin1String("--open-queue")) {
        mqtt_queue queue(path, 1 << 20);
        QString error;
        std::printf("%s\n", queue.open(error) ? "opened" : qPrintable(error));
        return 0;
    }
    folder_lock lock;
    const folder_lock::result r = lock.lock(path);
    switch (r.result) {
    case folder_lock::outcome::locked: std::printf("locked %lld\n", static_cast<long long>(getpid())); break;
    case folder_lock::outcome::held_by_another: std::printf("held %lld\n", static_cast<long long>(r.holder_pid.value_or(0))); break;
    case folder_lock::outcome::failed: std::printf("failed %s\n", qPrintable(r.error)); break;
    }
    std::fflush(stdout);
    if (mode == QLatin1String("--hold-lock") && r.result == folder_lock::outcome::locked) {
        for (;;)
            pause();
    }
    return 0;
}

QString self()
{
    return QCoreApplication::applicationFilePath();
}

// The first line the process writes.
QString first_line(QProcess& process)
{
    if (!process.canReadLine())
        process.waitForReadyRead(10000);
    return QString::fromLocal8Bit(process.readLine()).trimmed();
}

QString run_once(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000))
        return QStringLiteral("did not end");
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// PID namespaces need root and unshare(1).
bool containers_possible()
{
    return geteuid() == 0 && !QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty()
        && QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-p"), QStringLiteral("-f"),
                                                         QStringLiteral("--mount-proc"), QStringLiteral("true")}) == 0;
}

QStringList in_a_container(const QStringList& arguments)
{
    return QStringList{QStringLiteral("-p"), QStringLiteral("-f"), QStringLiteral("--mount-proc"),
                       QStringLiteral("--kill-child"), self()}
        + arguments;
}

} // namespace

class test_folder_lock : public QObject {
    Q_OBJECT
private slots:
    void the_lock_dies_with_a_killed_holder();
    void pid_1_of_a_container_restarted_as_pid_1();
    void a_lock_file_from_another_host_or_an_old_logger_data();
    void a_lock_file_from_another_host_or_an_old_logger();
    void a_full_disk_is_named();
};

void test_folder_lock::the_lock_dies_with_a_killed_holder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lock"));
    QProcess holder;
    holder.start(self(), {QStringLiteral("--hold-lock"), path});
    QVERIFY(holder.waitForStarted());
    QCOMPARE(first_line(holder), QStringLiteral("locked %1").arg(holder.processId()));

    folder_lock mine;
    const folder_lock::result refused = mine.lock(path);
    QCOMPARE(refused.result, folder_lock::outcome::held_by_another);
    QCOMPARE(refused.holder_pid, std::optional<qint64>(holder.processId()));

    holder.kill(); // SIGKILL: no clean-up of its own
    QVERIFY(holder.waitForFinished());
    QCOMPARE(mine.lock(path).result, folder_lock::outcome::locked);
    // And now the killed one's successor is the one refused.
    QCOMPARE(run_once(self(), {QStringLiteral("--try-lock"), path}),
             QStringLiteral("held %1").arg(QCoreApplication::applicationPid()));
}

void test_folder_lock::pid_1_of_a_container_restarted_as_pid_1()
{
    if (!containers_possible())
        QSKIP("needs root and unshare for a PID namespace");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lock"));
    QProcess container;
    container.start(QStringLiteral("unshare"), in_a_container({QStringLiteral("--hold-lock"), path}));
    QVERIFY(container.waitForStarted());
    QCOMPARE(first_line(container), QStringLiteral("locked 1"));
    // Another container's PID 1 is refused while the first runs, and told its PID.
    QCOMPARE(run_once(QStringLiteral("unshare"), in_a_container({QStringLiteral("--try-lock"), path})),
             QStringLiteral("held 1"));
    container.kill();
    QVERIFY(container.waitForFinished());
    // The restarted container is PID 1 again, and the file still says 1.
    // (Its PID 1 dies a moment after unshare, from the kernel's death signal.)
    QString restarted;
    QVERIFY(QTest::qWaitFor([&] {
        restarted = run_once(QStringLiteral("unshare"), in_a_container({QStringLiteral("--try-lock"), path}));
        return restarted != QLatin1String("held 1");
    }, 5000));
    QCOMPARE(restarted, QStringLiteral("locked 1"));
    folder_lock host_side;
    QCOMPARE(host_side.lock(path).result, folder_lock::outcome::locked);
}

void test_folder_lock::a_lock_file_from_another_host_or_an_old_logger_data()
{
    QTest::addColumn<QByteArray>("left");
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    // An older logger's lock file: PID, program, host name.
    QTest::newRow("another host") << QByteArray("4242\nzarvik-logger\nsite-pc-old\n");
    QTest::newRow("a live PID of this host") << pid + "\nzarvik-logger\n" + host + "\n";
    QTest::newRow("PID 1 of this host") << QByteArray("1\nzarvik-logger\n") + host + "\n";
    QTest::newRow("garbage") << QByteArray("\xff\xfe not a lock");
}

void test_folder_lock::a_lock_file_from_another_host_or_an_old_logger()
{
    QFETCH(QByteArray, left);
    QTemporaryDir dir;
    {
        QFile file(dir.filePath(QStringLiteral("lock")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(left);
    }
    mqtt_queue queue(dir.path(), 1 << 20);
    QString error;
    QVERIFY2(queue.open(error), qPrintable(error));
}

void test_folder_lock::a_full_disk_is_named()
{
    if (geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        QSKIP("needs root and unshare for a file system of its own");
    QTemporaryDir dir;
    // A file system with no room for one more file, mounted only inside the
    // helper's mount namespace.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=64k,nr_inodes=2 none \"$1\" && mkdir \"$1/q\" && exec \"$2\" --open-queue \"$1/q\"");
    const QString said = run_once(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                               script, QStringLiteral("sh"), dir.path(), self()});
    QVERIFY2(said.startsWith(QStringLiteral("cannot lock the MQTT queue")), qPrintable(said));
    QVERIFY2(said.endsWith(QStringLiteral(": No space left on device")), qPrintable(said));
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]).startsWith("--"))
        return helper(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    test_folder_lock tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_folder_lock.moc"
