// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The status bar's texts: what the link to the selected meter is doing, and
// what a scan or a discovery found. No widgets.
#include "base/text_translation.h"
#include "comm/link_status.h"

#include <QLocale>
#include <QString>
#include <QStringList>

// "/dev/ttyUSB0 · polling · last reply 2 s ago · 118 answered, 3 unanswered",
// "/dev/ttyUSB0 · scanning address 12 of 93 · 2 answered"; a port that would
// not open instead names the device and the reason, short enough for the bar.
// Every text here goes through `translate` when one is given.
QString link_status_text(const link_status& status, double now, const QLocale& locale = QLocale(),
                         const text_translation& translate = {});

// Why the serial port would not open, in full, with what to do where the
// user can do something: "Cannot open /dev/ttyUSB0: Permission denied. On
// Linux, add yourself to the dialout group ..." (the status bar's tooltip, a
// line of the traffic view, the logger's journal); empty without a failure.
QString port_failure_text(const link_status& status, const text_translation& translate = {});

// Whether the text changes as time passes (it shows the age of a reply).
bool link_status_text_ages(const link_status& status);

// "Scan finished: 3 meters answered, 1 new"
QString scan_finished_text(int answered, int added, const QLocale& locale = QLocale(),
                           const text_translation& translate = {});
// "LAN discovery: 2 replies, 0 new"
QString lan_discovery_text(int replies, int added, const QLocale& locale = QLocale(),
                           const text_translation& translate = {});

// Every text above as a translation file lists it.
QStringList link_status_texts();
