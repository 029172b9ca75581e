#pragma once

#include <QString>

// One line per event on stderr, which journald keeps when the logger runs as
// a service. A line goes out in one write, so lines from the MQTT thread and
// the main thread never interleave. Nothing secret is ever passed here.
void log_event(const QString& text);
