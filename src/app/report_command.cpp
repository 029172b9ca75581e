// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/report_command.h"

#include "base/program_folders.h"
#include "base/program_version.h"
#include "history/report_file.h"
#include "i18n/translation_catalogue.h"
#include "i18n/translation_setting.h"
#include "logs/log_reader.h"
#include "logs/supply_quality.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>

#include <cstdio>
#include <memory>

namespace {

// As the History window takes them at most.
constexpr qsizetype most_logs = 64;

// The same objects register the options with a parser and later look their values up, so the names
// are spelled once. The defaults in the help text come from the constants through %1.
struct report_options {
    QCommandLineOption report{QStringLiteral("report"),
                              QStringLiteral("Write a report of the log files named (energy used, peak demand, "
                                             "supply quality) to <file>: a PDF for a name ending in .pdf, the "
                                             "same figures as a CSV table for one ending in .csv. No window "
                                             "opens."),
                              QStringLiteral("file")};
    QCommandLineOption nominal_voltage{
        QStringLiteral("nominal-voltage"),
        QStringLiteral("With --report: the nominal voltage, phase to neutral, in volts (%1 unless given).")
            .arg(default_nominal_voltage),
        QStringLiteral("V")};
    QCommandLineOption nominal_frequency{
        QStringLiteral("nominal-frequency"),
        QStringLiteral("With --report: the nominal frequency in hertz (%1 unless given).").arg(default_nominal_frequency),
        QStringLiteral("HZ")};
};

const report_options& options()
{
    // Built on the first call and then kept for the whole run.
    static const report_options the_options;
    return the_options;
}

// Reads the raw arguments, since this is asked before any application object exists. For "report"
// it matches --report and --report=a.pdf but not --reports, because a longer argument must go on
// with an equals sign.
bool names_option(int argc, char* argv[], const char* name)
{
    const QByteArray plain = QByteArray("--") + name;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == plain || arg.startsWith(plain + '='))
            return true;
    }
    return false;
}

// Gives back the exit status 1, so that a caller can print the message and leave in one return
// statement.
int fail(const QString& text)
{
    std::fprintf(stderr, "zarvik-reader: %s\n", qPrintable(text));
    return 1;
}

// A positive number no greater than `most`, or nothing.
std::optional<double> positive_number(const QString& text, double most)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !(value > 0) || value > most)
        return std::nullopt;
    return value;
}

// The user's translation, as the window would show it.
class report_translation {
public:
    explicit report_translation(const program_folders& folders)
        : store_(user_settings_file(), QSettings::IniFormat),
          environment_{&store_, folders.shipped,
                       [](const QString& text) { std::fprintf(stderr, "zarvik-reader: %s\n", qPrintable(text)); },
                       folders.user_data}
    {
    }
    // The catalogue and the environment are members, so they stay in place from one caption to the
    // next while a report is written.
    QString caption(const QString& text) { return GetString(catalogue_, environment_, text); }
    QLocale locale() { return translation_locale(GetTransSetting(&store_), QLocale()); }

private:
    // Declared before environment_, which holds its address: members are built in this order and
    // destroyed in reverse, so the settings outlast the pointer to them.
    QSettings store_;
    trans_environment environment_;
    translation_catalogue catalogue_;
};

// Qt's offscreen platform on Windows knows no system fonts: it reads those of
// QT_QPA_FONTDIR, which is pointed at the system's own (unless set already).
// Elsewhere there is no WINDIR and fontconfig finds the fonts.
void give_offscreen_platform_the_system_fonts()
{
    // A variable that is set but empty counts as set too and is left alone.
    if (qEnvironmentVariableIsSet("QT_QPA_FONTDIR"))
        return;
    const QString windows = qEnvironmentVariable("WINDIR");
    if (windows.isEmpty())
        return;
    const QString fonts = QDir(windows).filePath(QStringLiteral("Fonts"));
    if (QFileInfo(fonts).isDir())
        qputenv("QT_QPA_FONTDIR", QDir::toNativeSeparators(fonts).toLocal8Bit());
}

// Checks the name, the numbers and the count of logs first, then reads every log, and writes only
// at the end. A mistake in any argument or an unreadable log therefore ends the command before the
// report file is touched.
int make_report(const QCommandLineParser& parser)
{
    const report_options& o = options();
    const QString out = parser.value(o.report);
    if (!is_report_name(out))
        return fail(QStringLiteral("the report's name must end in .pdf or .csv: %1").arg(out));

    // Keeps its own defaults for whichever of the two options is not given.
    report_nominal nominal;
    if (parser.isSet(o.nominal_voltage)) {
        const auto volts = positive_number(parser.value(o.nominal_voltage), most_nominal_voltage);
        if (!volts)
            return fail(QStringLiteral("--nominal-voltage takes a number of volts above 0, such as 230: %1")
                            .arg(parser.value(o.nominal_voltage)));
        nominal.voltage = *volts;
    }
    if (parser.isSet(o.nominal_frequency)) {
        const auto hertz = positive_number(parser.value(o.nominal_frequency), most_nominal_frequency);
        if (!hertz)
            return fail(QStringLiteral("--nominal-frequency takes a number of hertz above 0, such as 50: %1")
                            .arg(parser.value(o.nominal_frequency)));
        nominal.frequency = *hertz;
    }

    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return fail(QStringLiteral("--report needs the log files to report on"));
    // 64 logs pass; with 65 the whole command is refused before the first is read.
    if (files.size() > most_logs)
        return fail(QStringLiteral("at most %1 log files go into one report").arg(most_logs));

    // Owns the logs, while shown only points at them. Each log has its own heap allocation, so
    // those pointers stay good when this vector grows, and it must live until the report is
    // written.
    std::vector<std::unique_ptr<log_data>> logs;
    std::vector<report_log> shown;
    // The absolute path is compared as text, which works for a report that does not exist yet.
    // Canonical paths are compared only when it does, and they also catch a log reached through a
    // symbolic link.
    const QString out_path = QFileInfo(out).absoluteFilePath();
    for (const QString& file : files) {
        const QString native = QDir::toNativeSeparators(file);
        if (!QFileInfo(file).isFile())
            return fail(QStringLiteral("%1 is not a file").arg(native));
        // A table written over one of its own logs would lose the log.
        if (QFileInfo(file).absoluteFilePath() == out_path ||
            (QFileInfo::exists(out) && QFileInfo(file).canonicalFilePath() == QFileInfo(out).canonicalFilePath()))
            return fail(QStringLiteral("the report would be written over the log %1").arg(native));
        log_read_result read = read_log_file(file);
        if (!read.error.isEmpty())
            return fail(QStringLiteral("cannot read %1: %2").arg(native, read.error));
        // A file can be read without an error and still yield no lines; that stops the report
        // instead of adding an empty log to it.
        if (read.data.size() == 0)
            return fail(QStringLiteral("%1 is not a log: it holds no line of one").arg(native));
        logs.push_back(std::make_unique<log_data>(std::move(read.data)));
        shown.push_back({QFileInfo(file).fileName(), logs.back().get()});
    }

    // setup.translate below captures this object by reference, so it has to outlive the write.
    // applicationDirPath needs the application object, which run_report_command has made by now.
    report_translation translation(locate_program_folders(QCoreApplication::applicationDirPath()));
    report_setup setup;
    setup.nominal = nominal;
    setup.locale = translation.locale();
    setup.translate = [&translation](const QString& text) { return translation.caption(text); };
    setup.version = QStringLiteral(ZARVIK_PROGRAM_VERSION);
    // An empty string from the writer means success.
    if (const QString error = write_report_file(out, shown, setup); !error.isEmpty())
        return fail(QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(out), error));
    return 0;
}

} // namespace

void add_report_options(QCommandLineParser& parser)
{
    parser.addOption(options().report);
    parser.addOption(options().nominal_voltage);
    parser.addOption(options().nominal_frequency);
}

// Nothing is returned only when none of the three options is named; every other path ends in a
// status, so the caller must not go on to open a window.
std::optional<int> run_report_command(int argc, char* argv[])
{
    const bool report = names_option(argc, argv, "report");
    if (!report) {
        // A nominal value without a report is an error, so it is not silently ignored.
        if (names_option(argc, argv, "nominal-voltage") || names_option(argc, argv, "nominal-frequency"))
            return fail(QStringLiteral("--nominal-voltage and --nominal-frequency go only with --report"));
        return std::nullopt;
    }
    // No window opens: the report is drawn without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must come before the QGuiApplication below, as does the platform variable above: Qt loads
    // its platform plugin while that object is constructed.
    give_offscreen_platform_the_system_fonts();
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    add_report_options(parser);
    // parse, unlike process, reports a bad option by returning false and does not end the program
    // itself, so the error goes out through fail like the others.
    if (!parser.parse(app.arguments()))
        return fail(parser.errorText() +
                    QStringLiteral(" (--report goes only with --nominal-voltage, --nominal-frequency and log files)"));
    return make_report(parser);
}
