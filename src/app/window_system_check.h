// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Why the window cannot be shown here, said before Qt is asked for a window
// system (without one it aborts, status 134, with advice to reinstall); empty
// when there is one to try. A -platform option on the command line counts as
// QT_QPA_PLATFORM, as Qt takes it so.
QString missing_window_system_text(int argc, char* argv[]);
