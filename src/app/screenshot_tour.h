// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class Form_main_window;

// Shows each screen in turn and saves a picture of the window, for the
// project's documentation. The program ends when the tour is done.
class screenshot_tour final : public QObject {
    Q_OBJECT
public:
    screenshot_tour(Form_main_window& window, const QString& folder, int settle_ms);
    void start();

signals:
    void finished();

private:
    void next();
    // Last: the History window with two meters' logs.
    void show_history();

    Form_main_window& window_;
    QString folder_;
    int settle_ms_;
    int step_ = 0;
};
