// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/meter_models.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>

// The time screen: the PC's clock, the meter's clock boxes and their buttons.
class meter_clock_screen final : public QGroupBox {
    Q_OBJECT
public:
    explicit meter_clock_screen(QWidget* parent);

    std::array<QGroupBox*, 2> Frame_time_locale{};
    std::array<QLabel*, 2> Label6{};
    std::array<QLabel*, 2> Label7{};
    // 0..5: the PC's day, month, year, hour, minute, second (read-only);
    // 6..11: the same items of the meter's clock (editable).
    std::array<QLineEdit*, 12> Text_time_locale{};
    QPushButton* Command_read_meter_time = nullptr;
    QPushButton* Command_send_meter_time = nullptr;
    QPushButton* Command_copy_time_to_zarvik = nullptr;
    QPushButton* Command_send_time_to_all = nullptr;
    QLabel* Label_current_zarvik_idp = nullptr;
    std::array<QLabel*, 4> Image_zarvik{};

    // Shows exactly one of the four meter pictures.
    void show_picture(int index);
    void show_picture_of(meter_type sug, const QString& idp);
    // The caption naming the selected meter.
    void show_selected_meter(const QString& description);
    // Marks with property the texts this screen fills in while it runs: they
    // are no captions.
    void mark_runtime_texts(const char* property);

    // Clock texts in box order: day, month, year, hour, minute, second.
    using clock_texts = std::array<QString, 6>;
    void show_pc_clock(const clock_texts& texts);
    void show_meter_clock(const clock_texts& texts);
    clock_texts meter_clock_texts() const;
    void copy_pc_clock_to_meter_boxes();

signals:
    void copy_pc_clock_requested();
    void read_meter_clock_requested();
    void send_meter_clock_requested();
    void send_clock_to_all_requested();
};

// Which meter picture stands for a meter (a meter_picture).
int meter_picture_index(meter_type sug, const QString& idp);
