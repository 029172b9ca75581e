// The demo's port tells the simulated bus the segment of every frame, so a
// scan of the demo bus finds each meter once, not in all three segments.
#include "demo_serial_port.h"
#include "comm/port/qt_serial_port.h"
#include "comm/serial_requests.h"
#include "sim_serial_bus.h"

#include <QSignalSpy>
#include <QTest>

class test_demo_segments : public QObject {
    Q_OBJECT
private slots:
    void only_the_addressed_segment_answers_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<bool>("answered");
        QTest::newRow("5 itself") << 5 << true;
        QTest::newRow("37, same address byte, second segment") << 37 << false;
        QTest::newRow("69, same address byte, third segment") << 69 << false;
        QTest::newRow("12 itself") << 12 << true;
        QTest::newRow("44 aliases 12") << 44 << false;
    }

    void only_the_addressed_segment_answers()
    {
        QFETCH(int, address);
        QFETCH(bool, answered);
        sim_serial_bus bus;
        QVERIFY2(bus.start(), qPrintable(bus.error_string()));
        const QString device = bus.device_path();
        qt_serial_port real([device](int) { return device; });
        demo_serial_port port(real, bus);
        serial_link_state state;

        QSignalSpy answers(&bus, &sim_serial_bus::request_answered);
        QSignalSpy ignored(&bus, &sim_serial_bus::request_ignored);
        QVERIFY(serial_request_identify(port, state, address, 1, QStringLiteral("4800,e,8,1")));
        QTRY_COMPARE_WITH_TIMEOUT(answers.size() + ignored.size(), 1, 10000);
        QCOMPARE(answers.size(), answered ? 1 : 0);
    }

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
};

QTEST_GUILESS_MAIN(test_demo_segments)
#include "test_demo_segments.moc"
