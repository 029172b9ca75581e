// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/trend_fit.h"
#include "display/trend_plot.h"
#include "display/trend_scales.h"

#include <QGroupBox>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>

#include <array>

// The drawing surface of the trend: white, cross-hair pointer, and a user
// coordinate system set by the window's re-layout. What was drawn last stays
// until the next drawing; a new size or coordinate system repaints that same
// picture to fit, without new data.
class trend_graph final : public QWidget {
    Q_OBJECT
public:
    explicit trend_graph(QWidget* parent);

    // Left edge, width, top edge and (negative) height in user units.
    void set_user_coordinates(double left, double width, double top, double height);
    double user_left() const { return left_; }
    double user_width() const { return width_; }
    double user_top() const { return top_; }
    double user_height() const { return height_; }

    QPointF to_pixels(QPointF user) const;
    QPointF to_user(QPointF pixels) const;

    // Replaces the picture.
    void draw(trend_plot plot);
    const trend_plot& picture() const { return picture_; }

signals:
    // The pointer moved to this point in user coordinates.
    void pointer_moved(QPointF user);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The drawing changed: the surface is drawn again when next painted, so a
    // hidden trend costs neither the drawing nor the surface's memory.
    void render();
    void draw_surface();

    trend_plot picture_;
    QPixmap rendered_;
    bool surface_stale_ = true;
    double left_ = -10;
    double width_ = 120;
    double top_ = 110;
    double height_ = -120;
};

class trend_screen final : public QGroupBox {
    Q_OBJECT
public:
    explicit trend_screen(QWidget* parent);

    trend_graph* Picture_graph = nullptr;
    QCheckBox* Check_graph_show_voltage = nullptr;
    QCheckBox* Check_graph_show_current = nullptr;
    std::array<QCheckBox*, 6> Check_graph_show_iv{};
    QLabel* Label_l1 = nullptr;
    QLabel* Label_l2 = nullptr;
    QLabel* Label_l3 = nullptr;
    QLabel* Label_gain = nullptr;
    QLabel* Label_offset = nullptr;
    QSlider* Slider_voltage_scale = nullptr;
    QSlider* Slider_voltage_offset = nullptr;
    QSlider* Slider_corrent_scale = nullptr;
    QSlider* Slider_current_offset = nullptr;
    QPushButton* Command_graph_auto = nullptr;
    QPushButton* Command_graph_reset = nullptr;
    QPushButton* Check_graph_pause = nullptr;
    // The graph's context menu: the picture as shown, and the meter's log.
    QMenu* Menu_graph = nullptr;
    QAction* menuitem_graph_export_picture = nullptr;
    QAction* menuitem_graph_open_history = nullptr;

    // Re-layout for a frame height F and width C (twips).
    void relayout(int frame_height, int frame_width);

    // The curves shown, the pause button, the drawing and its pointer read-out.
    trend_plot_options plot_options() const;
    bool paused() const { return Check_graph_pause->isChecked(); }
    void draw(trend_plot plot) { Picture_graph->draw(std::move(plot)); }
    void show_read_out(const QString& text) { Picture_graph->setToolTip(text); }
    void use_design_coordinates() { Picture_graph->set_user_coordinates(-10, 120, 110, -120); }

    // The vertical ranges the sliders set (the sample spacing is left alone).
    void read_ranges(trend_scales& scales) const;
    void reset_ranges();
    // A fitted value outside a slider's range goes to the nearest end of it.
    void show_fitted_ranges(const trend_fit& fit);

    // As the settings file stores them: voltage, its three phases, current,
    // its three phases; the voltage scale and offset, the current scale and offset.
    std::array<bool, 8> view_flags() const;
    void set_view_flag(std::size_t which, bool checked);
    std::array<int, 4> range_values() const;
    // False for a value outside the slider's range (nothing changes).
    bool set_range_value(std::size_t which, int value);

signals:
    void auto_fit_requested();
    void reset_requested();
    void ranges_changed();
    void pointer_moved(QPointF user);
    // The context menu is about to show: the window sets what it offers.
    void graph_menu_opening();

private:
    std::array<QCheckBox*, 8> view_flag_boxes() const;
    std::array<QSlider*, 4> range_sliders() const;
};
