// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The History window's drawing surface: draws the plot of the series for the
// view, and turns the mouse and the keys into view changes. Wheel: zoom the
// time around the pointer. Drag a box with the left button: zoom into it
// (time and values). Drag with the middle or right button, or the left with
// Shift: pan. Double click or Escape: everything again.
// A cursor for the keyboard: Left and Right move it to the previous or next
// time at which a log shown has a line, Page Up and Page Down by a screen,
// Home and End to the ends; the view follows it. Shift with Left or Right
// pans, + and - zoom about the cursor.
#include "history/history_plot.h"

#include <QWidget>

#include <limits>

class history_graph final : public QWidget {
    Q_OBJECT
public:
    explicit history_graph(QWidget* parent);

    // The series shown and the whole time they cover.
    void set_series(std::vector<history_series> series, const time_range& all);
    // More series beside those shown (a log added), and the whole time now.
    void add_series(std::vector<history_series> more, const time_range& all);
    const std::vector<history_series>& series() const { return series_; }
    const history_view& view() const { return view_; }
    const time_range& all() const { return all_; }
    void set_view(history_view view);
    void show_all();
    void zoom(double factor, double anchor);
    void pan(double shift);
    // The time of the cursor (keys or pointer), NaN when there is none.
    double cursor() const { return cursor_time_; }
    // Puts the cursor at t, the view moved to show it.
    void move_cursor_to(double t);
    // The drawing as it stands (built for the current size).
    const history_plot& plot() const { return plot_; }
    // The plot drawn on a white picture of the surface's size.
    QImage picture() const;

signals:
    void view_changed();
    // Drawn anew: other series, another view or size.
    void drawing_changed();
    // The read-out's time: where the pointer is over the plot, or the
    // keyboard's cursor (NaN when the pointer left and no key moved it).
    void pointer_at(double t);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void rebuild();
    void zoom_into_box(QRectF box);
    // The cursor to the next (+1) or previous (-1) time a shown log has a line.
    void step_cursor(int direction);
    double cursor_or_middle() const;

    std::vector<history_series> series_;
    time_range all_;
    history_view view_;
    history_plot plot_;
    enum class dragging { none, box, pan } drag_ = dragging::none;
    QPointF drag_start_;
    QPointF drag_now_;
    time_range drag_view_;
    double cursor_time_ = std::numeric_limits<double>::quiet_NaN();
    // The keys moved the cursor last: it stays when the pointer leaves.
    bool cursor_from_keys_ = false;
    QPointF pointer_;
};
