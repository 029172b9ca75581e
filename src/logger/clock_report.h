// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a check of a meter's clock found, as the logger tells it: a line of
// clocks.csv, JSON on PREFIX/meters/<meter>/clock and a journal line.
#include "comm/meter_clock_check.h"
#include "logs/csv_log.h"

#include <QByteArray>
#include <QString>

struct clock_report {
    QString meter; // description
    QString address;
    QString model;
    double tolerance_seconds = 0;
    clock_check_outcome outcome;
};

// The result as the file and the JSON name it: "within tolerance" and
// "within_tolerance", "set", "set not taken", "no answer", "no answer after
// the set".
QString clock_result_text(clock_check_result result);
QString clock_result_key(clock_check_result result);

// "date, time, meter, address, meter clock, drift (s), set, meter clock
// after, drift after (s), result"
QString clocks_csv_header();
// When the clock was read (the PC's time, as the value logs write it), the
// clock as read and after a setting (dd/mm/yyyy hh:mm:ss), each drift with a
// sign and a tenth of a second (the meter's clock minus the PC's), "yes" or
// "no" for a setting, empty fields where there is nothing to tell. A
// description with a comma or a quote is quoted.
QString clocks_csv_line(const clock_report& report, const csv_separators& separators);

// {"time":"2026-12-20T02:00:03+01:00","meter":...,"address":...,"model":...,
//  "result":"set","tolerance_s":2,"meter_clock":"2026-12-20T02:00:34",
//  "drift_s":31.25,"set":true,"meter_clock_after":...,"drift_after_s":0.25}:
// the meter's clocks in local time without an offset (as the meter keeps
// them), null where there is nothing to tell.
QByteArray clock_json(const clock_report& report);

struct clock_journal_line {
    QString text;
    bool warning = false; // the setting did not take, or went unanswered
};
clock_journal_line clock_journal(const clock_report& report);
