// SPDX-License-Identifier: GPL-3.0-or-later
// A demo that cannot have its LAN meters (another demo holds their ports)
// still starts with its serial bus, and has something to say about it.
#include "demo_mode.h"

#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>
#include <QUdpSocket>

namespace {

// Two loopback addresses in a row of their own, never the demo's.
QHostAddress own_first_address()
{
    auto* random = QRandomGenerator::global();
    const quint32 address = (127u << 24) | (random->bounded(1u, 255u) << 16) | (random->bounded(0u, 256u) << 8)
        | random->bounded(10u, 250u);
    return QHostAddress(address);
}

} // namespace

class test_demo_start : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void lan_meters_held_elsewhere_are_told()
    {
        const QHostAddress first = own_first_address();
        QUdpSocket other_demo;
        QVERIFY(other_demo.bind(first, 28674));
        demo_environment demo(first);
        QString error;
        QVERIFY2(demo.start(error), qPrintable(error));
        QVERIFY(!demo.serial_device().isEmpty());
        const QString notice = demo.start_notice();
        QVERIFY(notice.contains(QStringLiteral("LAN meters")));
        QVERIFY2(notice.contains(first.toString()), qPrintable(notice));
    }

    void a_whole_start_says_nothing()
    {
        demo_environment demo(own_first_address());
        QString error;
        QVERIFY2(demo.start(error), qPrintable(error));
        QCOMPARE(demo.start_notice(), QString());
    }
};

QTEST_GUILESS_MAIN(test_demo_start)
#include "test_demo_start.moc"
