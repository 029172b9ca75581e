// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/comm_settings_screen.h"

#include "widgets/picture_label.h"
#include "widgets/program_pictures.h"
#include "base/twips.h"
#include "comm/meter_models.h"

#include <QAbstractItemView>
#include <QPixmap>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Builds the communication settings box from fixed rectangles and turns what happens in it into
// signals, leaving the work itself to whoever connects to them. The constructor creates the
// widgets, wires the device box and the port timer, and leaves the other connections to
// connect_actions. Showing the screen lists the serial ports at once and starts the timer that
// lists them again; hiding it stops the timer. Both the port refresh and show_device change the
// device box with its signals blocked, so device_edited is not sent for them. The scan methods
// only drive the bar and its count.
template <typename Widget>
Widget* named(Widget* widget, const char* name, QRect where)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(where);
    return widget;
}

QLabel* label(QWidget* parent, const char* name, const char* caption, QRect where)
{
    // The parent owns the new widget and deletes it, so the class keeps plain pointers and needs
    // no cleanup.
    return named(new QLabel(QString::fromLatin1(caption), parent), name, where);
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, QRect where)
{
    return named(new QPushButton(QString::fromLatin1(caption), parent), name, where);
}

} // namespace

comm_settings_screen::comm_settings_screen(QWidget* parent)
    : QGroupBox(QStringLiteral("Comnunication"), parent)
{
    setObjectName(QStringLiteral("Frame_set_comunication"));

    Frame_set_com_zarvik = named(new QGroupBox(QStringLiteral("Zarvik"), this), "Frame_set_com_zarvik",
                                 twips_rect(240, 360, 4200, 2640));
    // Children of this group are placed relative to its own corner, not the screen's.
    auto* meter = Frame_set_com_zarvik;
    Label_adress = label(meter, "Label_adress", "Adress", twips_rect(240, 420, 1095, 285));
    Text_comunication_phisical = named(new QLineEdit(none_text, meter), "Text_comunication_phisical",
                                       twips_rect(1440, 360, 2535, 345));
    Label_type = label(meter, "Label_type", "Type", twips_rect(240, 900, 1095, 285));
    Combo_comunication_type = named(new QComboBox(meter), "Combo_comunication_type", twips_rect(1440, 840, 2535, 345));
    // Must be editable, since show_meter sets the type through setEditText, which does nothing on
    // a fixed list.
    Combo_comunication_type->setEditable(true);
    Combo_comunication_type->addItems(meter_model_names());
    Combo_comunication_type->setCurrentIndex(0);
    Label_description = label(meter, "Label_description", "Description", twips_rect(240, 1380, 1095, 285));
    Text_comunication_desc = named(new QLineEdit(meter), "Text_comunication_desc", twips_rect(1440, 1320, 2535, 345));
    Command_comunication_apply = button(meter, "Command_comunication_apply", "Apply", twips_rect(240, 1920, 1695, 375));
    Command_comunication_remove =
        button(meter, "Command_comunication_remove", "Remove", twips_rect(2280, 1920, 1695, 375));

    Frame_set_com_List = named(new QGroupBox(QStringLiteral("Zarvik - List"), this), "Frame_set_com_List",
                               twips_rect(4680, 360, 3600, 2640));
    auto* scans = Frame_set_com_List;
    Command_autoscan_lan = button(scans, "Command_autoscan_lan", "Auto scan LAN", twips_rect(180, 360, 1560, 375));
    Command_autoscan_serial =
        button(scans, "Command_autoscan_serial", "Auto scan Serial", twips_rect(1860, 360, 1560, 375));
    Command_autoscan_stop = button(scans, "Command_autoscan_stop", "Stop scan", twips_rect(180, 840, 1560, 375));
    Command_comunication_clear =
        button(scans, "Command_comunication_clear", "Clean list", twips_rect(1860, 840, 1560, 375));
    ProgressBar_set_scan = named(new QProgressBar(scans), "ProgressBar_set_scan", twips_rect(180, 1440, 2520, 300));
    // This maximum is where show_scan_progress stops the bar; the count beside it may go higher.
    ProgressBar_set_scan->setRange(0, 100);
    ProgressBar_set_scan->setValue(0);
    ProgressBar_set_scan->setTextVisible(false);
    ProgressBar_set_scan->setVisible(false);
    Label_progressbar = label(scans, "Label_progressbar", "", twips_rect(2820, 1440, 600, 300));

    Label_local_ip = label(this, "Label_local_ip", "Local IP", twips_rect(360, 3360, 1095, 285));
    Text_local_ip = named(new QLineEdit(this), "Text_local_ip", twips_rect(1560, 3300, 2535, 345));
    Label_comm = label(this, "Label_comm", "Comm", twips_rect(360, 3840, 1095, 285));
    Combo_comm_number = named(new QComboBox(this), "Combo_comm_number", twips_rect(1560, 3780, 975, 345));
    Combo_comm_number->setEditable(true);
    // Rows 1 to 7 are offered; the box is editable, so another number can be typed.
    for (int port = 1; port <= 7; ++port)
        Combo_comm_number->addItem(QString::number(port));
    Combo_comm_number->setCurrentIndex(0);
    Text_line_settings = named(new QLineEdit(this), "Text_line_settings", twips_rect(2640, 3780, 1455, 345));
    Label_comm_device = label(this, "Label_comm_device", "Device", twips_rect(360, 4320, 1095, 285));
    Text_comm_device = named(new QComboBox(this), "Text_comm_device", twips_rect(1560, 4260, 2535, 345));
    Text_comm_device->setEditable(true);
    // A typed path is taken as it stands; it does not join the list.
    Text_comm_device->setInsertPolicy(QComboBox::NoInsert);
    Text_comm_device->setToolTip(QStringLiteral("The serial device this port number stands for"));
    // Sent on Enter or when the box loses focus, not at each key, so a half-typed path is not
    // reported.
    connect(Text_comm_device->lineEdit(), &QLineEdit::editingFinished, this, &comm_settings_screen::device_edited);
    // Sent when the user picks a row, not when code changes the index, so a refresh cannot start
    // it.
    connect(Text_comm_device, &QComboBox::activated, this, &comm_settings_screen::choose_listed_port);
    Command_comm_defaults = button(this, "Command_comm_defaults", "Defaults", twips_rect(1560, 4800, 1455, 375));

    Image2 = named(new picture_label(program_picture_path(QStringLiteral("comm_back")), this), "Image2",
                   twips_rect(4920, 3300, 3240, 3240));
    Image2->setScaledContents(true);

    // Assistive technology reads a buddy as "labelled by"; without one a box
    // is named by its frame's caption, and a combo box only by its current text.
    Label_adress->setBuddy(Text_comunication_phisical);
    Label_type->setBuddy(Combo_comunication_type);
    Label_description->setBuddy(Text_comunication_desc);
    Label_local_ip->setBuddy(Text_local_ip);
    Label_comm->setBuddy(Combo_comm_number);
    Text_line_settings->setAccessibleName(QStringLiteral("Line settings"));
    Label_comm_device->setBuddy(Text_comm_device);

    // Set before the screen can be shown, as the first showEvent already calls it.
    list_ports_ = [] { return available_serial_ports(); };
    port_list_timer = new QTimer(this);
    port_list_timer->setObjectName(QStringLiteral("port_list_timer"));
    // One second between looks. The timer is not started here but in showEvent.
    port_list_timer->setInterval(1000);
    connect(port_list_timer, &QTimer::timeout, this, &comm_settings_screen::refresh_port_list);
    // Comes last, so the starting texts and rows set above send none of these signals.
    connect_actions();
}

void comm_settings_screen::connect_actions()
{
    // A textChanged signal also follows a setText from code, so show_meter and the set_ methods
    // for these line edits reach the listeners too whenever the text differs.
    connect(Text_comunication_phisical, &QLineEdit::textChanged, this, &comm_settings_screen::address_edited);
    connect(Command_comunication_apply, &QPushButton::clicked, this, &comm_settings_screen::apply_requested);
    connect(Command_comunication_remove, &QPushButton::clicked, this, &comm_settings_screen::remove_requested);
    connect(Command_comunication_clear, &QPushButton::clicked, this, &comm_settings_screen::clear_requested);
    connect(Command_comm_defaults, &QPushButton::clicked, this, &comm_settings_screen::defaults_requested);
    // Only choosing a row puts a typed port number in force.
    connect(Combo_comm_number, &QComboBox::activated, this, &comm_settings_screen::port_number_chosen);
    connect(Text_line_settings, &QLineEdit::textChanged, this, &comm_settings_screen::line_settings_edited);
    connect(Text_local_ip, &QLineEdit::textChanged, this, &comm_settings_screen::local_ip_edited);
    connect(Command_autoscan_serial, &QPushButton::clicked, this, &comm_settings_screen::serial_scan_requested);
    connect(Command_autoscan_stop, &QPushButton::clicked, this, &comm_settings_screen::scan_stop_requested);
    connect(Command_autoscan_lan, &QPushButton::clicked, this, &comm_settings_screen::lan_scan_requested);
}

void comm_settings_screen::show_meter(const meter_entry& meter)
{
    // A changed address sends address_edited at once, while the description and type boxes still
    // hold the previous meter's values.
    Text_comunication_phisical->setText(meter.IDP);
    Text_comunication_desc->setText(meter.Desc);
    // A bus N4 leaves the type box as it is.
    if (find_meter_model(meter.Sug) && meter.Sug != meter_types::n4_serial)
        Combo_comunication_type->setEditText(meter_model_name(meter.Sug));
}

void comm_settings_screen::set_port_lister(port_lister lister)
{
    // Takes effect at the next refresh; the rows already listed stay until then.
    list_ports_ = std::move(lister);
}

void comm_settings_screen::refresh_port_list()
{
    // An empty lister counts as no ports; calling it would throw.
    std::vector<serial_port_item> ports = list_ports_ ? list_ports_() : std::vector<serial_port_item>{};
    // An open list is left alone: it must not change under the pointer.
    if (ports == listed_ || Text_comm_device->view()->isVisible())
        return;
    // Stored only past the check above. If an open list recorded the new ports, later ticks would
    // see no difference and the old rows would stay after it closed.
    listed_ = std::move(ports);

    QLineEdit* edit = Text_comm_device->lineEdit();
    // Text, cursor and selection are read before clear(), which empties the line edit as well.
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    const bool editing = edit->hasSelectedText();
    // This is -1 when nothing is selected, so it is used only if editing is true.
    const int selection_start = edit->selectionStart();
    const int selection_length = edit->selectionLength();

    // Emptying and refilling would send change signals from the box and from its line edit, so
    // both are blocked until the method returns.
    const QSignalBlocker quiet(Text_comm_device);
    const QSignalBlocker quiet_edit(edit);
    Text_comm_device->clear();
    for (const serial_port_item& port : listed_) {
        // The row shows one text and carries the port's value as item data, which
        // choose_listed_port reads back.
        Text_comm_device->addItem(serial_port_item_text(port), serial_port_item_value(port));
        // count() - 1 is the row just added.
        Text_comm_device->setItemData(Text_comm_device->count() - 1, serial_port_item_details(port), Qt::ToolTipRole);
    }
    // The first row added to an empty box becomes the current one and fills in its text. Going
    // back to -1 clears that, so it must come before the saved text is restored.
    Text_comm_device->setCurrentIndex(-1);
    edit->setText(text);
    // setText drops the selection and moves the cursor to the end, so one or the other is put back
    // last.
    if (editing)
        edit->setSelection(selection_start, selection_length);
    else
        edit->setCursorPosition(cursor);
}

void comm_settings_screen::show_device(const QString& device)
{
    const QSignalBlocker quiet(Text_comm_device);
    const QSignalBlocker quiet_edit(Text_comm_device->lineEdit());
    // No row stays selected, because the device need not be in the list. This also clears the
    // text, so the device is written after it.
    Text_comm_device->setCurrentIndex(-1);
    Text_comm_device->setEditText(device);
}

void comm_settings_screen::start_scan_progress()
{
    ProgressBar_set_scan->setValue(0);
    ProgressBar_set_scan->setVisible(true);
    // A failed scan hides the count as well, so it has to be shown again here.
    Label_progressbar->setVisible(true);
    Label_progressbar->setText(QStringLiteral("0"));
}

void comm_settings_screen::show_scan_progress(int n)
{
    // A progress bar ignores a value beyond its range, so it is capped: with a maximum of 100, n =
    // 150 fills the bar while the count reads 150.
    ProgressBar_set_scan->setValue(std::min(n, ProgressBar_set_scan->maximum()));
    Label_progressbar->setText(QString::number(n));
}

void comm_settings_screen::hide_scan_progress()
{
    ProgressBar_set_scan->setVisible(false);
    ProgressBar_set_scan->setValue(0);
    // The count stays visible but empty, unlike after hide_scan_progress_and_count.
    Label_progressbar->setText(QString());
}

void comm_settings_screen::hide_scan_progress_and_count()
{
    // The bar's value and the count's text are kept; start_scan_progress resets both.
    ProgressBar_set_scan->setVisible(false);
    Label_progressbar->setVisible(false);
}

QString comm_settings_screen::device_text() const
{
    // Spaces around a typed path are dropped, and a box holding only spaces gives an empty text.
    return Text_comm_device->currentText().trimmed();
}

void comm_settings_screen::show_scan_finished()
{
    // Uses the bar's own maximum, so it ends full even if the last count was lower.
    ProgressBar_set_scan->setValue(ProgressBar_set_scan->maximum());
}

void comm_settings_screen::choose_listed_port(int index)
{
    // Picking a row puts its display text in the box; the value must replace it, or device_text
    // would return the display text.
    const QString value = Text_comm_device->itemData(index).toString();
    // A row without a value changes nothing and reports nothing.
    if (value.isEmpty())
        return;
    show_device(value);
    // show_device blocks the box's signals, so the choice is announced here, after the box holds
    // the value that listeners will read.
    emit device_edited();
}

void comm_settings_screen::showEvent(QShowEvent* event)
{
    QGroupBox::showEvent(event);
    // Fills the list right away, since the timer's first tick comes only after a full interval.
    refresh_port_list();
    port_list_timer->start();
}

void comm_settings_screen::hideEvent(QHideEvent* event)
{
    // The ports are not polled while the screen is hidden.
    port_list_timer->stop();
    QGroupBox::hideEvent(event);
}

void comm_settings_screen::mark_runtime_texts(const char* property)
{
    // The count is the one label here whose text changes after construction.
    Label_progressbar->setProperty(property, true);
}
