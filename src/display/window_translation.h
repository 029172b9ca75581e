// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/text_translation.h"
#include "i18n/translation_catalogue.h"

#include <QStringList>

class QWidget;

// Menu separators carry their caption ("-") in this property rather than in
// their text, which a menu would draw beside the line.
inline constexpr char separator_caption_property[] = "caption";

// A control whose text the program fills in while it runs (a value cell, a
// meter's name): it is no caption of the program and stays out of a template.
inline constexpr char runtime_text_property[] = "runtime_text";

// Translates the captions of a window: first its controls in the order they
// were created (depth first, each container before what it holds), then the
// entries of its menu bar in menu order, submenus where they hang. Frames,
// buttons, option buttons, check boxes, labels and menu entries (separators
// included, caption "-") are translated; nothing else, not the window title,
// and no other window that the window owns (the about box).
void TransForm(QWidget* window, translation_catalogue& catalogue, const trans_environment& environment);

// A template of the window's own captions: each caption as the window was
// built (before any translation) once, in TransForm's order, with its
// translation from the catalogue (the caption itself when it has none).
// Controls marked with runtime_text_property are left out.
std::vector<trans_entry> caption_template(QWidget* window, const translation_catalogue& catalogue);

// What a screen reader says for the controls of a window and of the windows
// it owns (their accessible names and descriptions), through `translate`.
// Each keeps the text it was built with, so that another language starts
// from that one.
void translate_accessible_texts(QWidget* window, const text_translation& translate);
// Those texts as built, each once: what a translation template lists for them.
QStringList accessible_text_sources(QWidget* window);
