// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logger/logger_config.h"
#include "logger/logger_options.h"
#include "logger/http_routes.h"
#include "logger/mqtt_publisher.h"

#include <QString>
#include <QStringList>

#include <optional>

// Everything the logger needs before it runs, read from the options, the
// settings file and the files they name. Every failure here is bad input that
// no retry can help: a one-line error and exit status 2 (the service does not
// restart on it).
struct logger_startup {
    logger_config config;
    QString settings_path;
    std::optional<mqtt_settings> mqtt;
    std::optional<http_login> http_access; // set: the HTTP servers ask for this login
    QStringList notes; // worth a journal line each
};

struct logger_startup_result {
    std::optional<logger_startup> startup;
    QString error;
};

// data_folder: where the window keeps meters.txt (used without --settings).
// ZARVIK_MQTT_PASSWORD is taken out of the environment here (see
// take_environment_secret).
logger_startup_result prepare_logger(const logger_options& options, const QString& data_folder);

// The password in a file: its first line, without the line end. Nothing (and
// why in `error`) when the file cannot be read or is implausibly large.
std::optional<QByteArray> read_password_file(const QString& path, QString& error);

constexpr int exit_bad_input = 2;
