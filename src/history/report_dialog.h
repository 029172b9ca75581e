// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The nominal values a report is made against, asked before it is written
// and remembered per user (History/NominalVoltage, History/NominalFrequency).
#include "logs/report_figures.h"
#include "logs/supply_quality.h"

#include <QDialog>

class QDoubleSpinBox;
class QSettings;

inline constexpr char nominal_voltage_key[] = "History/NominalVoltage";
inline constexpr char nominal_frequency_key[] = "History/NominalFrequency";

// The values last given, the defaults where none (or none that makes sense) is stored.
report_nominal stored_report_nominal(QSettings* store);
void store_report_nominal(QSettings* store, const report_nominal& nominal);

class report_nominal_dialog final : public QDialog {
    Q_OBJECT
public:
    report_nominal_dialog(const report_nominal& start, const caption_translation& translate, QWidget* parent);
    report_nominal nominal() const;

    QDoubleSpinBox* Text_report_nominal_voltage = nullptr;
    QDoubleSpinBox* Text_report_nominal_frequency = nullptr;
};
