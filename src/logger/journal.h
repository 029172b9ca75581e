// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// How much an event matters, as syslog and the journal number it.
enum class log_priority { error = 3, warning = 4, info = 6 };

// One line per event on stderr, which journald keeps when the logger runs as
// a service. A line goes out in one write, so lines from the MQTT thread and
// the main thread never interleave. Nothing secret is ever passed here.
void log_event(log_priority priority, const QString& text);
inline void log_event(const QString& text)
{
    log_event(log_priority::info, text);
}

// Qt's own warnings and errors go the same way, with their priority, so that
// the journal's priority filter finds them too. Once, at the start; gives
// the handler it replaced.
QtMessageHandler log_qt_messages();

// The line as written: with the journal's "<N>" priority prefix when stderr
// is the journal, plain on a terminal or in a file.
QByteArray event_line(log_priority priority, const QString& text, bool to_journal);
