// SPDX-License-Identifier: GPL-3.0-or-later
// The demo's port tells the simulated bus the segment of every frame, so a
// scan of the demo bus finds each meter once, not in all three segments: on
// a pseudo-terminal (Linux) and on the in-process line (Windows) alike.
#include "demo_serial_port.h"
#include "in_process_serial_port.h"
#include "comm/serial_requests.h"
#include "sim_bus_line.h"
#include "sim_serial_bus.h"

#ifdef Q_OS_UNIX
#include "comm/port/qt_serial_port.h"
#endif

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The simulated bus and the port the program reads it through.
struct demo_bus {
    std::unique_ptr<sim_serial_bus> bus;
    std::unique_ptr<serial_port> port;
};

demo_bus start_bus(const QString& line)
{
    demo_bus made;
    if (line == QLatin1String("in process")) {
        auto wire = std::make_unique<sim_in_process_line>();
        made.port = std::make_unique<in_process_serial_port>(*wire);
        made.bus = std::make_unique<sim_serial_bus>(sim_serial_options{}, std::move(wire));
        if (!made.bus->start())
            return {};
        return made;
    }
#ifdef Q_OS_UNIX
    made.bus = std::make_unique<sim_serial_bus>();
    if (!made.bus->start())
        return {};
    const QString device = made.bus->device_path();
    made.port = std::make_unique<qt_serial_port>([device](int) { return device; });
#endif
    return made;
}

void add_lines()
{
    QTest::addColumn<QString>("line");
}

QStringList lines()
{
#ifdef Q_OS_UNIX
    return {QStringLiteral("pseudo-terminal"), QStringLiteral("in process")};
#else
    return {QStringLiteral("in process")};
#endif
}

} // namespace

class test_demo_segments : public QObject {
    Q_OBJECT
private slots:
    void only_the_addressed_segment_answers_data()
    {
        add_lines();
        QTest::addColumn<int>("address");
        QTest::addColumn<bool>("answered");
        for (const QString& line : lines()) {
            const auto row = [&line](const char* what) { return (line + QStringLiteral(": ") + QLatin1String(what)).toUtf8(); };
            QTest::newRow(row("5 itself").constData()) << line << 5 << true;
            QTest::newRow(row("37, same address byte, second segment").constData()) << line << 37 << false;
            QTest::newRow(row("69, same address byte, third segment").constData()) << line << 69 << false;
            QTest::newRow(row("12 itself").constData()) << line << 12 << true;
            QTest::newRow(row("44 aliases 12").constData()) << line << 44 << false;
        }
    }

    void only_the_addressed_segment_answers()
    {
        QFETCH(QString, line);
        QFETCH(int, address);
        QFETCH(bool, answered);
        demo_bus demo = start_bus(line);
        QVERIFY(demo.bus && demo.port);
        demo_serial_port port(*demo.port, *demo.bus);
        serial_link_state state;

        QSignalSpy answers(demo.bus.get(), &sim_serial_bus::request_answered);
        QSignalSpy ignored(demo.bus.get(), &sim_serial_bus::request_ignored);
        QSignalSpy arrived(&port, &serial_port::bytes_arrived);
        QVERIFY(serial_request_identify(port, state, address, 1, QStringLiteral("4800,e,8,1")));
        QTRY_COMPARE_WITH_TIMEOUT(answers.size() + ignored.size(), 1, 10000);
        QCOMPARE(answers.size(), answered ? 1 : 0);
        if (answered) {
            // The reply reaches the program from the event loop, as from a line.
            const QByteArray reply = answers.first().at(2).toByteArray();
            QTRY_COMPARE_WITH_TIMEOUT(port.bytes_waiting(), reply.size(), 10000);
            QVERIFY(arrived.count() >= 1);
            QCOMPARE(port.read_waiting(), reply);
        }
    }

    void held_replies_wait_to_be_asked_data()
    {
        add_lines();
        for (const QString& line : lines())
            QTest::newRow(qPrintable(line)) << line;
    }

    // Polling takes each reply at its next pacing tick: nothing wakes for it.
    void held_replies_wait_to_be_asked()
    {
        QFETCH(QString, line);
        demo_bus demo = start_bus(line);
        QVERIFY(demo.bus && demo.port);
        demo_serial_port port(*demo.port, *demo.bus);
        serial_link_state state;
        port.hold_arrival_notice(true);
        QSignalSpy arrived(&port, &serial_port::bytes_arrived);
        QSignalSpy answers(demo.bus.get(), &sim_serial_bus::request_answered);
        QVERIFY(serial_request_identify(port, state, 5, 1, QStringLiteral("4800,e,8,1")));
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
        const QByteArray reply = answers.first().at(2).toByteArray();
        QTRY_COMPARE_WITH_TIMEOUT(port.bytes_waiting(), reply.size(), 10000);
        QCOMPARE(port.read_waiting(), reply);
        QCOMPARE(arrived.count(), 0);
    }

#ifdef Q_OS_UNIX
    void frames_without_a_note_match_the_address_byte()
    {
        // The program on its own, as with an external simulator: a pty shows
        // no segment lines, so the meter at 5 also answers 37.
        sim_serial_bus bus;
        QVERIFY2(bus.start(), qPrintable(bus.error_string()));
        const QString device = bus.device_path();
        qt_serial_port port([device](int) { return device; });
        serial_link_state state;
        QSignalSpy answers(&bus, &sim_serial_bus::request_answered);
        QVERIFY(serial_request_identify(port, state, 37, 1, QStringLiteral("4800,e,8,1")));
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
    }
#endif
};

QTEST_GUILESS_MAIN(test_demo_segments)
#include "test_demo_segments.moc"
