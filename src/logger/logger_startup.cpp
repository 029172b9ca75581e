#include "logger/logger_startup.h"

#include "base/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QSysInfo>

namespace {

constexpr qint64 largest_password_file = 64 * 1024;
const QString credential_name = QStringLiteral("mqtt-password");

logger_startup_result failed(const QString& error)
{
    logger_startup_result result;
    result.error = error;
    return result;
}

QString reading_note(const settings_read_result& read, const QString& path)
{
    if (read.result != settings_read_result::outcome::stopped)
        return {};
    return QStringLiteral("%1: reading stopped at line %2 (%3); using what was read before it")
        .arg(path)
        .arg(read.stopped_at_line)
        .arg(read.what);
}

// The password: from --mqtt-password-file, else the environment, else the
// service's credential. Nothing at all when none of them has one.
std::optional<QByteArray> find_password(const logger_options& options, QString& error)
{
    if (!options.mqtt_password_file.isEmpty())
        return read_password_file(options.mqtt_password_file, error);
    if (qEnvironmentVariableIsSet("ZARVIK_MQTT_PASSWORD"))
        return qgetenv("ZARVIK_MQTT_PASSWORD");
    const QString credentials = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
    if (!credentials.isEmpty()) {
        const QString path = QDir(credentials).filePath(credential_name);
        if (QFileInfo::exists(path))
            return read_password_file(path, error);
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> read_password_file(const QString& path, QString& error)
{
    QFile file(path);
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        error = QStringLiteral("cannot read the password file %1: not a file").arg(path);
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    if (file.size() > largest_password_file) {
        error = QStringLiteral("cannot read the password file %1: it is larger than a password").arg(path);
        return std::nullopt;
    }
    QByteArray text = file.readAll();
    const qsizetype end = text.indexOf('\n');
    if (end >= 0)
        text.truncate(end);
    if (text.endsWith('\r'))
        text.chop(1);
    return text;
}

logger_startup_result prepare_logger(const logger_options& options, const QString& data_folder)
{
    logger_startup startup;
    const bool own_file = !options.settings_file.isEmpty();
    startup.settings_path = own_file ? options.settings_file : join_path(data_folder, QStringLiteral("meters.txt"));
    // An empty log folder in the file means the folder that holds it.
    const QString default_log_dir = own_file ? QFileInfo(startup.settings_path).absolutePath() : data_folder;

    const QFileInfo settings_info(startup.settings_path);
    if (!settings_info.exists())
        return failed(QStringLiteral("no meter list: %1 does not exist").arg(startup.settings_path));
    logger_file_settings file_settings;
    logger_settings_target target(file_settings, default_log_dir);
    const settings_read_result read = read_settings(startup.settings_path, target);
    if (read.result == settings_read_result::outcome::unreadable || read.result == settings_read_result::outcome::missing)
        return failed(QStringLiteral("cannot read the meter list %1%2")
                          .arg(startup.settings_path, read.what.isEmpty() ? QString() : QStringLiteral(": ") + read.what));
    const QString stopped = reading_note(read, startup.settings_path);
    if (!stopped.isEmpty())
        startup.notes.append(stopped);
    for (const QString& clash : std::as_const(file_settings.notes))
        startup.notes.append(QStringLiteral("%1: %2").arg(startup.settings_path, clash));

    logger_config_result built = build_logger_config(options, file_settings);
    if (!built.config) // a list cut short by the reader is the likelier story
        return failed(stopped.isEmpty() ? built.error : built.error + QStringLiteral(" (") + stopped + u')');
    startup.config = std::move(*built.config);
    startup.notes.append(startup.config.skipped);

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
        if (!options.mqtt_password_file.isEmpty() && options.mqtt_user.isEmpty())
            return failed(QStringLiteral("--mqtt-password-file needs --mqtt-user"));
        if (!mqtt.user.isEmpty()) {
            QString error;
            mqtt.password = find_password(options, error);
            if (!error.isEmpty())
                return failed(error);
        }
        if (!options.mqtt_cafile.isEmpty()) {
#ifndef ZARVIK_MQTT_TLS
            return failed(QStringLiteral("--mqtt-cafile: TLS is not in this build"));
#endif
            QFile cafile(options.mqtt_cafile);
            if (!QFileInfo(options.mqtt_cafile).isFile() || !cafile.open(QIODevice::ReadOnly))
                return failed(QStringLiteral("cannot read the CA file %1%2")
                                  .arg(options.mqtt_cafile,
                                       cafile.errorString().isEmpty() ? QString() : QStringLiteral(": ") + cafile.errorString()));
            mqtt.cafile = options.mqtt_cafile;
        }
        // Unique per running logger: two clients with one id would push each other off the broker.
        mqtt.client_id = QStringLiteral("zarvik-logger-%1-%2").arg(QSysInfo::machineHostName()).arg(QCoreApplication::applicationPid());
        startup.mqtt = mqtt;
    }

    logger_startup_result result;
    result.startup = std::move(startup);
    return result;
}
