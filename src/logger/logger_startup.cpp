// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/logger_startup.h"

#include "base/paths.h"
#include "base/program_folders.h"
#include "logger/environment_secret.h"
#include "logger/http_server.h"
#include "logger/mqtt_queue.h"
#include "logger/tls_checks.h"
#include "meters/settings_collector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QSysInfo>

#include <algorithm>

namespace {

// Turns the options, the settings file and the password sources into one logger_startup, or into a
// single error text. prepare_logger runs its checks in a fixed order and leaves through failed()
// at the first that does not pass, while milder findings are gathered as notes and do not stop it.
// The helpers that look for a password report in two ways: an empty optional can mean that there
// is none or that reading went wrong, and only the error string tells which. Each caller therefore
// has to look at the error before it uses the password.
constexpr qint64 largest_password_file = 64 * 1024;
const QString credential_name = QStringLiteral("mqtt-password");
const QString http_credential_name = QStringLiteral("http-password");

logger_startup_result failed(const QString& error)
{
    // The startup member stays empty, which is how a caller tells a failure from a result it can
    // run with.
    logger_startup_result result;
    result.error = error;
    return result;
}

QString reading_note(const settings_read_result& read, const QString& path)
{
    // Any other outcome gives an empty text, and prepare_logger takes an empty text to mean that
    // the list was not cut short.
    if (read.result != settings_read_result::outcome::stopped)
        return {};
    return QStringLiteral("%1: reading stopped at line %2 (%3); using what was read before it")
        .arg(path)
        .arg(read.stopped_at_line)
        .arg(read.what);
}

// The meters a damaged record cost; the others are logged.
QStringList skipped_record_notes(const settings_read_result& read, const QString& path)
{
    QStringList notes;
    for (const auto& skipped : read.skipped)
        notes << QStringLiteral("%1: line %2 cannot be read, that meter is not logged (%3)")
                     .arg(path)
                     .arg(skipped.line)
                     .arg(skipped.what);
    return notes;
}

// The password: from --mqtt-password-file, else the environment, else the
// service's credential. Nothing at all when none of them has one.
std::optional<QByteArray> find_password(const QString& password_file, const std::optional<QByteArray>& from_environment,
                                        const QString& credential, QString& error)
{
    // The first source that is present decides, even when it yields an empty password. A named
    // file that cannot be read ends the search with its error instead of falling back to the
    // environment.
    if (!password_file.isEmpty())
        return read_password_file(password_file, error);
    if (from_environment)
        return from_environment;
    // systemd sets this variable for a service that has credentials, and each credential is a file
    // in that folder.
    const QString credentials = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
    if (!credentials.isEmpty()) {
        const QString path = QDir(credentials).filePath(credential);
        // A credential that is not there is no error, just no password; one that is there but
        // cannot be read is an error.
        if (QFileInfo::exists(path))
            return read_password_file(path, error);
    }
    return std::nullopt;
}

// A --port mapping for a port number the logger never opens is most likely
// a typing error that would leave the bus on the per-user device.
QStringList unused_port_devices(const logger_options& options, const logger_config& config)
{
    const bool serial_meters =
        std::any_of(config.meters.begin(), config.meters.end(), [](const logged_meter& m) { return !m.on_lan; });
    QStringList notes;
    for (const auto& [number, device] : options.port_devices) {
        // With serial meters on port 3, --port 3=... passes without a note and --port 4=... gets
        // one. When all meters are on the LAN, both get one.
        if (serial_meters && number == config.port_number)
            continue;
        const QString why = serial_meters
            ? QStringLiteral("the serial meters are on port %1, the port number of the settings file")
                  .arg(config.port_number)
            : QStringLiteral("no serial meter is logged");
        // The three texts go in with one arg() call, so a % in the device name is not taken for a
        // placeholder.
        notes.append(QStringLiteral("--port %1=%2 is not used: %3").arg(QString::number(number), device, why));
    }
    return notes;
}

} // namespace

std::optional<QByteArray> read_password_file(const QString& path, QString& error)
{
    QFile file(path);
    const QFileInfo info(path);
    // Tested before opening, since opening a named pipe would wait for a writer. A path that does
    // not exist passes here and fails in open(), which supplies the system's reason.
    if (info.exists() && !info.isFile()) {
        error = QStringLiteral("cannot read the password file %1: not a file").arg(path);
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // Checked before readAll(), so that a huge file is not loaded first. Exactly 65536 bytes still
    // pass.
    if (file.size() > largest_password_file) {
        error = QStringLiteral("cannot read the password file %1: it is larger than a password").arg(path);
        return std::nullopt;
    }
    QByteArray text = file.readAll();
    // From "abc\r\nxyz" the cut at index 4 leaves "abc\r", and dropping the carriage return leaves
    // "abc". Spaces are kept, and an empty file gives an empty password, not a missing one.
    const qsizetype end = text.indexOf('\n');
    if (end >= 0)
        text.truncate(end);
    if (text.endsWith('\r'))
        text.chop(1);
    return text;
}

logger_startup_result prepare_logger(const logger_options& options, const QString& data_folder)
{
    // Taken out at once, whether it is used or not: nobody else reads it.
    const std::optional<QByteArray> environment_password = take_environment_secret("ZARVIK_MQTT_PASSWORD");
    if (options.metrics && !http_server_in_this_build())
        return failed(QStringLiteral("--metrics: the metrics page is not in this build"));
    if (options.http && !http_server_in_this_build())
        return failed(QStringLiteral("--http: the HTTP server is not in this build"));
    logger_startup startup;
    const bool own_file = !options.settings_file.isEmpty();
    // A relative --settings path is resolved against the current folder: conf/meters.txt started
    // in /srv makes /srv/conf the default log folder.
    startup.settings_path = own_file ? options.settings_file : settings_file_in(data_folder);
    // An empty log folder in the file means the folder that holds it.
    const QString default_log_dir = own_file ? QFileInfo(startup.settings_path).absolutePath() : data_folder;

    const QFileInfo settings_info(startup.settings_path);
    if (!settings_info.exists())
        return failed(QStringLiteral("no meter list: %1 does not exist").arg(startup.settings_path));
    settings_values file_settings;
    settings_collector target(file_settings, default_log_dir);
    const settings_read_result read = read_settings(startup.settings_path, target);
    // A reader that stopped midway is not refused here: the meters read before that point are
    // used, and the note says so.
    if (read.result == settings_read_result::outcome::unreadable || read.result == settings_read_result::outcome::missing)
        return failed(QStringLiteral("cannot read the meter list %1%2")
                          .arg(startup.settings_path, read.what.isEmpty() ? QString() : QStringLiteral(": ") + read.what));
    // Kept in a variable because it serves twice: as a note, and in brackets behind the error if
    // no configuration can be built.
    const QString stopped = reading_note(read, startup.settings_path);
    startup.notes.append(skipped_record_notes(read, startup.settings_path));
    if (!stopped.isEmpty())
        startup.notes.append(stopped);
    for (const QString& clash : target.notes())
        startup.notes.append(QStringLiteral("%1: %2").arg(startup.settings_path, clash));

    logger_config_result built = build_logger_config(options, file_settings);
    if (!built.config) // a list cut short by the reader is the likelier story
        return failed(stopped.isEmpty() ? built.error : built.error + QStringLiteral(" (") + stopped + u')');
    startup.config = std::move(*built.config);
    startup.notes.append(startup.config.skipped);
    // Needs startup.config filled in already, as it looks at the meters and the port number there.
    startup.notes.append(unused_port_devices(options, startup.config));

    const QFileInfo log_dir(startup.config.log_directory);
    if (!log_dir.isDir())
        return failed(QStringLiteral("the log folder %1 does not exist%2")
                          .arg(startup.config.log_directory,
                               options.log_dir.isEmpty() ? QStringLiteral(" (give another with --log-dir)") : QString()));

    if (options.mqtt) {
        mqtt_settings mqtt;
        mqtt.host = options.mqtt_host;
        mqtt.port = options.mqtt_port;
        mqtt.prefix = options.mqtt_prefix;
        mqtt.user = options.mqtt_user;
        // Only the file option is refused without a user. A password from the environment or a
        // credential is then not used, because the search below runs only for a user.
        if (!options.mqtt_password_file.isEmpty() && options.mqtt_user.isEmpty())
            return failed(QStringLiteral("--mqtt-password-file needs --mqtt-user"));
        if (!mqtt.user.isEmpty()) {
            QString error;
            // No password and no error is accepted: the user then goes on without one, unlike the
            // HTTP login below.
            mqtt.password = find_password(options.mqtt_password_file, environment_password, credential_name, error);
            if (!error.isEmpty())
                return failed(error);
        }
        if (!options.mqtt_cafile.isEmpty()) {
            // Refused now rather than on every connection attempt of a service.
            const QString problem = ca_file_problem(options.mqtt_cafile);
            if (!problem.isEmpty())
                return failed(QStringLiteral("cannot use the CA file %1: %2").arg(options.mqtt_cafile, problem));
            mqtt.cafile = options.mqtt_cafile;
        }
        mqtt.queue_folder = !options.mqtt_queue_dir.isEmpty()
            ? options.mqtt_queue_dir
            : QDir(logger_state_folder()).filePath(QStringLiteral("mqtt-queue"));
        mqtt.queue_max_bytes = options.mqtt_queue_max_bytes;
        // Unique per running logger: two clients with one id would push each other off the broker.
        mqtt.client_id = QStringLiteral("zarvik-logger-%1-%2").arg(QSysInfo::machineHostName()).arg(QCoreApplication::applicationPid());
        startup.mqtt = mqtt;
    }

    if (!options.http_user.isEmpty()) {
        QString error;
        // The environment password belongs to MQTT, so nothing is passed in its place and only the
        // file and the credential are searched.
        const std::optional<QByteArray> password =
            find_password(options.http_password_file, std::nullopt, http_credential_name, error);
        if (!error.isEmpty())
            return failed(error);
        // An empty password is refused as well; a file that holds just a line end would give one.
        if (!password || password->isEmpty())
            return failed(QStringLiteral("--http-user needs a password: --http-password-file, or the systemd "
                                         "credential http-password"));
        startup.http_access = http_login{options.http_user, *password};
    }

    logger_startup_result result;
    result.startup = std::move(startup);
    return result;
}
