// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The status bar's texts: what the link to the selected meter is doing, and
// what a scan or a discovery found. No widgets.
#include "comm/link_status.h"

#include <QLocale>
#include <QString>

// "/dev/ttyUSB0 · polling · last reply 2 s ago · 118 answered, 3 unanswered",
// "/dev/ttyUSB0 · scanning address 12 of 93 · 2 answered"; a port that would
// not open instead names the device and the reason, short enough for the bar.
QString link_status_text(const link_status& status, double now, const QLocale& locale = QLocale());

// Why the serial port would not open, in full, with what to do where the
// user can do something: "Cannot open /dev/ttyUSB0: Permission denied. On
// Linux, add yourself to the dialout group ..." (the status bar's tooltip, a
// line of the traffic view, the logger's journal); empty without a failure.
QString port_failure_text(const link_status& status);

// Whether the text changes as time passes (it shows the age of a reply).
bool link_status_text_ages(const link_status& status);

// "Scan finished: 3 meters answered, 1 new"
QString scan_finished_text(int answered, int added, const QLocale& locale = QLocale());
// "LAN discovery: 2 replies, 0 new"
QString lan_discovery_text(int replies, int added, const QLocale& locale = QLocale());
