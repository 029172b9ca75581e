// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The languages screen: choose, read, reset and write the translation file.
class languages_screen final : public QGroupBox {
    Q_OBJECT
public:
    explicit languages_screen(QWidget* parent);

    QLabel* Label10 = nullptr;
    QLineEdit* Text_translation_language_file = nullptr;
    QPushButton* Command_find_translation_file = nullptr;
    QPushButton* Command_set_lengauge_none = nullptr;
    QPushButton* Command_set_language = nullptr;
    QPushButton* Command_set_language_hebrew = nullptr;
    QPushButton* Command_write_language = nullptr;
    QLabel* Image1 = nullptr;

    // The translation file as typed or chosen.
    QString translation_file_text() const { return Text_translation_language_file->text(); }
    void set_translation_file_text(const QString& text) { Text_translation_language_file->setText(text); }
    void clear_translation_file() { Text_translation_language_file->clear(); }

signals:
    // What the user did on this screen.
    void find_file_requested();
    void read_file_requested();
    void hebrew_requested();
    void default_requested();
    void write_file_requested();

private:
    void connect_actions();
};
