// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Platform path rules in one place: the program joins with its own separator
// and takes a path as absolute by the platform's own test.
QString join_path(const QString& folder, const QString& name);
bool is_absolute_path(const QString& path);
