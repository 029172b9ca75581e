// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/site_rows.h"

#include <QGroupBox>

#include <vector>

class QLabel;
class QTableWidget;

// The whole site at a glance: a row per meter of the list. Double-clicking a
// row, or Enter on it, chooses that meter.
class site_screen final : public QGroupBox {
    Q_OBJECT
public:
    explicit site_screen(QWidget* parent);

    QTableWidget* Table_site = nullptr;

    // The rows at `now`, the row of the meter selected in the list marked (-1:
    // none); a row is written only where its text changed.
    void show_meters(const std::vector<site_meter>& meters, int selected_row, double now);
    // The column captions once more, after a translation changed them (the
    // words of the rows change with the next show_meters).
    void refresh_captions();

signals:
    // The row (its place in the list shown) was double-clicked or entered.
    void meter_chosen(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    site_words words() const;
    // Every column as wide as its values and the longest word of its caption
    // (captions wrap), the meter's the rest of the width: all columns show
    // at the window's size as it opens.
    void fit_columns();

    // The column captions and the words of the rows live in labels that never
    // show, so that the window's translation reaches them like every other
    // caption.
    std::vector<QLabel*> column_captions_;
    QLabel* word_serial_ = nullptr;
    QLabel* word_lan_ = nullptr;
    QLabel* word_last_reply_ = nullptr;
    QLabel* word_selected_ = nullptr;
    int selected_row_ = -1;
    QStringList row_names_;
    // The length of each row's meter text when its height was last fitted.
    std::vector<qsizetype> meter_lengths_;
    bool fitting_ = false;
};
