// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_system_check.h"

#include <QByteArray>
#include <QtGlobal>

namespace {

// Marked maybe_unused because only the Unix branch below calls it. The value may follow as the
// next argument or after an equals sign; either way only the option's presence counts.
[[maybe_unused]] bool names_a_platform(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-platform" || arg == "--platform" || arg.startsWith("-platform=") || arg.startsWith("--platform="))
            return true;
    }
    return false;
}

} // namespace

QString missing_window_system_text(int argc, char* argv[])
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // X11 and Wayland find their server by these; anything else is named by QT_QPA_PLATFORM.
    if (names_a_platform(argc, argv) || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        || !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    // Reached only when no platform option is given and all three variables are unset or empty, as
    // in a plain remote shell. An empty DISPLAY counts as none.
    return QStringLiteral(
        "zarvik-reader needs a desktop session to show its window, and there is none here (neither DISPLAY nor "
        "WAYLAND_DISPLAY is set). Start it from a desktop session, or name a platform with QT_QPA_PLATFORM (for "
        "example QT_QPA_PLATFORM=offscreen, which shows nothing). For logging without a window there is "
        "zarvik-logger.");
#else
    // Here the window system is not found through such variables, so there is nothing to test.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return {};
#endif
}
