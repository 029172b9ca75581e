// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <array>

// The about box: the program's name, maker and version. Never translated.
class Form_about final : public QDialog {
    Q_OBJECT
public:
    explicit Form_about(QWidget* parent);

    QLabel* Image_about = nullptr;
    QLabel* Label_about_title = nullptr;
    std::array<QLabel*, 4> maker_lines{};
    QLabel* Label_about_version = nullptr;
    QPushButton* Command_about_ok = nullptr;

public slots:
    void Command_about_ok_Click();
};
