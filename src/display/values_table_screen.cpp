// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/values_table_screen.h"

#include "base/twips.h"

#include <QLocale>
#include <QPainter>

#include <cmath>

namespace {

// Builds the measurement table: a grid widget paints the bands, lines and headings, and labels
// laid over it hold the row captions and the live values. The row list drives construction, giving
// each row its caption, colour and quantity indices, and the labels are stored under those
// indices. Later updates reach a cell by index alone, so screen order and data order meet only in
// that list. Painting and label placement share one cell-rectangle function, which keeps them
// aligned.
struct table_row {
    // An index into lblTitle, not the row's position: the current row is third on screen but holds
    // title 4.
    int title_index;
    const char* caption;
    std::array<int, 4> cells; // -1: no cell in that column
    // Written without alpha bits, which is harmless because QColor built from a QRgb ignores them
    // and is opaque.
    QRgb colour;
    // What each cell of the row is called for assistive technology, whole,
    // as a translation file gives it.
    std::array<const char*, 4> names;
};

// Captions keep their runs of blanks: they wrap inside the narrow title cells.
const std::array<table_row, 11> table_rows{{
    {0, "Voltage (Volt)", {0, 1, 2, -1}, 0xFF0000, {"Voltage L1 (Volt)", "Voltage L2 (Volt)", "Voltage L3 (Volt)", ""}},
    {1, "V12,V23,V13", {3, 4, 5, -1}, 0xFF0000, {"Voltage V12 (Volt)", "Voltage V23 (Volt)", "Voltage V13 (Volt)", ""}},
    {4, "Current (Amp)", {6, 7, 8, -1}, 0x0000FF, {"Current L1 (Amp)", "Current L2 (Amp)", "Current L3 (Amp)", ""}},
    {5, "Active     Power (KW)", {9, 10, 11, 12}, 0x004000,
     {"Active Power L1 (KW)", "Active Power L2 (KW)", "Active Power L3 (KW)", "Active Power Total (KW)"}},
    {6, "Reactive Power (KVAR)", {13, 14, 15, 16}, 0x004000,
     {"Reactive Power L1 (KVAR)", "Reactive Power L2 (KVAR)", "Reactive Power L3 (KVAR)", "Reactive Power Total (KVAR)"}},
    {7, "Apparent Power (KVA)", {17, 18, 19, 20}, 0x004000,
     {"Apparent Power L1 (KVA)", "Apparent Power L2 (KVA)", "Apparent Power L3 (KVA)", "Apparent Power Total (KVA)"}},
    {8, "Power Factor", {21, 22, 23, 24}, 0x800000,
     {"Power Factor L1", "Power Factor L2", "Power Factor L3", "Power Factor Total"}},
    {9, "Frequency  (Hz)", {25, 26, 27, -1}, 0x800080, {"Frequency L1 (Hz)", "Frequency L2 (Hz)", "Frequency L3 (Hz)", ""}},
    {10, "Real      Energy (KWh)", {28, 29, 30, 31}, 0xFFFF00,
     {"Real Energy L1 (KWh)", "Real Energy L2 (KWh)", "Real Energy L3 (KWh)", "Real Energy Total (KWh)"}},
    {11, "Reactive  Energy (KVARh)", {32, 33, 34, 35}, 0xFFFF00,
     {"Reactive Energy L1 (KVARh)", "Reactive Energy L2 (KVARh)", "Reactive Energy L3 (KVARh)",
      "Reactive Energy Total (KVARh)"}},
    {12, "Apparent Energy (KVAh)", {36, 37, 38, 39}, 0xFFFF00,
     {"Apparent Energy L1 (KVAh)", "Apparent Energy L2 (KVAh)", "Apparent Energy L3 (KVAh)",
      "Apparent Energy Total (KVAh)"}},
}};

// Both greys serve the grid's painting and the labels' backgrounds; if the two differed, each
// label would show as a patch on the grid.
const QColor dark_grey(0x40, 0x40, 0x40);
const QColor light_grey(0xC0, 0xC0, 0xC0);

QFont table_font()
{
    QFont font;
    // Tried in order; the style hint below guides Qt's choice when none of these families is
    // installed.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    font.setBold(true);
    return font;
}

// A label fills its own background with the grid's colour beneath it: it
// looks as if it lay on the grid, and repaints without it. A palette, not a
// style sheet: 52 style sheets cost the start ~4 ms.
void set_colours(QLabel* label, const QColor& text, const QColor& background)
{
    // Working on a copy of the label's own palette keeps the roles that are not set here.
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, text);
    colours.setColor(QPalette::Window, background);
    label->setPalette(colours);
    label->setAutoFillBackground(true);
}

} // namespace

values_table_grid::values_table_grid(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Picture_table"));
    // Qt no longer clears the widget before painting, so paintEvent() must cover every pixel or
    // leftovers would show.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Comes to 154 + 4 * 100 = 554 by 35 + 11 * 44 = 519 pixels.
    setFixedSize(title_width + 4 * value_width, header_height + rows * row_height);
}

QRect values_table_grid::cell(int row, int column)
{
    // Column 0 has its own width, so value columns count from its right edge: cell(2, 3) starts at
    // x = 154 + 2 * 100 = 354 and y = 35 + 2 * 44 = 123.
    const int left = column == 0 ? 0 : title_width + (column - 1) * value_width;
    const int width = column == 0 ? title_width : value_width;
    return QRect(left, header_height + row * row_height, width, row_height);
}

void values_table_grid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The order matters: light grey covers everything first, then the header and title bands go
    // over it.
    painter.fillRect(rect(), light_grey);
    painter.fillRect(QRect(0, 0, width(), header_height), dark_grey);
    painter.fillRect(QRect(0, 0, title_width, height()), dark_grey);

    // Two pixels wide, the lines lie around the cell borders; the labels are inset by at least two
    // pixels so that they do not cover them.
    painter.setPen(QPen(Qt::white, 2));
    // One line more than there are rows: the first closes the header at y = 35, the last falls on
    // the bottom edge at 519.
    for (int row = 0; row <= rows; ++row) {
        const int y = header_height + row * row_height;
        painter.drawLine(0, y, width(), y);
    }
    for (int column = 0; column <= 4; ++column) {
        const int x = column == 0 ? title_width : title_width + column * value_width;
        painter.drawLine(x, 0, x, height());
    }

    // The headings belong to the picture and are not translated.
    painter.setFont(table_font());
    painter.setPen(Qt::white);
    const char* headings[] = {"Measurement", "L1", "L2", "L3", "Total"};
    for (int column = 0; column < 5; ++column) {
        // Row 0 supplies the column's left edge and width; the rectangle is then moved up into the
        // header and cut from 44 to 35 pixels high.
        QRect r = cell(0, column);
        r.moveTop(0);
        r.setHeight(header_height);
        painter.drawText(r, Qt::AlignCenter, QString::fromLatin1(headings[column]));
    }
}

values_table_screen::values_table_screen(QWidget* parent)
    : QGroupBox(QStringLiteral("Table"), parent)
{
    setObjectName(QStringLiteral("Frame_table"));
    // The grid must exist before the loop, since it is the parent of every label and Qt deletes
    // them along with it.
    Picture_table = new values_table_grid(this);
    Picture_table->move(twips_to_pixels(120), twips_to_pixels(270));

    const QFont font = table_font();
    for (std::size_t r = 0; r < table_rows.size(); ++r) {
        const auto& row = table_rows[r];
        auto* title = new QLabel(QString::fromLatin1(row.caption), Picture_table);
        title->setObjectName(QStringLiteral("lblTitle(%1)").arg(row.title_index));
        title->setFont(font);
        title->setWordWrap(true);
        title->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        set_colours(title, Qt::white, dark_grey);
        title->setGeometry(values_table_grid::cell(static_cast<int>(r), 0).adjusted(6, 2, -4, -2));
        // Slots 2 and 3 are named by no row and stay null, so code walking lblTitle has to check
        // for that.
        lblTitle[static_cast<std::size_t>(row.title_index)] = title;

        for (int column = 0; column < 4; ++column) {
            // The rows together name each index from 0 to 39 exactly once. That leaves no null
            // entry in lblData, which the methods below rely on when they use its pointers
            // unchecked.
            const int index = row.cells[static_cast<std::size_t>(column)];
            if (index < 0)
                continue;
            auto* cell_label = new value_cell(QString::fromLatin1(row.names[static_cast<std::size_t>(column)]), Picture_table);
            cell_label->setObjectName(QStringLiteral("lblData(%1)").arg(index));
            cell_label->setFont(font);
            cell_label->setAlignment(Qt::AlignCenter);
            set_colours(cell_label, QColor(row.colour), light_grey);
            // Shifted by one because grid column 0 holds the titles, while the row's cells start
            // at L1.
            cell_label->setGeometry(values_table_grid::cell(static_cast<int>(r), column + 1).adjusted(2, 2, -2, -2));
            lblData[static_cast<std::size_t>(index)] = cell_label;
        }
    }
}

void values_table_screen::reset_cells()
{
    // Cells already showing the placeholder are passed over inside show_text().
    for (auto* cell : lblData)
        cell->show_text(QString::fromLatin1(no_value_text));
}

void values_table_screen::show_value(int index, const QString& text)
{
    // The sign is tested before the cast, as a negative index would turn into a huge unsigned one.
    if (index >= 0 && index < static_cast<int>(lblData.size()))
        lblData[static_cast<std::size_t>(index)]->show_text(text);
}

void values_table_screen::mark_runtime_texts(const char* property)
{
    // Only value cells get the property; the row titles stay unmarked, being real captions.
    for (QLabel* cell : lblData)
        cell->setProperty(property, true);
}
