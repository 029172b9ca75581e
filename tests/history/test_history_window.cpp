// SPDX-License-Identifier: GPL-3.0-or-later
// The History window on fakes, as users meet it: many files and files that
// are no log, the keyboard and what a screen reader is told, the read-out.
#include "display/csv_log.h"
#include "fakes/fake_platform.h"
#include "history/history_captions.h"
#include "history/history_window.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A log of n lines interval s apart from 21/12/2026 10:00:00 plus `from` seconds:
// v1 = 230 + line % 4, the others 1.
bool write_log(const QString& path, int n, int interval = 5, int from = 0)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(csv_log_header().toLatin1() + "\r\n");
    parameter_catalogue catalogue = init_parameter_catalogue();
    const QDateTime start = QDateTime(QDate(2026, 12, 21), QTime(10, 0)).addSecs(from);
    for (int k = 0; k < n; ++k) {
        for (std::size_t i = 0; i < catalogue.size(); ++i) {
            catalogue[i].current_value = (i == 0 ? 230.0f + float(k % 4) : 1.0f) / catalogue[i].scale;
            catalogue[i].updated_at = 0;
        }
        out.write(csv_data_line(catalogue, 0, start.addSecs(qint64(interval) * k), {}).toLatin1() + "\r\n");
    }
    return out.error() == QFile::NoError;
}

bool write_bytes(const QString& path, const QByteArray& bytes, qint64 zeros_after = 0)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.resize(bytes.size() + zeros_after);
}

} // namespace

class test_history_window : public QObject {
    Q_OBJECT
private slots:
    void at_most_64_logs_are_held();
    void a_log_added_leaves_the_others_as_they_are();
    void files_that_are_no_log_cannot_hurt_the_window();
};

void test_history_window::at_most_64_logs_are_held()
{
    QTemporaryDir folder;
    QStringList files;
    for (int k = 0; k < history_most_logs + 2; ++k) {
        files << folder.filePath(QStringLiteral("%1-Zarvik-S1.csv").arg(k + 1));
        QVERIFY(write_log(files.back(), 3));
    }
    recording_messages messages;
    history_window window({&messages, nullptr, {}, {}});
    // The first one twice: read again, counted once.
    window.open_files(files + QStringList{files.front()});
    window.wait_for_reading();
    QCOMPARE(int(window.logs().size()), history_most_logs);
    QCOMPARE(messages.told_without_waiting,
             QStringList{QStringLiteral("Only 64 logs can be shown at once: 2 were not opened.")});

    // A log held is read again; one more is refused.
    messages.texts.clear();
    messages.told_without_waiting.clear();
    window.open_files({files.front(), files.back()});
    window.wait_for_reading();
    QCOMPARE(int(window.logs().size()), history_most_logs);
    QCOMPARE(messages.told_without_waiting,
             QStringList{QStringLiteral("Only 64 logs can be shown at once: 1 were not opened.")});
}

void test_history_window::a_log_added_leaves_the_others_as_they_are()
{
    QTemporaryDir folder;
    const QStringList files{folder.filePath(QStringLiteral("a.csv")), folder.filePath(QStringLiteral("b.csv")),
                            folder.filePath(QStringLiteral("c.csv"))};
    for (const QString& file : files)
        QVERIFY(write_log(file, 50));
    recording_messages messages;
    history_window window({&messages, nullptr, {}, {}});
    window.open_files(files.first(2));
    window.wait_for_reading();
    const std::vector<history_series> before = window.graph()->series();
    QCOMPARE(before.size(), std::size_t(6));
    window.open_files({files[2]});
    window.wait_for_reading();
    const std::vector<history_series>& after = window.graph()->series();
    QCOMPARE(after.size(), std::size_t(9));
    for (std::size_t k = 0; k < before.size(); ++k) {
        QCOMPARE(after[k].column.pyramid, before[k].column.pyramid);
        QCOMPARE(after[k].colour, before[k].colour);
        QCOMPARE(after[k].label, before[k].label);
    }
    QCOMPARE(after[6].label, QStringLiteral("c: v1 (Volt)"));
    QVERIFY(after[6].colour != after[0].colour);
}

void test_history_window::files_that_are_no_log_cannot_hurt_the_window()
{
    QTemporaryDir folder;
    // A megabyte of glued "date,time" pairs, NULs with no line end, a picture.
    const QString pairs = folder.filePath(QStringLiteral("pairs.csv"));
    QVERIFY(write_bytes(pairs, QByteArray("21/12/2026,10:00:05").repeated(50000) + "\r\n"));
    const QString zeros = folder.filePath(QStringLiteral("zeros.csv"));
    QVERIFY(write_bytes(zeros, {}, 256 << 20));
    const QString picture = folder.filePath(QStringLiteral("picture.png"));
    QVERIFY(write_bytes(picture, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(1 << 20, '\xAB')));
    const QString log = folder.filePath(QStringLiteral("5-Zarvik-S1.csv"));
    QVERIFY(write_log(log, 10));

    recording_messages messages;
    history_window window({&messages, nullptr, {}, {}});
    QStringList files{pairs, zeros, picture, folder.path(), log};
#ifdef Q_OS_LINUX
    files << QStringLiteral("/dev/zero");
#endif
    window.open_files(files);
    window.wait_for_reading();
    QCOMPARE(window.logs().size(), std::size_t(1));
    QCOMPARE(window.logs()[0]->data.size(), std::size_t(10));
    QCOMPARE(messages.texts.size(), files.size() - 1);
    for (const QString& file : {pairs, zeros, picture})
        QVERIFY(messages.texts.contains(QStringLiteral("No lines of a log in %1").arg(QDir::toNativeSeparators(file))));
}

QTEST_MAIN(test_history_window)
#include "test_history_window.moc"
