// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The report as a PDF: per log, its figures in words and tables, then the
// phase voltages with the ±10 % band and the total active power with the
// 15-minute demand, drawn as the History window draws them; A4, at most
// four pages a log.
#include "logs/log_decimation.h"
#include "logs/report_figures.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <vector>

struct report_log {
    QString file;                    // shown and in the table: the file's name
    const log_data* data = nullptr;  // the lines of the range reported
};

struct report_setup {
    report_nominal nominal;
    caption_translation translate;   // the identity when empty
    QLocale locale;                  // numbers and dates; right to left where it reads so
    QString version;                 // the program's, for the metadata
};

inline constexpr int report_pages_per_log = 4;

// The time each row of graphs shows: a day a row for up to a week, a week a
// row beyond; more weeks a row when the rows would not fit in `max_rows`.
std::vector<time_range> report_graph_rows(double first, double last, std::size_t max_rows);

// Whether this build's Qt writes PDF (a Qt configured without it does not).
bool report_pdf_available();

// The PDF, or empty when Qt could not make one.
QByteArray report_pdf(const std::vector<report_log>& logs, const report_setup& setup);
