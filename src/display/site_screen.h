// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/site_rows.h"

#include <QGroupBox>

#include <vector>

class QLabel;
class QTableWidget;

// The whole site at a glance: a row per meter of the list. Double-clicking a
// row chooses that meter.
class site_screen final : public QGroupBox {
    Q_OBJECT
public:
    explicit site_screen(QWidget* parent);

    QTableWidget* Table_site = nullptr;

    // The rows at `now`; a row is written only where its text changed.
    void show_meters(const std::vector<site_meter>& meters, double now);
    // The column captions once more, after a translation changed them (the
    // words of the rows change with the next show_meters).
    void refresh_captions();

signals:
    // The row (its place in the list shown) was double-clicked.
    void meter_chosen(int row);

private:
    site_words words() const;

    // The column captions and the words of the rows live in labels that never
    // show, so that the window's translation reaches them like every other
    // caption.
    std::vector<QLabel*> column_captions_;
    QLabel* word_serial_ = nullptr;
    QLabel* word_lan_ = nullptr;
};
