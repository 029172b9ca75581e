// The log interval as the log settings screen sets it.
#include "app/main_window.h"

#include "base/numeric_text.h"
#include "display/log_screens.h"

void Form_main_window::Text_log_time_interval_Change()
{
    QLineEdit* box = log_settings->Text_log_time_interval;
    box->setStyleSheet(QString());
    const auto value = numeric_value(box->text());
    if (!value || *value < 1 || *value >= 60) {
        box->setStyleSheet(QStringLiteral("background-color: #FFFF00;"));
        return;
    }
    if (log_settings->Option_sec_min[0]->isChecked()) {
        Timer_update_log->setInterval(static_cast<int>(round_half_even(*value * 1000)));
    } else {
        Timer_update_log->setInterval(30000);
        log_half_minutes_ = 0;
    }
}
