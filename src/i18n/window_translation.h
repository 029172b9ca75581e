#pragma once

#include "i18n/translation_catalogue.h"

class QWidget;

// Menu separators carry their caption ("-") in this property rather than in
// their text, which a menu would draw beside the line.
inline constexpr char separator_caption_property[] = "caption";

// Translates the captions of a window: first its controls in the order they
// were created (depth first, each container before what it holds), then the
// entries of its menu bar in menu order, submenus where they hang. Frames,
// buttons, option buttons, check boxes, labels and menu entries (separators
// included, caption "-") are translated; nothing else, not the window title,
// and no other window that the window owns (the about box).
void TransForm(QWidget* window, translation_catalogue& catalogue, const trans_environment& environment);
