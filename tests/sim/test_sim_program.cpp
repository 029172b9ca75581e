// SPDX-License-Identifier: GPL-3.0-or-later
// zarvik-sim as a technician starts it: what it prints, that it serves the
// printed device, and that it ends cleanly on a signal.

#include "fakes/free_loopback_addresses.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Lines printed so far, waiting up to a generous time for `count` of them.
QStringList wait_for_lines(QProcess& p, int count)
{
    const QDeadlineTimer deadline(20000);
    // A program that has ended prints nothing more, so the wait stops early instead of using up
    // the 20 s.
    while (!deadline.hasExpired() && p.state() == QProcess::Running) {
        // peek() leaves the output in the buffer, so each round counts from the first line again.
        const QString text = QString::fromLocal8Bit(p.peek(1 << 16));
        if (text.count(QLatin1Char('\n')) >= count)
            break;
        p.waitForReadyRead(100);
    }
    // Read once more, as the loop may have ended before it saw the last output. Skipping empty
    // parts drops the piece behind the final newline: two complete lines give two entries.
    return QString::fromLocal8Bit(p.peek(1 << 16)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Each test runs the real program as a child process and judges it from outside, by its output,
// its exit code and the device it prints. The tests share no state.
class test_sim_program : public QObject
{
    Q_OBJECT
private slots:
    void prints_what_it_serves_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("line_starts");
        QTest::newRow("serial only") << QStringList{} << QStringList{"serial: /dev/"};
        // Both LAN rows use addresses from this one block, so the program of one row must have
        // ended before the next row starts.
        const QHostAddress first = free_loopback_block(2);
        QVERIFY(!first.isNull());
        const QString base = first.toString();
        const QString second = QHostAddress(first.toIPv4Address() + 1).toString();
        QTest::newRow("serial and two LAN meters")
            << QStringList{"--lan", "2", "--lan-base", base}
            << QStringList{"serial: /dev/", "lan: " + base, "lan: " + second};
        QTest::newRow("LAN only") << QStringList{"--no-serial", "--lan", "1", "--lan-base", base}
                                  << QStringList{"lan: " + base};
    }
    void prints_what_it_serves()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, line_starts);
        // A failed check returns early; the destructor of QProcess then kills the program, so it
        // does not outlive the test.
        QProcess sim;
        sim.start(QStringLiteral(ZARVIK_SIM_PROGRAM), arguments);
        QVERIFY(sim.waitForStarted(20000));
        const QStringList lines = wait_for_lines(sim, int(line_starts.size()));
        // Equal sizes also keep the indexing below within both lists.
        QCOMPARE(lines.size(), line_starts.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith(line_starts[i]), qPrintable(lines[i]));

        if (lines[0].startsWith(QLatin1String("serial: "))) {
            // The printed device answers: identify the meter at 5.
            const QByteArray path = lines[0].mid(8).toLocal8Bit();
            // O_NOCTTY keeps the device from becoming this process's controlling terminal.
            // O_NONBLOCK makes a read return at once when nothing has arrived, so the deadline
            // below can take effect.
            const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            QVERIFY(fd >= 0);
            const QByteArray identify = QByteArray::fromHex("002E03EAE7");
            QCOMPARE(::write(fd, identify.constData(), 5), ssize_t(5));
            QByteArray reply;
            const QDeadlineTimer deadline(10000);
            char chunk[64];
            // A reply may arrive in several pieces, so they are gathered until six bytes are in.
            while (reply.size() < 6 && !deadline.hasExpired()) {
                const ssize_t got = ::read(fd, chunk, sizeof chunk);
                if (got > 0)
                    reply.append(chunk, got);
                else
                    QTest::qWait(5);
            }
            ::close(fd);
            QCOMPARE(reply.toHex(), QByteArray("2e05ea0a01da"));
        }

        ::kill(pid_t(sim.processId()), SIGTERM);
        QVERIFY(sim.waitForFinished(20000));
        // Without a handler SIGTERM would kill the process, and QProcess would report a crash
        // instead of a normal exit.
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.exitCode(), 0);
    }

    void refuses_bad_options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("drop share above 1") << QStringList{"--drop", "2"};
        QTest::newRow("address not a number") << QStringList{"--s1-address", "x"};
        // One above 93, which the serial bus tests use as a valid address.
        QTest::newRow("address out of range") << QStringList{"--s1-address", "94"};
        QTest::newRow("LAN meter off loopback") << QStringList{"--no-serial", "--lan", "1", "--lan-base", "10.1.2.3"};
        QTest::newRow("bad freeze time") << QStringList{"--freeze", "yesterday"};
    }
    void refuses_bad_options()
    {
        QFETCH(QStringList, arguments);
        QProcess sim;
        sim.start(QStringLiteral(ZARVIK_SIM_PROGRAM), arguments);
        // A program that accepted the options would keep serving, and this wait would run out and
        // fail.
        QVERIFY(sim.waitForFinished(20000));
        QVERIFY(sim.exitCode() != 0);
        QVERIFY(!sim.readAllStandardError().isEmpty());
    }

    void help_explains_aliasing_and_setup()
    {
        QProcess sim;
        sim.start(QStringLiteral(ZARVIK_SIM_PROGRAM), {QStringLiteral("--help")});
        QVERIFY(sim.waitForFinished(20000));
        const QString help = QString::fromLocal8Bit(sim.readAllStandardOutput());
        // Addresses 5, 37 and 69 lie 32 apart; the serial bus tests show 37 sharing the address
        // byte of 5.
        QVERIFY(help.contains(QLatin1String("37 and 69")));
        QVERIFY(help.contains(QLatin1String("SerialPorts/N")));
        QVERIFY(help.contains(QLatin1String("--lan")));
    }
};

QTEST_GUILESS_MAIN(test_sim_program)
#include "test_sim_program.moc"
