// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A report written to a file: a PDF for a name ending in .pdf, the table of
// figures for one ending in .csv; whole or not at all.
#include "history/report_document.h"

#include <QString>

#include <vector>

// Whether a name ends in .pdf or .csv (in any case).
bool is_report_name(const QString& path);

// Empty when written; else why not, in the system's words.
QString write_report_file(const QString& path, const std::vector<report_log>& logs, const report_setup& setup);
