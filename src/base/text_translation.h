// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

// Shows one of the program's own texts in the user's language: the window
// passes its translation catalogue's lookup. A text made of parts is looked
// up whole, with %1, %2 … in the places of the parts, and filled in after.
using text_translation = std::function<QString(const QString&)>;

inline QString translated(const text_translation& translate, const char* text)
{
    const QString english = QString::fromUtf8(text);
    return translate ? translate(english) : english;
}
