// The PC's clock on the time screen.
#include "app/main_window.h"

#include "display/meter_clock_screen.h"

void Form_main_window::Timer_get_time_Timer()
{
    if (ended_)
        return;
    const QDateTime now = platform_.local->now();
    auto& boxes = clock_screen->Text_time_locale;
    boxes[3]->setText(QString::number(now.time().hour()));
    boxes[4]->setText(QString::number(now.time().minute()));
    boxes[5]->setText(QString::number(now.time().second()));
    boxes[0]->setText(QString::number(now.date().day()));
    boxes[1]->setText(QString::number(now.date().month()));
    boxes[2]->setText(now.date().toString(QStringLiteral("yy")));
}
