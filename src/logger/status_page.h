// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logger/metrics_text.h"

#include <QByteArray>

// The page of every meter (/) and the page of one (/meter/<name>): whole
// HTML documents with their style and script inside, the values as they were
// when served; the script then updates them from the API every interval.
QByteArray status_page_html(const logger_figures& figures);
QByteArray meter_page_html(const logger_figures& figures, std::size_t meter);

// The path of a meter's page and of its API: its topic level, percent-encoded.
QByteArray meter_page_path(const meter_metrics& meter);
QByteArray meter_api_path(const meter_metrics& meter);
