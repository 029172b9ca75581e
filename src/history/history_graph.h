// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The History window's drawing surface: draws the plot of the series for the
// view, and turns the mouse into view changes. Wheel: zoom the time around the
// pointer. Drag a box with the left button: zoom into it (time and values).
// Drag with the middle or right button, or the left with Shift: pan. Double
// click or Home: everything again. Left and right arrows pan, + and - zoom.
#include "history/history_plot.h"

#include <QWidget>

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
    // The drawing as it stands (built for the current size).
    const history_plot& plot() const { return plot_; }
    // The plot drawn on a white picture of the surface's size.
    QImage picture() const;

signals:
    void view_changed();
    // The pointer is over time t of the plot (NaN when it left the plot).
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

private:
    void rebuild();
    void zoom_into_box(QRectF box);

    std::vector<history_series> series_;
    time_range all_;
    history_view view_;
    history_plot plot_;
    enum class dragging { none, box, pan } drag_ = dragging::none;
    QPointF drag_start_;
    QPointF drag_now_;
    time_range drag_view_;
    double cursor_x_ = -1;
};
