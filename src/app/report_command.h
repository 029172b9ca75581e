// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// zarvik-reader --report OUT.pdf|OUT.csv [--nominal-voltage V]
// [--nominal-frequency HZ] LOG.csv…: the report made without a window.
#include <QStringList>

#include <optional>

class QCommandLineParser;

// The report's options, for the program's parser (and its --help).
void add_report_options(QCommandLineParser& parser);

// When the arguments ask for a report (or give its options without it):
// runs on the offscreen platform, made here before any application object,
// and gives the exit status, 0 or 1 with a message on the error output.
// Nothing when the program goes on as usual.
std::optional<int> run_report_command(int argc, char* argv[]);
