// SPDX-License-Identifier: GPL-3.0-or-later
// The logger's examples, as a box without the window starts from them: the
// example meters.txt is read whole, and every options line of the example
// environment file (the commented ones too) is one the logger takes, the
// way the service passes it (split at white space, after the unit's own).
#include "logger/logger_options.h"
#include "logger/logger_startup.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class test_packaging_logger_examples : public QObject {
    Q_OBJECT
private slots:
    void meter_list_is_read_whole();
    void every_options_line_is_taken();
};

void test_packaging_logger_examples::meter_list_is_read_whole()
{
    const QTemporaryDir logs;
    QVERIFY(logs.isValid());
    logger_options options;
    options.settings_file = QStringLiteral(ZARVIK_LOGGER_EXAMPLES "/meters.txt");
    options.log_dir = logs.path();
    const logger_startup_result result = prepare_logger(options, QString());
    QVERIFY2(result.startup, qPrintable(result.error));
    QVERIFY2(result.startup->notes.isEmpty(), qPrintable(result.startup->notes.join(u'\n')));
    QStringList descriptions;
    for (const logged_meter& meter : result.startup->config.meters)
        descriptions.append(meter.entry.Desc);
    QCOMPARE(descriptions, QStringList({u"5-Zarvik-S1"_s, u"7-Zarvik-S2A"_s, u"7-Zarvik-S2B"_s, u"Workshop-Zarvik-N4"_s}));
    QCOMPARE(result.startup->config.interval_seconds, 60.0);
}

void test_packaging_logger_examples::every_options_line_is_taken()
{
    QFile file(QStringLiteral(ZARVIK_LOGGER_EXAMPLES "/zarvik-logger.env"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QRegularExpression options_line(u"^#?ZARVIK_LOGGER_OPTIONS=(.*)$"_s);
    int lines = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const QRegularExpressionMatch match = options_line.match(line);
        if (!match.hasMatch())
            continue;
        ++lines;
        QStringList arguments{u"zarvik-logger"_s, u"--settings"_s, u"/etc/zarvik/meters.txt"_s, u"--log-dir"_s,
                              u"/var/lib/zarvik-logger"_s};
        arguments += match.captured(1).split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
        const logger_options_result parsed = parse_logger_options(arguments);
        QVERIFY2(parsed.options, qPrintable(line + u": "_s + parsed.error));
    }
    QVERIFY(lines > 0);
}

QTEST_GUILESS_MAIN(test_packaging_logger_examples)
#include "test_packaging_logger_examples.moc"
