// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/report_dialog.h"

#include "history/report_captions.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSettings>

#include <cmath>

namespace {

// The fallback is returned for a null store, a missing key, text that is no number, NaN or
// infinity, zero or less, and a value above most. The bound itself passes, so a stored value equal
// to most is kept.
double stored_value(QSettings* store, const char* key, double fallback, double most)
{
    if (!store)
        return fallback;
    bool ok = false;
    const double value = store->value(QString::fromLatin1(key)).toDouble(&ok);
    return ok && std::isfinite(value) && value > 0 && value <= most ? value : fallback;
}

// Without a translate function the caption is shown as written in the source, decoded as UTF-8.
QString caption_of(const caption_translation& translate, const char* caption)
{
    const QString text = QString::fromUtf8(caption);
    return translate ? translate(text) : text;
}

} // namespace

report_nominal stored_report_nominal(QSettings* store)
{
    // A default-constructed report_nominal supplies the fallbacks. Each value is judged by itself,
    // so an unusable voltage does not discard a good frequency.
    report_nominal nominal;
    nominal.voltage = stored_value(store, nominal_voltage_key, nominal.voltage, most_nominal_voltage);
    nominal.frequency = stored_value(store, nominal_frequency_key, nominal.frequency, most_nominal_frequency);
    return nominal;
}

// Writes both values as given, under the same keys that stored_report_nominal reads; the range
// check happens there, on reading. With a null store nothing is remembered.
void store_report_nominal(QSettings* store, const report_nominal& nominal)
{
    if (!store)
        return;
    store->setValue(QString::fromLatin1(nominal_voltage_key), nominal.voltage);
    store->setValue(QString::fromLatin1(nominal_frequency_key), nominal.frequency);
}

report_nominal_dialog::report_nominal_dialog(const report_nominal& start, const caption_translation& translate,
                                             QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_report"));
    setWindowTitle(caption_of(translate, report_caption::dialog_title));
    auto* form = new QFormLayout(this);
    Text_report_nominal_voltage = new QDoubleSpinBox(this);
    Text_report_nominal_voltage->setObjectName(QStringLiteral("Text_report_nominal_voltage"));
    // The range has to come before the value: QDoubleSpinBox clamps setValue to its current range,
    // which ends at 99.99 by default, so a start of 230 would become 99.99.
    Text_report_nominal_voltage->setRange(1, most_nominal_voltage);
    Text_report_nominal_voltage->setDecimals(1);
    Text_report_nominal_voltage->setValue(start.voltage);
    Text_report_nominal_frequency = new QDoubleSpinBox(this);
    Text_report_nominal_frequency->setObjectName(QStringLiteral("Text_report_nominal_frequency"));
    Text_report_nominal_frequency->setRange(1, most_nominal_frequency);
    Text_report_nominal_frequency->setDecimals(2);
    Text_report_nominal_frequency->setValue(start.frequency);
    form->addRow(caption_of(translate, report_caption::nominal_voltage), Text_report_nominal_voltage);
    form->addRow(caption_of(translate, report_caption::nominal_frequency), Text_report_nominal_frequency);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    // The buttons just close the dialog with a result. Nothing is stored here: the caller reads
    // nominal() and decides whether to pass it to store_report_nominal.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

report_nominal report_nominal_dialog::nominal() const
{
    return {Text_report_nominal_voltage->value(), Text_report_nominal_frequency->value()};
}
