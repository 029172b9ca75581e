// SPDX-License-Identifier: GPL-3.0-or-later
// The publisher against a real broker: a reading goes out on values or on
// backlog, never on both, also while a backlog is being sent and new
// readings keep coming (the moment between a reading's queueing and its
// hand-over to the client thread).
#include "logger/mqtt_publisher.h"
#include "logger/mqtt_queue.h"
#include "mqtt_test_broker.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <map>

class test_mqtt_publisher : public QObject {
    Q_OBJECT
private slots:
    void a_reading_goes_on_values_or_backlog_never_both();
};

void test_mqtt_publisher::a_reading_goes_on_values_or_backlog_never_both()
{
    const mqtt_library_scope library;
    QTemporaryDir dir;
    test_broker broker;
    broker.choose_port(); // away at first: a backlog gathers
    auto queue = std::make_shared<mqtt_queue>(dir.filePath(QStringLiteral("queue")), mqtt_queue::default_max_bytes);
    QString error;
    QVERIFY2(queue->open(error), qPrintable(error));
    mqtt_settings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = broker.port();
    settings.prefix = QStringLiteral("zp");
    settings.client_id = QStringLiteral("zarvik-test-publisher-%1").arg(QCoreApplication::applicationPid());
    mqtt_publisher publisher(settings, queue);
    publisher.start();

    const QString values = QStringLiteral("zp/meters/m/values");
    const QString backlog = QStringLiteral("zp/meters/m/backlog");
    int made = 0;
    const auto publish_for = [&](int ms) {
        QElapsedTimer since;
        since.start();
        while (since.elapsed() < ms) {
            publisher.publish_reading(values, backlog, QByteArray("{\"n\":") + QByteArray::number(made++) + '}');
            QTest::qWait(7); // readings of many meters, a few every moment
        }
    };
    publish_for(600);
    QVERIFY2(broker.start(error), qPrintable(error));
    test_subscriber subscriber(broker.port(), QStringLiteral("zp/meters/#"));
    // The backlog goes out at 50 a second while live readings go on.
    publish_for(4000);
    QVERIFY(QTest::qWaitFor([&] { return queue->waiting() == 0; }, 15000));
    QTest::qWait(300);

    std::map<QByteArray, QStringList> topics_of;
    for (const received_message& m : subscriber.messages())
        topics_of[m.payload].append(m.topic);
    QStringList on_both;
    for (const auto& [payload, topics] : topics_of) {
        if (topics.contains(values) && topics.contains(backlog))
            on_both.append(QString::fromUtf8(payload));
    }
    QVERIFY2(on_both.isEmpty(), qPrintable(on_both.join(u' ')));
    // And they did go out: all but the few sent live before the subscriber
    // was there.
    QVERIFY2(topics_of.size() >= std::size_t(made) - 100, qPrintable(QString::number(topics_of.size())));
    QVERIFY(publisher.stop());
}

QTEST_GUILESS_MAIN(test_mqtt_publisher)
#include "test_mqtt_publisher.moc"
