// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/languages_screen.h"

#include "widgets/picture_label.h"
#include "widgets/program_pictures.h"
#include "base/twips.h"

namespace {

// Builds the group box for choosing, reading and writing a translation file, and reports clicks as
// signals without touching the file itself. The constructor places its children at fixed positions
// given in twips, then calls connect_actions as its last step, since that step needs the buttons
// to exist. The chosen file name lives only in the line edit, so the accessors in the header read
// and write that widget directly.
QPushButton* button(QWidget* parent, const char* name, const char* caption, QRect where)
{
    // The parent owns the button and deletes it; name and caption are read as Latin-1, so UTF-8
    // text beyond ASCII would come out garbled here.
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(where);
    return b;
}

} // namespace

languages_screen::languages_screen(QWidget* parent)
    : QGroupBox(QStringLiteral("Languages"), parent)
{
    setObjectName(QStringLiteral("Frame_set_languages"));
    Label10 = new QLabel(QStringLiteral("Translation file:"), this);
    Label10->setObjectName(QStringLiteral("Label10"));
    Label10->setGeometry(twips_rect(600, 720, 1455, 375));
    Text_translation_language_file = new QLineEdit(this);
    Text_translation_language_file->setObjectName(QStringLiteral("Text_translation_language_file"));
    Text_translation_language_file->setGeometry(twips_rect(2160, 720, 4815, 375));
    Label10->setBuddy(Text_translation_language_file);
    Command_find_translation_file =
        button(this, "Command_find_translation_file", "Find", twips_rect(7320, 720, 615, 375));
    Command_set_lengauge_none = button(this, "Command_set_lengauge_none", "Default", twips_rect(600, 1320, 2415, 375));
    Command_set_language =
        button(this, "Command_set_language", "Read translation file", twips_rect(5640, 1320, 2295, 375));
    Command_set_language_hebrew =
        button(this, "Command_set_language_hebrew", "Hebrew", twips_rect(600, 1920, 2415, 375));
    Command_write_language =
        button(this, "Command_write_language", "Write translation file", twips_rect(5640, 1920, 2295, 375));
    Image1 = new picture_label(program_picture_path(QStringLiteral("languages")), this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The picture is stretched to the label's 3840 by 3600 twips, whatever its own size.
    Image1->setScaledContents(true);
    Image1->setGeometry(twips_rect(2520, 3600, 3840, 3600));
    connect_actions();
}

// Each click is forwarded signal to signal; the checked flag that clicked carries is dropped
// because the screen's signals take no argument.
void languages_screen::connect_actions()
{
    connect(Command_find_translation_file, &QPushButton::clicked, this, &languages_screen::find_file_requested);
    connect(Command_set_language, &QPushButton::clicked, this, &languages_screen::read_file_requested);
    connect(Command_set_language_hebrew, &QPushButton::clicked, this, &languages_screen::hebrew_requested);
    connect(Command_set_lengauge_none, &QPushButton::clicked, this, &languages_screen::default_requested);
    connect(Command_write_language, &QPushButton::clicked, this, &languages_screen::write_file_requested);
}
