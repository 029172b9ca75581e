// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/trend_screen.h"

#include "base/twips.h"
#include "display/trend_plot_painter.h"
#include "meters/settings_defaults.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <iterator>
#include <tuple>

// Shows the trend as a graph widget inside a frame with its controls. The graph keeps the last
// plot it was given and a pixmap of it; a new plot, new coordinates or a new size only marks the
// pixmap stale, and the next paint event redraws it. The frame turns its boxes and sliders into
// plot options and scales, takes fitted or stored values back into them, and passes button clicks,
// slider changes and pointer positions on as signals. Building the plot and computing a fit are
// left to whoever listens.
trend_graph::trend_graph(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Picture_graph"));
    setCursor(Qt::CrossCursor);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    // Without tracking, move events come only while a button is held, and pointer_moved would stay
    // silent on plain hovering.
    setMouseTracking(true);
}

// Sets which part of the graph's coordinates fills the widget. Width and height must not be 0, as
// to_pixels divides by them. A negative height makes y grow upwards: top 110 with height -120 puts
// y = 110 at the upper edge and y = -10 at the lower one.
void trend_graph::set_user_coordinates(double left, double width, double top, double height)
{
    left_ = left;
    width_ = width;
    top_ = top;
    height_ = height;
    render();
}

QPointF trend_graph::to_pixels(QPointF user) const
{
    return QPointF((user.x() - left_) * this->width() / width_, (user.y() - top_) * this->height() / height_);
}

// The inverse of to_pixels. width() and height() are the widget's size in pixels, width_ and
// height_ the extent in graph units; a change to one mapping must be mirrored in the other, or the
// reported pointer position drifts from the curves.
QPointF trend_graph::to_user(QPointF pixels) const
{
    return QPointF(left_ + pixels.x() * width_ / this->width(), top_ + pixels.y() * height_ / this->height());
}

void trend_graph::draw(trend_plot plot)
{
    picture_ = std::move(plot);
    render();
}

// Nothing is drawn here. update() only schedules a paint event, so several calls before it arrives
// cost a single redraw, and none is spent while the widget is hidden.
void trend_graph::render()
{
    surface_stale_ = true;
    update();
}

void trend_graph::draw_surface()
{
    surface_stale_ = false;
    // A painter cannot work on a pixmap without area. The later resize marks the surface stale
    // again, so nothing is lost by returning.
    if (size().isEmpty()) {
        rendered_ = QPixmap();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // The pixmap is made in device pixels but painted in widget units: 400 units at ratio 1.5 give
    // 600 pixels, while to_pixels and the painter still count to 400. Without the ratio set on it,
    // the plot would fill only part of the pixmap.
    rendered_ = QPixmap(size() * ratio);
    rendered_.setDevicePixelRatio(ratio);
    rendered_.fill(Qt::white);
    QPainter painter(&rendered_);
    painter.setFont(font());
    paint_trend_plot(painter, picture_, [this](QPointF user) { return to_pixels(user); }, width());
}

void trend_graph::paintEvent(QPaintEvent*)
{
    if (surface_stale_)
        draw_surface();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.drawPixmap(0, 0, rendered_);
}

void trend_graph::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    render();
}

void trend_graph::mouseMoveEvent(QMouseEvent* event)
{
    // Emitted before the tool tip is looked at, so that a directly connected slot can set a new
    // tip for this position and the comparison below already sees it.
    emit pointer_moved(to_user(event->position()));
    // A tip already showing follows the pointer instead of keeping its old text.
    if (QToolTip::isVisible() && QToolTip::text() != toolTip())
        QToolTip::showText(event->globalPosition().toPoint(), toolTip(), this);
    QWidget::mouseMoveEvent(event);
}

namespace {

QSlider* make_slider(QWidget* parent, const char* name, const char* tip, int minimum, int maximum, int value)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setToolTip(QString::fromLatin1(tip));
    // The range has to come before the value: a new slider runs from 0 to 99 and setValue cuts to
    // the range in force, so 200 set first would end as 99.
    slider->setRange(minimum, maximum);
    slider->setValue(value);
    slider->setSingleStep(1);
    slider->setPageStep(5);
    return slider;
}

QLabel* make_heading(QWidget* parent, const char* name, const char* caption, const char* colour)
{
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    // Without a colour the label keeps the text colour of the window's style.
    if (colour)
        label->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromLatin1(colour)));
    return label;
}

// Design columns of the two control rows (twips).
constexpr int column_show = 120;
constexpr int column_phase[3] = {1440, 1920, 2400};
constexpr int column_scale = 2940;
constexpr int column_offset = 5100;
constexpr int column_buttons = 7320;
constexpr int slider_width = 2040;
constexpr int row_height = 375;

} // namespace

trend_screen::trend_screen(QWidget* parent)
    : QGroupBox(QStringLiteral("Trend"), parent)
{
    setObjectName(QStringLiteral("Frame_trend"));
    Picture_graph = new trend_graph(this);

    Check_graph_show_voltage = new QCheckBox(QStringLiteral("Voltage"), this);
    Check_graph_show_voltage->setObjectName(QStringLiteral("Check_graph_show_voltage"));
    // Voltage starts checked and current unchecked, the same as the defaults of
    // trend_plot_options.
    Check_graph_show_voltage->setChecked(true);
    Check_graph_show_current = new QCheckBox(QStringLiteral("Current"), this);
    Check_graph_show_current->setObjectName(QStringLiteral("Check_graph_show_current"));
    for (std::size_t i = 0; i < Check_graph_show_iv.size(); ++i) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("Check_graph_show_iv(%1)").arg(i));
        box->setChecked(true);
        Check_graph_show_iv[i] = box;
    }
    Label_l1 = make_heading(this, "Label_l1", "L1", "#FF0000");
    Label_l2 = make_heading(this, "Label_l2", "L2", "#008000");
    Label_l3 = make_heading(this, "Label_l3", "L3", "#000080");
    Label_gain = make_heading(this, "Label_gain", "Gain", nullptr);
    Label_offset = make_heading(this, "Label_offset", "Offset", nullptr);

    // The scale sliders start at 2, not 0: the scale is the span that voltage_to_y and
    // current_to_y divide by.
    Slider_voltage_scale = make_slider(this, "Slider_voltage_scale", "Voltage scale", 2, 300, default_voltage_scale);
    Slider_voltage_offset = make_slider(this, "Slider_voltage_offset", "Voltage offset", -300, 300, default_voltage_offset);
    Slider_corrent_scale = make_slider(this, "Slider_corrent_scale", "Current scale", 2, 300, default_current_scale);
    Slider_current_offset = make_slider(this, "Slider_current_offset", "Current offset", -260, 260, default_current_offset);

    Command_graph_auto = new QPushButton(QStringLiteral("Auto"), this);
    Command_graph_auto->setObjectName(QStringLiteral("Command_graph_auto"));
    Command_graph_reset = new QPushButton(QStringLiteral("Defaults"), this);
    Command_graph_reset->setObjectName(QStringLiteral("Command_graph_reset"));
    Command_graph_reset->setToolTip(QStringLiteral("Return gain and offset to default values"));
    Check_graph_pause = new QPushButton(QStringLiteral("Pause"), this);
    Check_graph_pause->setObjectName(QStringLiteral("Check_graph_pause"));
    Check_graph_pause->setCheckable(true);

    // Named for assistive technology: the sliders have only their tips, the
    // phase boxes only the headings above them.
    for (QSlider* slider : {Slider_voltage_scale, Slider_voltage_offset, Slider_corrent_scale, Slider_current_offset})
        slider->setAccessibleName(slider->toolTip());
    // Whole names, as a translation file gives them.
    const char* const phase_names[] = {"Voltage L1", "Voltage L2", "Voltage L3", "Current L1", "Current L2", "Current L3"};
    // Stops the build if boxes are added without names, which the loop below would otherwise read
    // past the end of the list.
    static_assert(std::size(phase_names) == std::tuple_size_v<decltype(Check_graph_show_iv)>);
    for (std::size_t i = 0; i < Check_graph_show_iv.size(); ++i)
        Check_graph_show_iv[i]->setAccessibleName(QString::fromLatin1(phase_names[i]));

    // Design size of the frame: the window's design client size less the
    // margins of the re-layout rule.
    relayout(8310 - 145, 12120 - 3585);

    // The buttons change no slider themselves. A listener answers through show_fitted_ranges or
    // reset_ranges.
    connect(Command_graph_auto, &QPushButton::clicked, this, &trend_screen::auto_fit_requested);
    connect(Command_graph_reset, &QPushButton::clicked, this, &trend_screen::reset_requested);
    connect(Picture_graph, &trend_graph::pointer_moved, this, &trend_screen::pointer_moved);

    Menu_graph = new QMenu(this);
    Menu_graph->setObjectName(QStringLiteral("Menu_graph"));
    menuitem_graph_export_picture = Menu_graph->addAction(QStringLiteral("Export picture"));
    menuitem_graph_export_picture->setObjectName(QStringLiteral("menuitem_graph_export_picture"));
    menuitem_graph_open_history = Menu_graph->addAction(QStringLiteral("Open in History"));
    menuitem_graph_open_history->setObjectName(QStringLiteral("menuitem_graph_open_history"));
    Picture_graph->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal goes out before the menu appears, giving directly connected slots the chance to
    // adjust its entries. The position arrives in the graph's own coordinates and has to be mapped
    // to the screen for popup.
    connect(Picture_graph, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        emit graph_menu_opening();
        Menu_graph->popup(Picture_graph->mapToGlobal(at));
    });
    // Connected last, after the sliders have their first values, so that construction announces no
    // change. From here on a change made by code is announced just like one made by the user.
    for (auto* slider : range_sliders())
        connect(slider, &QSlider::valueChanged, this, &trend_screen::ranges_changed);
}

trend_plot_options trend_screen::plot_options() const
{
    trend_plot_options options;
    options.show_voltage = Check_graph_show_voltage->isChecked();
    options.show_current = Check_graph_show_current->isChecked();
    // Both arrays hold voltage L1 to L3 and then current L1 to L3, so the index carries over
    // unchanged.
    for (std::size_t i = 0; i < options.show_phase.size(); ++i)
        options.show_phase[i] = Check_graph_show_iv[i]->isChecked();
    return options;
}

// The sliders hold the lower end and the span, not the upper end: offset 200 with scale 50 gives a
// range from 200 to 250. seconds_per_sample is left as the caller set it.
void trend_screen::read_ranges(trend_scales& scales) const
{
    scales.voltage_bottom = static_cast<float>(Slider_voltage_offset->value());
    scales.voltage_top = scales.voltage_bottom + static_cast<float>(Slider_voltage_scale->value());
    scales.current_bottom = static_cast<float>(Slider_current_offset->value());
    scales.current_top = scales.current_bottom + static_cast<float>(Slider_corrent_scale->value());
}

// Each slider that really moves emits ranges_changed on its own, up to four times in all, and the
// earlier ones are seen with some sliders still at their old values.
void trend_screen::reset_ranges()
{
    Slider_corrent_scale->setValue(default_current_scale);
    Slider_current_offset->setValue(default_current_offset);
    Slider_voltage_scale->setValue(default_voltage_scale);
    Slider_voltage_offset->setValue(default_voltage_offset);
}

namespace {

// A span of 0 when all currents are equal, a span above 300 for voltages
// more than about 86 V apart: both end at the slider's end.
void set_fitted(QSlider* slider, double value)
{
    // Clamped while still a double, because converting one outside the range of int is undefined.
    // The fitted values are whole already, so the cast cuts nothing off: a scale of 350 becomes
    // 300 and a scale of 0 becomes 2.
    slider->setValue(static_cast<int>(std::clamp(value, double(slider->minimum()), double(slider->maximum()))));
}

} // namespace

void trend_screen::show_fitted_ranges(const trend_fit& fit)
{
    set_fitted(Slider_corrent_scale, fit.current_scale);
    set_fitted(Slider_current_offset, fit.current_offset);
    set_fitted(Slider_voltage_scale, fit.voltage_scale);
    set_fitted(Slider_voltage_offset, fit.voltage_offset);
}

// Fixes what the index means in view_flags and set_view_flag: each family's own box comes before
// its three phases, so 0 is Voltage, 4 is Current and 5 is current L1. This differs from the order
// of Check_graph_show_iv, and changing it would give flags kept by index another meaning.
std::array<QCheckBox*, 8> trend_screen::view_flag_boxes() const
{
    return {Check_graph_show_voltage, Check_graph_show_iv[0], Check_graph_show_iv[1], Check_graph_show_iv[2],
            Check_graph_show_current, Check_graph_show_iv[3], Check_graph_show_iv[4], Check_graph_show_iv[5]};
}

// The same order serves range_values and set_range_value, so values read from one can be handed to
// the other index by index.
std::array<QSlider*, 4> trend_screen::range_sliders() const
{
    return {Slider_voltage_scale, Slider_voltage_offset, Slider_corrent_scale, Slider_current_offset};
}

std::array<bool, 8> trend_screen::view_flags() const
{
    std::array<bool, 8> flags{};
    const auto boxes = view_flag_boxes();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        flags[i] = boxes[i]->isChecked();
    return flags;
}

void trend_screen::set_view_flag(std::size_t which, bool checked)
{
    const auto boxes = view_flag_boxes();
    // An index past the last box is ignored without a report.
    if (which < boxes.size())
        boxes[which]->setChecked(checked);
}

std::array<int, 4> trend_screen::range_values() const
{
    std::array<int, 4> values{};
    const auto sliders = range_sliders();
    for (std::size_t i = 0; i < sliders.size(); ++i)
        values[i] = sliders[i]->value();
    return values;
}

// Refuses instead of clamping, unlike set_fitted: 301 for the voltage scale returns false and
// leaves the slider where it was. An index of 4 or more is refused too. True means the value is in
// place, even if it was there before.
bool trend_screen::set_range_value(std::size_t which, int value)
{
    const auto sliders = range_sliders();
    if (which >= sliders.size())
        return false;
    QSlider* slider = sliders[which];
    if (value < slider->minimum() || value > slider->maximum())
        return false;
    slider->setValue(value);
    return true;
}

// Takes the height first, then the width, both in twips. The controls are placed upwards from the
// bottom edge and in fixed columns, so only the graph grows with the frame. At the constructor's
// size of 8165 by 8535 the graph ends at 240 + 6565 = 6805, just above the Auto button at 6885,
// and the buttons end exactly at the right edge, 7320 + 1215 = 8535.
void trend_screen::relayout(int frame_height, int frame_width)
{
    const int f = frame_height;
    Picture_graph->setGeometry(twips_rect(120, 240, frame_width - 300, f - 1600));
    Command_graph_auto->setGeometry(twips_rect(column_buttons, f - 1280, 1215, row_height));
    const int headings_top = f - 1200;
    Label_l1->setGeometry(twips_rect(column_phase[0], headings_top, 375, 255));
    Label_l2->setGeometry(twips_rect(column_phase[1], headings_top, 375, 255));
    Label_l3->setGeometry(twips_rect(column_phase[2], headings_top, 375, 255));
    Label_gain->setGeometry(twips_rect(column_scale, headings_top, slider_width, 255));
    Label_offset->setGeometry(twips_rect(column_offset, headings_top, slider_width, 255));
    Command_graph_reset->setGeometry(twips_rect(column_buttons, f - 870, 1215, row_height));

    const int voltage_top = f - 800;
    Check_graph_show_voltage->setGeometry(twips_rect(column_show, voltage_top, 1215, row_height));
    const int current_top = f - 450;
    Check_graph_show_current->setGeometry(twips_rect(column_show, current_top, 1215, row_height));
    // Boxes i and i + 3 belong to the same phase and share a column under its heading, voltage
    // above current.
    for (int i = 0; i < 3; ++i) {
        Check_graph_show_iv[static_cast<std::size_t>(i)]->setGeometry(
            twips_rect(column_phase[i], voltage_top, 375, row_height));
        Check_graph_show_iv[static_cast<std::size_t>(i + 3)]->setGeometry(
            twips_rect(column_phase[i], current_top, 375, row_height));
    }
    // Scale sliders stand under the Gain heading and offset sliders under Offset, each in the row
    // of its family.
    Slider_voltage_scale->setGeometry(twips_rect(column_scale, voltage_top, slider_width, row_height));
    Slider_voltage_offset->setGeometry(twips_rect(column_offset, voltage_top, slider_width, row_height));
    Slider_corrent_scale->setGeometry(twips_rect(column_scale, current_top, slider_width, row_height));
    Slider_current_offset->setGeometry(twips_rect(column_offset, current_top, slider_width, row_height));
    Check_graph_pause->setGeometry(twips_rect(column_buttons, current_top, 1215, row_height));
}
