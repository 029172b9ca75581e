// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logger/ha_discovery.h"
#include "logger/message_publisher.h"

#include <QString>
#include <QStringList>

#include <vector>

// The config topics announced to Home Assistant, one a line, kept in the
// logger's state folder so that the next start knows which to take back.
// An unreadable or missing file is an empty list.
QStringList read_announced_topics(const QString& path);
bool save_announced_topics(const QString& path, const QStringList& topics, QString& error);

// Publishes (retained) the sensors of every meter, and an empty retained
// config on each topic an earlier run announced that the list no longer
// has, which removes that sensor from Home Assistant; then keeps the new
// list in `state_file`. One journal line says what was done.
void announce_to_home_assistant(message_publisher& publisher, const QString& discovery_prefix,
                                const QString& logger_status_topic, const std::vector<ha_meter>& meters,
                                const QString& state_file);

// The same for the meters' retained status topics: an empty retained
// status on each topic of `state_file` that `topics` no longer has, so that
// a meter taken off the list disappears instead of staying "offline" (or
// "online") for ever; then `topics` are kept in `state_file`. How many were
// taken back.
int take_back_removed_status_topics(message_publisher& publisher, const QStringList& topics, const QString& state_file);
