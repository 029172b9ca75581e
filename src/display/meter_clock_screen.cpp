// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/meter_clock_screen.h"

#include "widgets/picture_label.h"
#include "widgets/program_pictures.h"
#include "meters/meter_list.h"
#include "base/twips.h"

namespace {

// Builds the screen that shows the PC's clock beside the meter's and lets the user edit, copy,
// read and send the meter's time. All twelve boxes share one array, the local clock in 0 to 5 and
// the meter's in 6 to 11, and the methods that show, read or copy times rely on that split. Button
// clicks leave as signals; the caller answers them by filling boxes or by fetching the meter's
// texts, which are not checked here. One of four stacked pictures is visible at a time, picked
// from the meter's type and address.
QPushButton* make_button(QWidget* parent, const char* name, const char* caption, QRect where)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(where);
    return button;
}

} // namespace

meter_clock_screen::meter_clock_screen(QWidget* parent)
    : QGroupBox(QStringLiteral("Time"), parent)
{
    setObjectName(QStringLiteral("Frame_set_time"));

    const char* group_captions[] = {"Local time", "Zarvik time"};
    for (int g = 0; g < 2; ++g) {
        auto* group = new QGroupBox(QString::fromLatin1(group_captions[g]), this);
        group->setObjectName(QStringLiteral("Frame_time_locale(%1)").arg(g));
        // The groups start at 360 and 2520 twips; the second is taller to make room for the copy
        // button under its boxes.
        group->setGeometry(twips_rect(240, 360 + g * 2160, 4920, g == 0 ? 1560 : 2040));
        Frame_time_locale[static_cast<std::size_t>(g)] = group;

        auto* date = new QLabel(QStringLiteral("Date"), group);
        date->setObjectName(QStringLiteral("Label6(%1)").arg(g));
        date->setGeometry(twips_rect(240, 420, 735, 285));
        Label6[static_cast<std::size_t>(g)] = date;
        auto* time = new QLabel(QStringLiteral("Time"), group);
        time->setObjectName(QStringLiteral("Label7(%1)").arg(g));
        time->setGeometry(twips_rect(240, 900, 735, 285));
        Label7[static_cast<std::size_t>(g)] = time;

        for (int item = 0; item < 6; ++item) {
            // For example, g = 1 and item = 3 give 9, the meter's hour.
            const int index = g * 6 + item;
            auto* box = new QLineEdit(QStringLiteral("0"), group);
            box->setObjectName(QStringLiteral("Text_time_locale(%1)").arg(index));
            box->setAlignment(Qt::AlignCenter);
            // Three boxes to a row, date above time: item 4, the minute, lands in the second
            // column at x = 1080 + 720 = 1800 and y = 840.
            box->setGeometry(twips_rect(1080 + (item % 3) * 720, item < 3 ? 360 : 840, 615, 375));
            // Only the meter's boxes can be edited; the local ones just display.
            box->setEnabled(g == 1);
            Text_time_locale[static_cast<std::size_t>(index)] = box;
        }
    }
    auto* meter_group = Frame_time_locale[1];
    Command_read_meter_time = make_button(meter_group, "Command_read_meter_time", "Read Zarvik time",
                                          twips_rect(3240, 360, 1590, 375));
    Command_send_meter_time = make_button(meter_group, "Command_send_meter_time", "Send time",
                                          twips_rect(3240, 840, 1590, 375));
    Command_copy_time_to_zarvik = make_button(meter_group, "Command_copy_time_to_zarvik", "Read local time",
                                              twips_rect(1080, 1440, 2055, 375));
    // A child of the screen rather than of the meter's group, placed at 4680, just below that
    // group's end at 2520 + 2040 = 4560.
    Command_send_time_to_all = make_button(this, "Command_send_time_to_all", "Send time to all",
                                           twips_rect(240, 4680, 2415, 375));

    Label_current_zarvik_idp = new QLabel(none_text, this);
    Label_current_zarvik_idp->setObjectName(QStringLiteral("Label_current_zarvik_idp"));
    Label_current_zarvik_idp->setGeometry(twips_rect(5400, 360, 3000, 285));

    // show_picture is given meter_picture values as plain numbers, so the order of these names has
    // to agree with that enum.
    const char* pictures[] = {"meter_n4", "meter_s2", "meter_s1", "meter_none"};
    for (std::size_t i = 0; i < Image_zarvik.size(); ++i) {
        auto* image = new picture_label(program_picture_path(QString::fromLatin1(pictures[i])), this);
        image->setObjectName(QStringLiteral("Image_zarvik(%1)").arg(i));
        image->setScaledContents(true);
        // All four lie on the same spot, which is why show_picture must hide the others.
        image->setGeometry(twips_rect(5400, 840, 2880, 3600));
        Image_zarvik[i] = image;
    }
    // Index 3 is "meter_none", the state before a meter has been selected.
    show_picture(3);

    connect(Command_copy_time_to_zarvik, &QPushButton::clicked, this, &meter_clock_screen::copy_pc_clock_requested);
    connect(Command_read_meter_time, &QPushButton::clicked, this, &meter_clock_screen::read_meter_clock_requested);
    connect(Command_send_meter_time, &QPushButton::clicked, this, &meter_clock_screen::send_meter_clock_requested);
    connect(Command_send_time_to_all, &QPushButton::clicked, this, &meter_clock_screen::send_clock_to_all_requested);

    // One label stands for three boxes, so each box gets its own name.
    const char* owners[] = {"Local", "Meter"};
    const char* fields[] = {"day", "month", "year", "hour", "minute", "second"};
    for (std::size_t g = 0; g < 2; ++g) {
        // A label's buddy is the first box of its row: the day at 0 or 6, the hour at 3 or 9.
        Label6[g]->setBuddy(Text_time_locale[g * 6]);
        Label7[g]->setBuddy(Text_time_locale[g * 6 + 3]);
        for (std::size_t item = 0; item < 6; ++item) {
            Text_time_locale[g * 6 + item]->setAccessibleName(QString::fromLatin1(owners[g]) + QLatin1Char(' ')
                                                              + QString::fromLatin1(fields[item]));
        }
    }
}

// Walks through all pictures, so the previous one is hidden without being remembered; an index
// outside 0 to 3 hides them all.
void meter_clock_screen::show_picture(int index)
{
    for (std::size_t i = 0; i < Image_zarvik.size(); ++i)
        Image_zarvik[i]->setVisible(static_cast<int>(i) == index);
}

void meter_clock_screen::show_picture_of(meter_type sug, const QString& idp)
{
    show_picture(meter_picture_index(sug, idp));
}

void meter_clock_screen::show_selected_meter(const QString& description)
{
    // A description of megabytes would be laid out whole on every paint.
    Label_current_zarvik_idp->setText(QStringLiteral("Zarvik ID : ") + shown_description(description));
}

void meter_clock_screen::mark_runtime_texts(const char* property)
{
    Label_current_zarvik_idp->setProperty(property, true);
}

// The texts must come in box order: day, month, year, hour, minute, second.
void meter_clock_screen::show_pc_clock(const clock_texts& texts)
{
    for (std::size_t i = 0; i < texts.size(); ++i)
        Text_time_locale[i]->setText(texts[i]);
}

void meter_clock_screen::show_meter_clock(const clock_texts& texts)
{
    // The offset of 6 skips the local boxes; what the user had typed into the meter's boxes is
    // overwritten.
    for (std::size_t i = 0; i < texts.size(); ++i)
        Text_time_locale[i + 6]->setText(texts[i]);
}

// Returns the texts as they stand, in the order that parse_meter_clock_boxes expects, so they
// still need checking before use.
meter_clock_screen::clock_texts meter_clock_screen::meter_clock_texts() const
{
    clock_texts texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = Text_time_locale[i + 6]->text();
    return texts;
}

void meter_clock_screen::copy_pc_clock_to_meter_boxes()
{
    // Copies what the local boxes show, not the clock itself, so show_pc_clock has to run first
    // for a current time.
    for (std::size_t i = 0; i < 6; ++i)
        Text_time_locale[i + 6]->setText(Text_time_locale[i]->text());
}

// Finds the picture for a type and address; an unknown type gets the picture for no meter instead
// of an error.
int meter_picture_index(meter_type sug, const QString& idp)
{
    const meter_model* model = find_meter_model(sug);
    if (!model)
        return static_cast<int>(meter_picture::none);
    // The placeholder of the list is an S1 without an address.
    if (model->code == meter_types::s1 && (idp.isEmpty() || idp == none_text))
        return static_cast<int>(meter_picture::none);
    return static_cast<int>(model->picture);
}
