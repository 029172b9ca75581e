// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <optional>

// Takes a secret out of the environment: returns its value, overwrites the
// text in place and removes the variable. unsetenv() alone only drops the
// pointer: the text stays in the environment block the process started
// with, which /proc/PID/environ shows to the same user (and root) for the
// whole run. Call it before any other thread runs.
std::optional<QByteArray> take_environment_secret(const char* name);
