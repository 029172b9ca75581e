// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_graph.h"

#include "history/history_plot_painter.h"
#include "logs/view_range.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The narrowest time range a zoom reaches.
constexpr double least_span = 10;
// The zoom factor of one wheel notch or one press of plus. Two notches forward give 0.8 * 0.8 =
// 0.64; one notch back gives 1 / 0.8 = 1.25, as the minus key does.
constexpr double wheel_step = 0.8;
// A box smaller than this is a click, not a zoom.
constexpr double least_box = 5;
} // namespace

history_graph::history_graph(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Picture_history"));
    setMinimumSize(320, 200);
    // Without tracking, move events would come only while a button is held, and the read-out could
    // not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    setAutoFillBackground(false);
}

void history_graph::set_series(std::vector<history_series> series, const time_range& all)
{
    series_ = std::move(series);
    // The view survives as long as the whole time range stays the same; otherwise it goes back to
    // everything, with the value axes fitted again. The change is announced by drawing_changed
    // from rebuild, not by view_changed.
    if (!(all_ == all)) {
        all_ = all;
        view_ = {all, {}};
    }
    rebuild();
}

void history_graph::add_series(std::vector<history_series> more, const time_range& all)
{
    // Added at the end, so the series already shown keep their order in the legend and their units
    // keep the order of their axes.
    series_.insert(series_.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    if (!(all_ == all)) {
        all_ = all;
        view_ = {all, {}};
    }
    rebuild();
}

// Zooming, panning and showing everything all end here. The plot is rebuilt before view_changed
// goes out, so a listener that asks for plot() gets the one of the new view.
void history_graph::set_view(history_view view)
{
    view_ = std::move(view);
    rebuild();
    emit view_changed();
}

double history_graph::cursor_or_middle() const
{
    return std::isnan(cursor_time_) ? (view_.time.from + view_.time.to) / 2 : cursor_time_;
}

void history_graph::move_cursor_to(double t)
{
    // The negated test also turns away a span that is NaN, before clamp is given the ends.
    if (std::isnan(t) || !(all_.span() > 0))
        return;
    cursor_time_ = std::clamp(t, all_.from, all_.to);
    // Must be set before pan: pan leads to rebuild, which would otherwise put the cursor back
    // under the mouse pointer.
    cursor_from_keys_ = true;
    // The shift asked for brings the cursor to the middle. With a view from 100 to 200 and the
    // cursor at 230 it is 230 - 150 = 80.
    if (cursor_time_ < view_.time.from || cursor_time_ > view_.time.to)
        pan(cursor_time_ - (view_.time.from + view_.time.to) / 2);
    update();
    emit pointer_at(cursor_time_);
}

void history_graph::step_cursor(int direction)
{
    // With no cursor yet, a line at the view's very edge is the first step.
    const double edge = direction > 0 ? view_.time.from : view_.time.to;
    // nextafter starts the search the smallest possible step outside the view, so that a line
    // exactly on the edge still lies ahead.
    const double from = std::isnan(cursor_time_) ? std::nextafter(edge, direction > 0 ? -INFINITY : INFINITY)
                                                 : cursor_time_;
    std::optional<double> best;
    std::vector<const log_data*> seen;
    for (const auto& s : series_) {
        // Several series can come from one log, and each log needs asking only once.
        if (std::find(seen.begin(), seen.end(), s.column.data) != seen.end())
            continue;
        seen.push_back(s.column.data);
        const auto next = direction > 0 ? line_time_after(*s.column.data, from) : line_time_before(*s.column.data, from);
        // Keeps the nearest time over all logs: going right from 50 with lines at 60 and 55, the
        // cursor goes to 55. If no log has a further line, it stays where it is.
        if (next && (!best || (direction > 0 ? *next < *best : *next > *best)))
            best = next;
    }
    if (best)
        move_cursor_to(*best);
}

void history_graph::show_all()
{
    set_view({all_, {}});
}

void history_graph::zoom(double factor, double anchor)
{
    // Copying the view keeps the value ranges a box zoom has set; only the time changes. The same
    // holds for pan.
    history_view next = view_;
    next.time = zoom_range(view_.time, factor, anchor, all_, least_span);
    set_view(std::move(next));
}

void history_graph::pan(double shift)
{
    history_view next = view_;
    next.time = pan_range(view_.time, shift, all_);
    set_view(std::move(next));
}

void history_graph::rebuild()
{
    // The legend is measured in the widget's own font, which picture also sets on its painter, so
    // the entries take the room laid out for them.
    const QFontMetricsF metrics(font());
    plot_ = build_history_plot(series_, view_, size(), locale(),
                               [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
    // The pointer stays where it is, over another time now.
    if (!cursor_from_keys_ && !std::isnan(cursor_time_) && view_.time.span() > 0 &&
        plot_.area.contains(pointer_)) {
        // Needs the new plot_, whose area may have moved. A cursor set by the keys keeps its time
        // instead.
        cursor_time_ = plot_.time_at(pointer_.x(), view_.time);
        emit pointer_at(cursor_time_);
    }
    update();
    emit drawing_changed();
}

QImage history_graph::picture() const
{
    // A surface of 400 by 300 at a ratio of 2 gives 800 by 600 pixels. With the ratio set on the
    // image, the plot's coordinates fit unchanged. The cursor and the drag box are left out.
    QImage image(size() * devicePixelRatioF(), QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatioF());
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font());
    painter.setRenderHint(QPainter::Antialiasing);
    paint_history_plot(painter, plot_);
    return image;
}

void history_graph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    paint_history_plot(painter, plot_);
    const double cursor_x = view_.time.span() > 0
        ? plot_.area.left() + (cursor_time_ - view_.time.from) / view_.time.span() * plot_.area.width()
        : std::nan("");
    // With no cursor cursor_x is NaN, both comparisons fail and no line is drawn.
    if (cursor_x >= plot_.area.left() && cursor_x <= plot_.area.right()) {
        painter.setPen(QPen(hasFocus() && cursor_from_keys_ ? Qt::black : Qt::gray, 0, Qt::DashLine));
        painter.drawLine(QPointF(cursor_x, plot_.area.top()), QPointF(cursor_x, plot_.area.bottom()));
    }
    if (drag_ == dragging::box) {
        painter.setPen(QPen(Qt::darkBlue, 0, Qt::DashLine));
        painter.setBrush(QColor(0, 0, 128, 24));
        painter.drawRect(QRectF(drag_start_, drag_now_).normalized());
    }
}

void history_graph::resizeEvent(QResizeEvent*)
{
    rebuild();
}

void history_graph::wheelEvent(QWheelEvent* event)
{
    // Qt counts in eighths of a degree, 120 to a usual notch. Finer wheels give fractions: 60 is
    // half a notch, a factor of about 0.89.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0 || !(view_.time.span() > 0))
        return;
    const double anchor = plot_.time_at(event->position().x(), view_.time);
    zoom(std::pow(wheel_step, notches), anchor);
    event->accept();
}

void history_graph::mousePressEvent(QMouseEvent* event)
{
    drag_start_ = drag_now_ = event->position();
    // A pan is worked out from the view at the press, so the shifts of successive moves do not add
    // up.
    drag_view_ = view_.time;
    const bool pans = event->button() == Qt::MiddleButton || event->button() == Qt::RightButton ||
                      (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    drag_ = pans ? dragging::pan : event->button() == Qt::LeftButton ? dragging::box : dragging::none;
}

void history_graph::mouseMoveEvent(QMouseEvent* event)
{
    drag_now_ = event->position();
    // Set before set_view below, because rebuild reads it to find the time under the pointer.
    pointer_ = drag_now_;
    if (drag_ == dragging::pan && plot_.area.width() > 0) {
        // Negative so that the curves follow the hand: 50 pixels to the right on a plot 500 wide
        // with a span of 1000 shift the view by -100.
        const double shift = -(drag_now_.x() - drag_start_.x()) / plot_.area.width() * drag_view_.span();
        history_view next = view_;
        next.time = pan_range(drag_view_, shift, all_);
        set_view(std::move(next));
    }
    const bool inside = plot_.area.contains(drag_now_) && view_.time.span() > 0;
    // Over the plot the pointer takes the cursor over from the keys; outside it, a cursor set by
    // the keys stays.
    if (inside || !cursor_from_keys_) {
        cursor_time_ = inside ? plot_.time_at(drag_now_.x(), view_.time) : std::numeric_limits<double>::quiet_NaN();
        cursor_from_keys_ = false;
        emit pointer_at(cursor_time_);
    }
    update();
}

void history_graph::mouseReleaseEvent(QMouseEvent* event)
{
    if (drag_ == dragging::box) {
        // Cut to the plot area, so a drag that ends beyond the axes zooms to the edge and not past
        // it.
        const QRectF box = QRectF(drag_start_, event->position()).normalized() & plot_.area;
        drag_ = dragging::none;
        if (box.width() >= least_box)
            zoom_into_box(box);
        update();
        return;
    }
    drag_ = dragging::none;
}

void history_graph::zoom_into_box(QRectF box)
{
    history_view next;
    next.time = {plot_.time_at(box.left(), view_.time), plot_.time_at(box.right(), view_.time)};
    // A factor of 1 leaves the zooming out of it: the call is there to apply the least span around
    // the middle of the box.
    if (next.time.span() < least_span)
        next.time = zoom_range(next.time, 1, (next.time.from + next.time.to) / 2, all_, least_span);
    // A box of some height also sets the value axes; a thin one keeps them fitted.
    if (box.height() >= least_box)
        for (const auto& axis : plot_.axes)
            next.values[axis.unit] = {plot_.value_at(box.bottom(), axis), plot_.value_at(box.top(), axis)};
    set_view(std::move(next));
}

void history_graph::mouseDoubleClickEvent(QMouseEvent*)
{
    // The release that follows then finds no box to zoom into.
    drag_ = dragging::none;
    show_all();
}

void history_graph::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const double span = view_.time.span();
    switch (event->key()) {
    case Qt::Key_Escape:
        show_all();
        break;
    case Qt::Key_Left:
        if (shift)
            pan(-span / 4);
        else
            step_cursor(-1);
        break;
    case Qt::Key_Right:
        if (shift)
            pan(span / 4);
        else
            step_cursor(+1);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const double shift_by = event->key() == Qt::Key_PageUp ? -span : span;
        // Taken before pan, because without a cursor it is the middle of the view, which pan
        // moves.
        const double target = cursor_or_middle() + shift_by;
        pan(shift_by);
        move_cursor_to(target);
        break;
    }
    case Qt::Key_Home:
        move_cursor_to(all_.from);
        break;
    case Qt::Key_End:
        move_cursor_to(all_.to);
        break;
    case Qt::Key_Plus:
    // On many keyboards plus shares its key with the equals sign, so zooming in works without
    // Shift.
    case Qt::Key_Equal:
        zoom(wheel_step, cursor_or_middle());
        break;
    case Qt::Key_Minus:
        zoom(1 / wheel_step, cursor_or_middle());
        break;
    default:
        // Passed on and not accepted here, so that a parent widget can still use the key.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void history_graph::leaveEvent(QEvent*)
{
    if (!cursor_from_keys_) {
        cursor_time_ = std::numeric_limits<double>::quiet_NaN();
        emit pointer_at(cursor_time_);
    }
    update();
}

void history_graph::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}
