// SPDX-License-Identifier: GPL-3.0-or-later
// zarvik-reader --report as a technician runs it: the logger writes 40
// minutes of 5 s lines of a simulated LAN meter (its model time and the
// logger's clocks stepped by hand, so minutes take milliseconds), the
// program makes the PDF without a display, pdftotext reads it back, and the
// energy used and the peak demand printed match what this test works out
// from the same CSV on its own. Then the CSV table, and the refusals.
#include "comm/parameter_catalogue.h"
#include "fakes/fake_clocks.h"
#include "logger/logger_run.h"
#include "sim_lan_meters.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <map>

namespace {

// Drives the logger's code in this process, with no event loop, to write one CSV log, then runs
// the reader as a separate process on it and compares its output with figures computed here.
// initTestCase() comes first, as Qt Test makes sure: it fills log_path_ and expected_, which the
// other tests only read. figures_from_csv() shares no code with the report, so an error in one
// does not hide in the other. run_reader() gives each start a controlled environment, and the
// refusals check that a rejected command leaves the log unchanged.
const QDateTime log_start(QDate(2027, 1, 5), QTime(9, 58, 0));
// 40 minutes at 5 s make 480 lines, from 09:58:00 to 10:37:55. The start, length and interval are
// tied to numbers written out below: the 120-line threshold, the 10:00 and 10:15 windows, "2 of 4"
// and the period in the PDF's subject.
constexpr int log_minutes = 40;
constexpr int interval_s = 5;

// logger_run is handed a publisher; this one drops what it gets, so nothing leaves the test.
class quiet_publisher final : public message_publisher {
public:
    void publish(const QString&, const QByteArray&, bool) override {}
};

// The -1 stands for a run that timed out or crashed, so it can pass neither for success (0) nor
// for a refusal (1).
struct run_result {
    int exit_code = -1;
    QString error_output;
};

// The reader with no display and no translation: numbers and dates in C.
run_result run_reader(const QStringList& arguments, const QString& config_home)
{
    QProcess reader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    // The caller's own settings, with a translation perhaps chosen there, must not reach the
    // reader, so both homes point into a scratch folder.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), config_home);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    reader.setProcessEnvironment(environment);
    reader.start(QStringLiteral(ZARVIK_READER), arguments);
    run_result result;
    if (!reader.waitForFinished(60000)) {
        reader.kill();
        reader.waitForFinished();
        return result;
    }
    result.exit_code = reader.exitStatus() == QProcess::NormalExit ? reader.exitCode() : -1;
    result.error_output = QString::fromLocal8Bit(reader.readAllStandardError());
    return result;
}

// The figures worked out here from the CSV text alone.
struct csv_figures {
    int lines = 0;
    double real_energy_used = 0; // Real Energy Total, last minus first (no reset here)
    double peak_demand = 0;      // highest valid 15-minute mean of Active Power Total
    QDateTime peak_start;
};

// Takes the energy used as last minus first and the peak as the highest mean over clock-aligned
// quarter hours. A file that cannot be opened gives zero lines, which initTestCase() rejects.
csv_figures figures_from_csv(const QString& path)
{
    csv_figures f;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return f;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // NaN marks that no line was read yet; zero would not do, as it is a possible meter reading.
    double first_energy = NAN;
    double last_energy = NAN;
    std::map<qint64, std::pair<double, int>> windows; // start: sum, lines
    for (const QString& line : lines.mid(1)) {
        const QStringList fields = line.split(QLatin1Char(','));
        // The log's wall-clock text is read as UTC, so no daylight-saving change of the machine's
        // zone can shift a line into another window. peak_start is in UTC too and is compared by
        // its time of day only.
        const QDateTime when(QDate::fromString(fields[0].trimmed(), QStringLiteral("dd/MM/yyyy")),
                             QTime::fromString(fields[1].trimmed(), QStringLiteral("HH:mm:ss")), QTimeZone::utc());
        // A line starts with date and time, so quantity 12 is field 14 and quantity 31 is field
        // 33.
        const double power = fields[2 + 12].trimmed().toDouble();
        const double energy = fields[2 + 31].trimmed().toDouble();
        ++f.lines;
        if (std::isnan(first_energy))
            first_energy = energy;
        last_energy = energy;
        // Integer division rounds down to the quarter hour: 09:58:00 falls in the window that
        // starts at 09:45:00. A new window starts as {0, 0}, since operator[] value-initializes
        // it.
        auto& window = windows[when.toSecsSinceEpoch() / 900 * 900];
        window.first += power;
        ++window.second;
    }
    f.real_energy_used = last_energy - first_energy;
    // The 480 lines fall into four windows: 24 from 09:45, 180 from 10:00, 180 from 10:15 and 96
    // from 10:30. The map goes through them by start, so with equal means the earlier window stays
    // the peak.
    for (const auto& [start, window] : windows) {
        // 180 lines expected at 5 s: two thirds are 120.
        if (window.second < 120)
            continue;
        const double mean = window.first / window.second;
        if (mean > f.peak_demand) {
            f.peak_demand = mean;
            f.peak_start = QDateTime::fromSecsSinceEpoch(start, QTimeZone::utc());
        }
    }
    return f;
}

} // namespace

class test_report_command : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pdf_shows_the_figures_of_the_log();
    void pdf_in_the_users_translation();
    void csv_table_holds_the_same_figures();
    void refusals_data();
    void refusals();

private:
    QTemporaryDir dir_;
    QString log_path_;
    csv_figures expected_;
};

void test_report_command::initTestCase()
{
    QVERIFY(QFileInfo(QStringLiteral(ZARVIK_READER)).isExecutable());
    QVERIFY(dir_.isValid());
    QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("config"))));

    // The simulator's meter, asked at each 5 s step of its model time; no socket is bound.
    sim_lan_options options;
    options.first_address = QHostAddress(QStringLiteral("127.0.0.1"));
    options.answer_discovery = false;
    options.freeze_at = log_start;
    sim_lan_meters sim(options);
    const QHostAddress meter = sim.addresses().front();

    logger_config config;
    logged_meter logged;
    logged.entry = meter_entry{4, QStringLiteral("Roof"), meter.toString()};
    logged.on_lan = true;
    logged.model = QStringLiteral("Zarvik-N4");
    config.meters = {logged};
    config.log_directory = dir_.path();
    config.interval_seconds = interval_s;
    fake_monotonic_clock monotonic;
    fake_local_clock local;
    quiet_publisher publisher;
    logger_run run(config, monotonic, local, &publisher, QStringLiteral("z"));
    const double started = monotonic.seconds();
    // The model time is set before the values are asked for, so each line holds the values of its
    // own time stamp, and both clocks advance by the same 5 s. Step 479, the last, is 2395 s after
    // the start: 10:37:55.
    for (int k = 0; k < log_minutes * 60 / interval_s; ++k) {
        const QDateTime now = log_start.addSecs(qint64(k) * interval_s);
        sim.model_time().freeze_at(now);
        local.set(now);
        monotonic.set(started + k * interval_s);
        const auto sent = sim.values(meter);
        QVERIFY(sent);
        parameter_catalogue values = init_parameter_catalogue();
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i].current_value = (*sent)[i];
            values[i].updated_at = monotonic.seconds();
        }
        run.on_reading(0, poll_reading{values, monotonic.seconds()});
        run.write_waiting(); // as the event loop's pass ends
    }
    log_path_ = dir_.filePath(QStringLiteral("Roof.csv"));
    expected_ = figures_from_csv(log_path_);
    // The logger is still alive here, so 480 lines also mean that each one has reached the file
    // and none waits in a buffer. Later tests read the same file.
    QCOMPARE(expected_.lines, log_minutes * 60 / interval_s);
    // With a use of zero, a report that printed 0 whatever the log holds would pass.
    QVERIFY(expected_.real_energy_used > 0);
    // 09:58 and 10:30 hold too few lines; 10:00 and 10:15 count.
    QVERIFY(expected_.peak_start.time() == QTime(10, 0) || expected_.peak_start.time() == QTime(10, 15));
}

void test_report_command::pdf_shows_the_figures_of_the_log()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is needed");
    const QString pdf = dir_.filePath(QStringLiteral("report.pdf"));
    const run_result made = run_reader({QStringLiteral("--report"), pdf, QStringLiteral("--nominal-frequency"),
                                        QStringLiteral("60"), log_path_},
                                       dir_.filePath(QStringLiteral("config")));
    QVERIFY2(made.exit_code == 0, qPrintable(made.error_output));

    // -layout keeps the cells of a table row on one text line, which the row patterns below rely
    // on; the last - sends the text to standard output.
    QProcess text;
    text.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    QCOMPARE(text.exitCode(), 0);
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(shown.contains(QStringLiteral("an indication, not a certificate")) ||
                 shown.contains(QStringLiteral("an indication, not a certiﬁcate")), // the fi ligature
             qPrintable(shown.left(600)));

    const QRegularExpression energy_row(QStringLiteral("^Real energy \\(KWh\\)\\s+(.*)$"),
                                        QRegularExpression::MultilineOption);
    const auto energy = energy_row.match(shown);
    QVERIFY2(energy.hasMatch(), qPrintable(shown.left(2000)));
    const QStringList numbers = energy.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QCOMPARE(numbers.size(), 4); // L1, L2, L3, total
    // A figure rounded to two decimals can be off by up to 0.005; 0.006 lets that through and
    // stops an error of 0.01.
    QVERIFY2(std::abs(numbers.last().toDouble() - expected_.real_energy_used) < 0.006,
             qPrintable(QStringLiteral("%1 against %2").arg(numbers.last()).arg(expected_.real_energy_used)));

    // The row that begins with 1. is the highest peak. The date between "from" and the time is
    // captured but not compared, so its format is free.
    const QRegularExpression peak_row(QStringLiteral("^1\\. ([0-9.]+) KW from (.*) (\\d\\d:\\d\\d:\\d\\d),"),
                                      QRegularExpression::MultilineOption);
    const auto peak = peak_row.match(shown);
    QVERIFY2(peak.hasMatch(), qPrintable(shown.left(3000)));
    QVERIFY2(std::abs(peak.captured(1).toDouble() - expected_.peak_demand) < 0.006,
             qPrintable(QStringLiteral("%1 against %2").arg(peak.captured(1)).arg(expected_.peak_demand)));
    QCOMPARE(peak.captured(3), expected_.peak_start.time().toString(QStringLiteral("HH:mm:ss")));
    // Two 15-minute windows of four counted.
    QVERIFY2(shown.contains(QStringLiteral("Windows counted (two thirds of their lines there): 2 of 4")),
             qPrintable(shown.left(3000)));
    // The site's nominal frequency is the one given: the simulator's 50 Hz is far from 60.
    QVERIFY(shown.contains(QStringLiteral("Frequency against 60 Hz")));
    // 1 % of 60 Hz is 0.6 Hz, so the band runs from 59.4 to 60.6 Hz and no reading near 50 Hz
    // falls in it.
    QVERIFY(shown.contains(QStringLiteral("within ±1 %: 0.00 % of readings")));

    QProcess info;
    info.start(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), {pdf});
    QVERIFY(info.waitForFinished(30000));
    const QString metadata = QString::fromUtf8(info.readAllStandardOutput());
    // The subject's update of the Info dictionary leaves a PDF poppler reads without a complaint.
    QCOMPARE(info.readAllStandardError(), QByteArray());
    QVERIFY2(metadata.contains(QRegularExpression(QStringLiteral("Title:\\s+Supply report: Roof"))), qPrintable(metadata));
    QVERIFY2(metadata.contains(QRegularExpression(QStringLiteral("Creator:\\s+ZarvikReader \\S+"))), qPrintable(metadata));
    // The meter and the period: 5/1/27 09:58:00 to 10:37:55 in the C locale.
    QVERIFY2(metadata.contains(QRegularExpression(QStringLiteral("Subject:\\s+Roof: .*09:58:00 .* 10:37:55"))), qPrintable(metadata));
    QVERIFY2(metadata.contains(QRegularExpression(QStringLiteral("Pages:\\s+[1-4]\\n"))), qPrintable(metadata));
    QVERIFY2(metadata.contains(QStringLiteral("Page size:       595 x 842 pts (A4)")), qPrintable(metadata));
}

// The captions follow the translation the user chose in the window.
void test_report_command::pdf_in_the_users_translation()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is needed");
    QTemporaryDir config;
    // Qt on Unix keeps an application's settings under XDG_CONFIG_HOME, in a folder named for the
    // organization. A config home of its own keeps the translation out of the other tests' runs.
    QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("Tamsor"))));
    QSettings settings(config.filePath(QStringLiteral("Tamsor/ZarvikReader.conf")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("ZarvikReader/Trans"), QStringLiteral(ZARVIK_HEBREW_PO));
    // The reader is another process, so the setting must be on disk before it starts.
    settings.sync();
    const QString pdf = dir_.filePath(QStringLiteral("report-he.pdf"));
    const run_result made = run_reader({QStringLiteral("--report"), pdf, log_path_}, config.path());
    QVERIFY2(made.exit_code == 0, qPrintable(made.error_output));
    QProcess text;
    text.start(pdftotext, {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    // The locale stays C here, so the Hebrew word can come only from the stored setting; the
    // missing English title shows that it replaced the caption.
    QVERIFY2(shown.contains(QStringLiteral("אספקה")), qPrintable(shown.left(800)));
    QVERIFY2(!shown.contains(QStringLiteral("Supply report")), qPrintable(shown.left(800)));
}

void test_report_command::csv_table_holds_the_same_figures()
{
    const QString table = dir_.filePath(QStringLiteral("figures.csv"));
    const run_result made = run_reader({QStringLiteral("--report"), table, log_path_}, dir_.filePath(QStringLiteral("config")));
    QVERIFY2(made.exit_code == 0, qPrintable(made.error_output));
    QFile file(table);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.front(), QStringLiteral("file, figure, phase, value, unit"));
    // Returns NaN for a row that is not there. A comparison with NaN is false, so a missing figure
    // fails its check instead of passing as 0. The split keeps empty parts, so a row without a
    // phase still has five fields and an empty phase finds it.
    const auto value_of = [&](const QString& figure, const QString& phase) {
        for (const QString& row : rows) {
            const QStringList fields = row.split(QStringLiteral(", "));
            if (fields.size() == 5 && fields[0] == QStringLiteral("Roof.csv") && fields[1] == figure && fields[2] == phase)
                return fields[3].toDouble();
        }
        return std::nan("");
    };
    // The log holds 7 significant digits, read back as floats.
    QVERIFY(std::abs(value_of(QStringLiteral("energy_real"), QStringLiteral("total")) - expected_.real_energy_used) < 0.01);
    QVERIFY(std::abs(value_of(QStringLiteral("peak_demand_1"), QStringLiteral("total")) - expected_.peak_demand) < 1e-4);
    QCOMPARE(value_of(QStringLiteral("lines"), QString()), double(expected_.lines));
    QCOMPARE(value_of(QStringLiteral("interval"), QString()), double(interval_s));
}

// The placeholders are filled in by refusals(), since each row gets a scratch folder that exists
// only while that row runs.
void test_report_command::refusals_data()
{
    QTest::addColumn<QStringList>("arguments"); // @LOG@: the logger's log; @DIR@: a scratch folder
    QTest::addColumn<QString>("message");
    QTest::newRow("not a log") << QStringList{u"--report"_qs, u"@DIR@/r.pdf"_qs, u"@DIR@/notes.txt"_qs}
                               << QStringLiteral("is not a log");
    QTest::newRow("neither pdf nor csv") << QStringList{u"--report"_qs, u"@DIR@/r.txt"_qs, u"@LOG@"_qs}
                                         << QStringLiteral("must end in .pdf or .csv");
    // The name ends in .csv, so a check of the ending lets it through and the refusal must come
    // from comparing it with the inputs.
    QTest::newRow("over its own log") << QStringList{u"--report"_qs, u"@LOG@"_qs, u"@LOG@"_qs}
                                      << QStringLiteral("would be written over the log");
    QTest::newRow("no such file") << QStringList{u"--report"_qs, u"@DIR@/r.pdf"_qs, u"@DIR@/none.csv"_qs}
                                  << QStringLiteral("is not a file");
    QTest::newRow("no logs") << QStringList{u"--report"_qs, u"@DIR@/r.pdf"_qs} << QStringLiteral("needs the log files");
    QTest::newRow("voltage not a number")
        << QStringList{u"--report"_qs, u"@DIR@/r.pdf"_qs, u"--nominal-voltage"_qs, u"abc"_qs, u"@LOG@"_qs}
        << QStringLiteral("--nominal-voltage takes");
    QTest::newRow("frequency of zero")
        << QStringList{u"--report"_qs, u"@DIR@/r.pdf"_qs, u"--nominal-frequency"_qs, u"0"_qs, u"@LOG@"_qs}
        << QStringLiteral("--nominal-frequency takes");
    QTest::newRow("nominal without a report") << QStringList{u"--nominal-voltage"_qs, u"120"_qs, u"@LOG@"_qs}
                                              << QStringLiteral("go only with --report");
    QTest::newRow("with the demo") << QStringList{u"--report"_qs, u"@DIR@/r.pdf"_qs, u"--demo"_qs}
                                   << QStringLiteral("--report goes only with");
}

// Needs three things of each refusal: status 1, which a crash or timeout (-1) cannot give, a
// message that names the reason, and no r.pdf beside an unchanged log.
void test_report_command::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir scratch;
    QFile notes(scratch.filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("Not a log at all.\r\n");
    notes.close();
    QFile log(log_path_);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray log_before = log.readAll();
    log.close();

    arguments.replaceInStrings(QStringLiteral("@LOG@"), log_path_);
    arguments.replaceInStrings(QStringLiteral("@DIR@"), scratch.path());
    const run_result made = run_reader(arguments, dir_.filePath(QStringLiteral("config")));
    QCOMPARE(made.exit_code, 1);
    QVERIFY2(made.error_output.contains(message), qPrintable(made.error_output));
    // Would also catch an empty report file, left behind if the output were opened before the
    // arguments are checked.
    QVERIFY(!QFile::exists(scratch.filePath(QStringLiteral("r.pdf"))));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), log_before); // nothing stored is lost
}

QTEST_GUILESS_MAIN(test_report_command)
#include "test_report_command.moc"
