// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

// One value cell of the table. It fills its own background, so that a new
// value repaints the cell alone and not the grid and frame beneath it. To
// assistive technology it is named for what it shows ("Voltage L1 (Volt)")
// and offers the value as its text: a bare number read out means nothing.
class value_cell final : public QLabel {
    Q_OBJECT
public:
    value_cell(const QString& accessible_name, QWidget* parent);

    // Sets the value text and tells assistive technology that it changed
    // (the label itself only tells a change of its name).
    void show_text(const QString& text);
};
