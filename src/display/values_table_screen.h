// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/value_cell.h"
#include "base/value_text.h"

#include <QGroupBox>
#include <QLabel>

#include <array>

// The grid behind the value cells: a header row and eleven rows, the titles
// column dark grey, the value columns light grey, white lines between. It
// paints every pixel of itself, so that nothing beneath repaints with it.
class values_table_grid final : public QWidget {
    Q_OBJECT
public:
    explicit values_table_grid(QWidget* parent);

    static constexpr int header_height = 35;
    static constexpr int row_height = 44;
    static constexpr int title_width = 154;
    static constexpr int value_width = 100;
    static constexpr int rows = 11;

    // Cell rectangle in the grid's pixels: row 0..10, column 0 titles, 1..4 L1..Total.
    static QRect cell(int row, int column);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The table screen: 40 live value cells over the grid.
class values_table_screen final : public QGroupBox {
    Q_OBJECT
public:
    explicit values_table_screen(QWidget* parent);

    // Row titles; indices 2 and 3 do not exist.
    std::array<QLabel*, 13> lblTitle{};
    std::array<value_cell*, 40> lblData{};
    values_table_grid* Picture_table = nullptr;

    void reset_cells();
    // The text of one value cell, by quantity index; other indices are ignored.
    void show_value(int index, const QString& text);
    // Marks with property the texts this screen fills in while it runs: they
    // are no captions.
    void mark_runtime_texts(const char* property);
};

