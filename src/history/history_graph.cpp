// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_graph.h"

#include "history/history_plot_painter.h"
#include "logs/view_range.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace {
// The narrowest time range a zoom reaches.
constexpr double least_span = 10;
constexpr double wheel_step = 0.8;
// A box smaller than this is a click, not a zoom.
constexpr double least_box = 5;
} // namespace

history_graph::history_graph(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Picture_history"));
    setMinimumSize(320, 200);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    setAutoFillBackground(false);
}

void history_graph::set_series(std::vector<history_series> series, const time_range& all)
{
    series_ = std::move(series);
    if (!(all_ == all)) {
        all_ = all;
        view_ = {all, {}};
    }
    rebuild();
}

void history_graph::add_series(std::vector<history_series> more, const time_range& all)
{
    series_.insert(series_.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    if (!(all_ == all)) {
        all_ = all;
        view_ = {all, {}};
    }
    rebuild();
}

void history_graph::set_view(history_view view)
{
    view_ = std::move(view);
    rebuild();
    emit view_changed();
}

void history_graph::show_all()
{
    set_view({all_, {}});
}

void history_graph::zoom(double factor, double anchor)
{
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
    const QFontMetricsF metrics(font());
    plot_ = build_history_plot(series_, view_, size(), locale(),
                               [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
    update();
}

QImage history_graph::picture() const
{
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
    if (cursor_x_ >= plot_.area.left() && cursor_x_ <= plot_.area.right()) {
        painter.setPen(QPen(Qt::gray, 0, Qt::DashLine));
        painter.drawLine(QPointF(cursor_x_, plot_.area.top()), QPointF(cursor_x_, plot_.area.bottom()));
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
    drag_view_ = view_.time;
    const bool pans = event->button() == Qt::MiddleButton || event->button() == Qt::RightButton ||
                      (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    drag_ = pans ? dragging::pan : event->button() == Qt::LeftButton ? dragging::box : dragging::none;
}

void history_graph::mouseMoveEvent(QMouseEvent* event)
{
    drag_now_ = event->position();
    if (drag_ == dragging::pan && plot_.area.width() > 0) {
        const double shift = -(drag_now_.x() - drag_start_.x()) / plot_.area.width() * drag_view_.span();
        history_view next = view_;
        next.time = pan_range(drag_view_, shift, all_);
        set_view(std::move(next));
    }
    cursor_x_ = drag_now_.x();
    const bool inside = plot_.area.contains(drag_now_) && view_.time.span() > 0;
    emit pointer_at(inside ? plot_.time_at(drag_now_.x(), view_.time) : std::numeric_limits<double>::quiet_NaN());
    update();
}

void history_graph::mouseReleaseEvent(QMouseEvent* event)
{
    if (drag_ == dragging::box) {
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
    drag_ = dragging::none;
    show_all();
}

void history_graph::keyPressEvent(QKeyEvent* event)
{
    const double middle = (view_.time.from + view_.time.to) / 2;
    switch (event->key()) {
    case Qt::Key_Home:
        show_all();
        break;
    case Qt::Key_Left:
        pan(-view_.time.span() / 4);
        break;
    case Qt::Key_Right:
        pan(view_.time.span() / 4);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoom(wheel_step, middle);
        break;
    case Qt::Key_Minus:
        zoom(1 / wheel_step, middle);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void history_graph::leaveEvent(QEvent*)
{
    cursor_x_ = -1;
    emit pointer_at(std::numeric_limits<double>::quiet_NaN());
    update();
}
