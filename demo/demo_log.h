// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A CSV log of a simulated meter as the window writes it, for pictures of
// the History window and for measuring it on a month of lines.
#include <QDateTime>
#include <QString>

#include <utility>
#include <vector>

struct simulated_log {
    quint64 seed = 42;
    bool low_load = false;
    QDateTime start;
    qint64 lines = 0;
    int interval_seconds = 5;
    // Lines [first, end) not written, as while logging was off.
    std::vector<std::pair<qint64, qint64>> left_out;
};

// False when the file cannot be written whole.
bool write_simulated_log(const QString& path, const simulated_log& log);
