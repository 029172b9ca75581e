// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Messages of the window's own (not those of the meters' program, which keep
// their words): shown through the translation, listed in its template.
#include <QStringList>

namespace own_message {
inline constexpr char traffic_not_saved[] = "The traffic could not be saved to %1: %2";
inline constexpr char help_window_title[] = "Zarvik Reader help";
} // namespace own_message

inline QStringList own_message_texts()
{
    namespace m = own_message;
    QStringList texts;
    for (const char* text : {m::traffic_not_saved, m::help_window_title})
        texts << QString::fromUtf8(text);
    return texts;
}
