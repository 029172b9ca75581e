// SPDX-License-Identifier: GPL-3.0-or-later
// File → Report… of the History window: the files and the range shown go
// into the report, against nominal values asked and remembered per user;
// the page plan of the graphs; the PDF right to left where Hebrew is shown.
#include "comm/parameter_catalogue.h"
#include "logs/csv_log.h"
#include "i18n/translation_file_format.h"
#include "fakes/fake_platform.h"
#include "history/history_window.h"
#include "history/report_captions.h"
#include "history/report_dialog.h"
#include "history/report_document.h"

#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

namespace {

// A date and clock time as seconds, taken as UTC. The range test relies on this: 10:10 made here
// selects the log lines written as 10:10, whatever the time zone of the machine.
double at(const QDate& date, const QTime& time = QTime(0, 0))
{
    return double(QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch());
}

// An hour of one-minute lines from 10:00, the real energy total counting 1 kWh a minute.
QByteArray hour_of_lines()
{
    // k serves both as the minute, so it must stay below 60, and as the energy counted since the
    // first line.
    QByteArray text = csv_log_header().toLatin1() + "\r\n";
    parameter_catalogue values = init_parameter_catalogue();
    for (int k = 0; k < 60; ++k) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i].current_value = 230 / values[i].scale;
            values[i].updated_at = 100;
        }
        // Replaces the 230 that the loop gave this entry. The total runs from 1000 to 1059, so the
        // energy used between two lines equals the minutes between them.
        values[31].current_value = float(1000 + k) / values[31].scale;
        text += csv_data_line(values, 100, QDateTime(QDate(2027, 1, 5), QTime(10, k)), {}).toLatin1() + "\r\n";
    }
    return text;
}

// Answers the nominal values dialog when it shows (nothing given: cancels it).
void answer_nominal_dialog(std::optional<report_nominal> answer, report_nominal* shown_first)
{
    // Must be called before the dialog is opened, since opening it blocks the caller. The zero
    // timer fires inside the dialog's own event loop. The answer is captured by copy, but
    // shown_first is a pointer, so its target has to live until the dialog has closed.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<report_nominal_dialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        *shown_first = dialog->nominal();
        if (!answer) {
            dialog->reject();
            return;
        }
        dialog->Text_report_nominal_voltage->setValue(answer->voltage);
        dialog->Text_report_nominal_frequency->setValue(answer->frequency);
        dialog->accept();
    });
}

// All quantities stay at 230 for the whole log; only the number of lines and the time they span
// matter to the page counts.
log_data steady_log(const QString& name, double start, double step, int lines)
{
    log_data data;
    data.name = name;
    for (int k = 0; k < lines; ++k) {
        data.times.push_back(start + step * k);
        for (auto& column : data.values)
            column.push_back(230);
    }
    data.segment_starts = {0};
    mark_log_gaps(data);
    return data;
}

// The page objects of a PDF as Qt writes them.
int page_count(const QByteArray& pdf)
{
    // The search text is 11 characters long and also matches the "/Type /Pages" node that groups
    // the pages. The character after the match tells them apart: an "s" is not counted.
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        pages += pdf.mid(at + 11, 1) != "s" ? 1 : 0;
    return pages;
}

// The lines of a CSV report without their line ends. A file that cannot be opened gives an empty
// list, so the caller's checks for a row fail.
QStringList file_rows(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace

// The tests go from the whole path through window and dialog, to the stored values and the row
// plan alone, and then to finished PDFs. Those that need a PDF are skipped or cut short when
// report_pdf_available() says no.
class test_history_report : public QObject {
    Q_OBJECT
private slots:
    void report_of_the_range_shown_with_remembered_nominal_values()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("Roof.csv"));
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(hour_of_lines());
        file.close();
        // An INI file in the temporary folder keeps the test away from the real user's settings
        // and makes it start with nothing stored.
        QSettings store(dir.filePath(QStringLiteral("user.conf")), QSettings::IniFormat);
        recording_messages messages;
        no_dialogs dialogs;
        history_services services;
        services.messages = &messages;
        services.dialogs = &dialogs;
        services.user_store = &store;
        history_window window(services);
        window.open_files({log});
        window.wait_for_reading();
        QCoreApplication::processEvents();
        QCOMPARE(window.menuitem_history_report->objectName(), QStringLiteral("menuitem_history_report"));
        // The ampersand that marks the keyboard shortcut is removed first, so moving the shortcut
        // does not break the test.
        QCOMPARE(window.menuitem_history_report->text().remove(u'&'), QStringLiteral("Report…"));

        // 10:10 to 10:30 shown: 21 lines, 20 kWh.
        history_view view = window.graph()->view();
        view.time = {at(QDate(2027, 1, 5), QTime(10, 10)), at(QDate(2027, 1, 5), QTime(10, 30))};
        window.graph()->set_view(view);
        // The ending picks the format: .csv writes the figures as rows that can be compared as
        // text.
        dialogs.save_answer = dir.filePath(QStringLiteral("report.csv"));
        report_nominal first_shown;
        // Queued before ask_report(), which returns only when the dialog has been answered.
        answer_nominal_dialog(report_nominal{240, 60}, &first_shown);
        window.ask_report();
        QCOMPARE(first_shown.voltage, 230.0); // nothing stored yet: the defaults
        QCOMPARE(first_shown.frequency, 50.0);
        QVERIFY2(messages.texts.isEmpty(), qPrintable(messages.texts.join(QLatin1Char('\n'))));
        const QStringList rows = file_rows(dialogs.save_answer);
        QVERIFY(rows.contains(QStringLiteral("Roof.csv, lines, , 21, ")));
        // The total stands at 1010 at 10:10 and at 1030 at 10:30, so 20 kWh were used although 21
        // lines are counted.
        QVERIFY(rows.contains(QStringLiteral("Roof.csv, energy_real, total, 20, KWh")));
        QVERIFY(rows.contains(QStringLiteral("Roof.csv, voltage_nominal, , 240, Volt")));
        QVERIFY(rows.contains(QStringLiteral("Roof.csv, frequency_nominal, , 60, Hz")));
        QCOMPARE(store.value(QStringLiteral("History/NominalVoltage")).toDouble(), 240.0);
        QCOMPARE(store.value(QStringLiteral("History/NominalFrequency")).toDouble(), 60.0);

        // Next time the dialog starts from them; cancelled, nothing is written.
        QVERIFY(QFile::remove(dialogs.save_answer));
        // Cancels this time. The earlier report was removed just before, so a file found
        // afterwards could only come from the cancelled run.
        answer_nominal_dialog(std::nullopt, &first_shown);
        window.ask_report();
        QCOMPARE(first_shown.voltage, 240.0);
        QCOMPARE(first_shown.frequency, 60.0);
        QVERIFY(!QFile::exists(dialogs.save_answer));

        // A name without .pdf or .csv gets .pdf.
        if (!report_pdf_available())
            return;
        dialogs.save_answer = dir.filePath(QStringLiteral("for the owner"));
        answer_nominal_dialog(report_nominal{230, 50}, &first_shown);
        window.ask_report();
        // The window adds the ending to the name it was given, so the file is looked for under the
        // longer name.
        QFile pdf(dialogs.save_answer + QStringLiteral(".pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
    }

    void stored_nominal_values_that_make_no_sense_are_not_taken_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("taken");
        QTest::newRow("120") << QStringLiteral("120") << 120.0;
        // Zero and negative numbers parse well, so they have to be refused by value; text that is
        // no number falls back in the same way.
        QTest::newRow("zero") << QStringLiteral("0") << 230.0;
        QTest::newRow("negative") << QStringLiteral("-230") << 230.0;
        QTest::newRow("text") << QStringLiteral("abc") << 230.0;
        // Infinity is greater than zero, so a test for a positive number alone would let it
        // through.
        QTest::newRow("infinite") << QStringLiteral("inf") << 230.0;
    }

    void stored_nominal_values_that_make_no_sense_are_not_taken()
    {
        QFETCH(QString, stored);
        QFETCH(double, taken);
        QTemporaryDir dir;
        QSettings store(dir.filePath(QStringLiteral("user.conf")), QSettings::IniFormat);
        store.setValue(QStringLiteral("History/NominalVoltage"), stored);
        QCOMPARE(stored_report_nominal(&store).voltage, taken);
        // The frequency was never stored, so it keeps its default of 50 whatever happens to the
        // voltage.
        QCOMPARE(stored_report_nominal(&store).frequency, 50.0);
    }

    void graph_rows_data()
    {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        QTest::addColumn<int>("max_rows");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("first_row_from");
        QTest::addColumn<double>("row_span_days");
        // The range starts in the middle of a Tuesday, so the expected row starts show the
        // rounding back: to that day's midnight for rows of days, to the Monday before for rows of
        // weeks.
        const double tuesday = at(QDate(2027, 1, 5), QTime(9, 30));
        const double monday = at(QDate(2027, 1, 4));
        // A day a row up to a week, from the first day's midnight.
        QTest::newRow("an hour") << tuesday << tuesday + 3600 << 12 << 1 << at(QDate(2027, 1, 5)) << 1.0;
        // Two and a half days after Tuesday 09:30 is Thursday 21:30, which touches three calendar
        // days and so needs three rows.
        QTest::newRow("three days") << tuesday << tuesday + 2.5 * 86400 << 12 << 3 << at(QDate(2027, 1, 5)) << 1.0;
        QTest::newRow("seven days") << tuesday << at(QDate(2027, 1, 11), QTime(23, 0)) << 12 << 7
                                    << at(QDate(2027, 1, 5)) << 1.0;
        // Beyond, a week a row from the Monday.
        QTest::newRow("a month") << tuesday << tuesday + 30 * 86400 << 12 << 5 << monday << 7.0;
        // A year does not fit a week a row: two weeks a row.
        QTest::newRow("a year") << tuesday << tuesday + 364 * 86400 << 27 << 27 << monday << 14.0;
        // Seven days that do not fit seven rows.
        QTest::newRow("a week in 3 rows") << tuesday << at(QDate(2027, 1, 11), QTime(23, 0)) << 3 << 3
                                          << at(QDate(2027, 1, 5)) << 3.0;
    }

    void graph_rows()
    {
        QFETCH(double, first);
        QFETCH(double, last);
        QFETCH(int, max_rows);
        QFETCH(int, rows);
        QFETCH(double, first_row_from);
        QFETCH(double, row_span_days);
        // For the year the range ends a little over 365 days after the first Monday. Rows of 7
        // days would need 53, more than the 27 allowed; rows of 14 days need 27. For the week in
        // three rows, 7 / 3 rounds up to 3 days a row.
        const auto plan = report_graph_rows(first, last, std::size_t(max_rows));
        QCOMPARE(int(plan.size()), rows);
        QCOMPARE(plan.front().from, first_row_from);
        QCOMPARE(plan.front().span(), row_span_days * 86400);
        // Strictly greater: a line at the very end of the range must still fall inside the last
        // row.
        QVERIFY(plan.back().to > last);
        // Each row starts exactly where the one before ended, so no line is lost between two rows
        // or drawn twice.
        for (std::size_t k = 1; k < plan.size(); ++k)
            QCOMPARE(plan[k].from, plan[k - 1].to);
    }

    // Hebrew captions, right to left, and the metadata: a PDF of at most four pages.
    void pdf_in_hebrew_within_four_pages()
    {
        if (!report_pdf_available())
            QSKIP("this Qt writes no PDF");
        // Nine days of 5-minute lines: week rows.
        log_data data = steady_log(QStringLiteral("גג"), at(QDate(2027, 1, 5)), 300, 9 * 24 * 12);
        report_setup setup;
        setup.locale = QLocale(QLocale::Hebrew, QLocale::Israel);
        // Translates one caption and hands the others back unchanged, so the page mixes Hebrew and
        // English text.
        setup.translate = [](const QString& text) {
            return text == QLatin1String("Energy used") ? QStringLiteral("אנרגיה שנצרכה") : text;
        };
        setup.version = QStringLiteral("9.9");
        QVERIFY(setup.locale.textDirection() == Qt::RightToLeft);
        const QByteArray pdf = report_pdf({{QStringLiteral("גג.csv"), &data}}, setup);
        QVERIFY(pdf.startsWith("%PDF-"));
        // The log runs from Tuesday 5 to Wednesday 13 January. Rows start on Mondays, the 4th and
        // the 11th, and both fit on a single page after the figures.
        QCOMPARE(page_count(pdf), 2); // the figures, then the two week rows
        QVERIFY(pdf.contains("ZarvikReader 9.9"));
    }

    // The shipped Hebrew file has every caption of the report.
    void hebrew_has_every_report_caption()
    {
        QFile file(QStringLiteral(ZARVIK_HEBREW_PO));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is split at CR LF and goes through the same parser as the program's own
        // translation files.
        const auto entries = parse_trans_lines(QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"))).entries;
        for (const QString& caption : report_caption_texts()) {
            const auto entry = std::find_if(entries.begin(), entries.end(),
                                            [&](const trans_entry& e) { return e.msgid == caption; });
            // Checked before the entry is used: a failure leaves the test here, so the next line
            // never reads past the end of the list.
            QVERIFY2(entry != entries.end(), qPrintable(caption));
            QVERIFY2(!entry->msgstr.isEmpty(), qPrintable(caption));
        }
    }

    // A year of hourly lines: the figures and 53 weeks of graphs still in four pages.
    void a_year_in_four_pages()
    {
        if (!report_pdf_available())
            QSKIP("this Qt writes no PDF");
        // 8760 lines from Friday 1 January. The first row starts on the Monday before, 28
        // December, and 53 weeks from there reach past 31 December of the next year.
        log_data data = steady_log(QStringLiteral("Year"), at(QDate(2027, 1, 1)), 3600, 365 * 24);
        report_setup setup;
        setup.locale = QLocale::c();
        const QByteArray pdf = report_pdf({{QStringLiteral("Year.csv"), &data}}, setup);
        // Equality, not an upper limit: a full year is expected to use all the pages a log may
        // take.
        QCOMPARE(page_count(pdf), report_pages_per_log);
    }
};

QTEST_MAIN(test_history_report)
#include "test_history_report.moc"
