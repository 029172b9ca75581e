#include "display/trend_screen.h"

#include "base/twips.h"
#include "display/trend_plot_painter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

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
    setMouseTracking(true);
}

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

QPointF trend_graph::to_user(QPointF pixels) const
{
    return QPointF(left_ + pixels.x() * width_ / this->width(), top_ + pixels.y() * height_ / this->height());
}

void trend_graph::draw(trend_plot plot)
{
    picture_ = std::move(plot);
    render();
}

void trend_graph::render()
{
    surface_stale_ = true;
    update();
}

void trend_graph::draw_surface()
{
    surface_stale_ = false;
    if (size().isEmpty()) {
        rendered_ = QPixmap();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    rendered_ = QPixmap(size() * ratio);
    rendered_.setDevicePixelRatio(ratio);
    rendered_.fill(Qt::white);
    QPainter painter(&rendered_);
    painter.setFont(font());
    paint_trend_plot(painter, picture_, [this](QPointF user) { return to_pixels(user); });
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

    Slider_voltage_scale = make_slider(this, "Slider_voltage_scale", "Voltage scale", 2, 300, 260);
    Slider_voltage_offset = make_slider(this, "Slider_voltage_offset", "Voltage offset", -300, 300, 0);
    Slider_corrent_scale = make_slider(this, "Slider_corrent_scale", "Current scale", 2, 300, 200);
    Slider_current_offset = make_slider(this, "Slider_current_offset", "Current offset", -260, 260, 0);

    Command_graph_auto = new QPushButton(QStringLiteral("Auto"), this);
    Command_graph_auto->setObjectName(QStringLiteral("Command_graph_auto"));
    Command_graph_reset = new QPushButton(QStringLiteral("Defaults"), this);
    Command_graph_reset->setObjectName(QStringLiteral("Command_graph_reset"));
    Command_graph_reset->setToolTip(QStringLiteral("Return gain and offset to default values"));
    Check_graph_pause = new QPushButton(QStringLiteral("Pause"), this);
    Check_graph_pause->setObjectName(QStringLiteral("Check_graph_pause"));
    Check_graph_pause->setCheckable(true);

    // Design size of the frame: the window's design client size less the
    // margins of the re-layout rule.
    relayout(8310 - 145, 12120 - 3585);
}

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
    for (int i = 0; i < 3; ++i) {
        Check_graph_show_iv[static_cast<std::size_t>(i)]->setGeometry(
            twips_rect(column_phase[i], voltage_top, 375, row_height));
        Check_graph_show_iv[static_cast<std::size_t>(i + 3)]->setGeometry(
            twips_rect(column_phase[i], current_top, 375, row_height));
    }
    Slider_voltage_scale->setGeometry(twips_rect(column_scale, voltage_top, slider_width, row_height));
    Slider_voltage_offset->setGeometry(twips_rect(column_offset, voltage_top, slider_width, row_height));
    Slider_corrent_scale->setGeometry(twips_rect(column_scale, current_top, slider_width, row_height));
    Slider_current_offset->setGeometry(twips_rect(column_offset, current_top, slider_width, row_height));
    Check_graph_pause->setGeometry(twips_rect(column_buttons, current_top, 1215, row_height));
}
