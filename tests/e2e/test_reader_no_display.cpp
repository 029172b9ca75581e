// SPDX-License-Identifier: GPL-3.0-or-later
// The real program where there is no window system: it says what it needs
// and ends with status 1, not with Qt's abort. (--help and --version, which
// need no window, are tested in tests/app.)
#include "e2e/reader_copy.h"

#include <QProcess>
#include <QTest>

namespace {

struct run_result {
    int status = -1;
    QProcess::ExitStatus how = QProcess::CrashExit;
    QString err;
};

// Runs a copy of the reader with no display.
run_result run_without_display(const QStringList& arguments)
{
    run_result result;
    reader_copy copy;
    if (!copy.make())
        return result;
    copy.without_display();
    QProcess reader;
    copy.start(reader, arguments, QProcess::SeparateChannels);
    if (!reader.waitForFinished(30000)) {
        reader.kill();
        reader.waitForFinished();
        return result;
    }
    result.status = reader.exitCode();
    result.how = reader.exitStatus();
    result.err = QString::fromLocal8Bit(reader.readAllStandardError());
    return result;
}

} // namespace

class test_reader_no_display : public QObject {
    Q_OBJECT
private slots:
    void the_window_says_what_it_needs_data();
    void the_window_says_what_it_needs();
};

void test_reader_no_display::the_window_says_what_it_needs_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("the window") << QStringList{};
    QTest::newRow("the demo") << QStringList{QStringLiteral("--demo")};
    QTest::newRow("a log to open") << QStringList{QStringLiteral("no-such-log.csv")};
}

void test_reader_no_display::the_window_says_what_it_needs()
{
    QFETCH(QStringList, arguments);
    const run_result run = run_without_display(arguments);
    QCOMPARE(run.how, QProcess::NormalExit);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(QStringLiteral("desktop session")), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("QT_QPA_PLATFORM")), qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("Reinstalling")), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(test_reader_no_display)
#include "test_reader_no_display.moc"
