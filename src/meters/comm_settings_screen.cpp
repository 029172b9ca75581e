/*
 * Builds the communication screen's controls at fixed positions and passes the user's edits and
 * clicks on to members of the class. The constructor creates and fills the controls, then connects
 * them as its last step. After that, the show functions put a meter or a device into the fields,
 * and the scan progress functions drive one bar and one count label. A scan display begins with
 * start_scan_progress, moves with show_scan_progress and ends with one of the two hide functions,
 * which differ in what they leave behind.
 */
#include "meters/comm_settings_screen.h"

#include "base/twips.h"
#include "comm/meter_models.h"

#include <QPixmap>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Returns the widget with its own type, so that one expression can create it, name it, place it
// and store it in a typed member. The widget's parent, given at its creation, owns it.
template <typename Widget>
Widget* named(Widget* widget, const char* name, QRect where)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(where);
    return widget;
}

// The caption is read as Latin-1, so a UTF-8 literal with characters beyond ASCII would show
// wrongly.
QLabel* label(QWidget* parent, const char* name, const char* caption, QRect where)
{
    return named(new QLabel(QString::fromLatin1(caption), parent), name, where);
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, QRect where)
{
    return named(new QPushButton(QString::fromLatin1(caption), parent), name, where);
}

} // namespace

// Every control has this box or one of its two frames as parent, so Qt deletes them along with the
// screen and the member pointers need no clean-up.
comm_settings_screen::comm_settings_screen(QWidget* parent)
    : QGroupBox(QStringLiteral("Comnunication"), parent)
{
    setObjectName(QStringLiteral("Frame_set_comunication"));

    Frame_set_com_zarvik = named(new QGroupBox(QStringLiteral("Zarvik"), this), "Frame_set_com_zarvik",
                                 twips_rect(240, 360, 4200, 2640));
    // Controls with this parent are placed relative to the frame, not the screen, so moving the
    // frame moves them along.
    auto* meter = Frame_set_com_zarvik;
    Label_adress = label(meter, "Label_adress", "Adress", twips_rect(240, 420, 1095, 285));
    Text_comunication_phisical = named(new QLineEdit(QStringLiteral("(none)"), meter), "Text_comunication_phisical",
                                       twips_rect(1440, 360, 2535, 345));
    Label_type = label(meter, "Label_type", "Type", twips_rect(240, 900, 1095, 285));
    Combo_comunication_type = named(new QComboBox(meter), "Combo_comunication_type", twips_rect(1440, 840, 2535, 345));
    // show_meter depends on this: setEditText has no effect on a combo box that is not editable.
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
    // The bar ends at 100 while the count beside it may go higher; show_scan_progress caps the
    // bar's value for that reason.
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
    // Offers ports 1 to 7; the box is editable, so other numbers can be typed.
    for (int port = 1; port <= 7; ++port)
        Combo_comm_number->addItem(QString::number(port));
    Combo_comm_number->setCurrentIndex(0);
    Text_line_settings = named(new QLineEdit(this), "Text_line_settings", twips_rect(2640, 3780, 1455, 345));
    Label_comm_device = label(this, "Label_comm_device", "Device", twips_rect(360, 4320, 1095, 285));
    Text_comm_device = named(new QLineEdit(this), "Text_comm_device", twips_rect(1560, 4260, 2535, 345));
    Text_comm_device->setToolTip(QStringLiteral("The serial device this port number stands for"));
    Command_comm_defaults = button(this, "Command_comm_defaults", "Defaults", twips_rect(1560, 4800, 1455, 375));

    Image2 = named(new QLabel(this), "Image2", twips_rect(4920, 3300, 3240, 3240));
    Image2->setPixmap(QPixmap(QStringLiteral(":/pictures/comm_back.svg")));
    Image2->setScaledContents(true);
    // Must stay last: each connect needs its control to exist already, and the starting values set
    // above then reach no handler.
    connect_actions();
}

void comm_settings_screen::connect_actions()
{
    // textChanged also fires when code sets a different text, so show_meter sets this off as well
    // as typing does.
    connect(Text_comunication_phisical, &QLineEdit::textChanged, this, &comm_settings_screen::address_edited);
    connect(Command_comunication_apply, &QPushButton::clicked, this, &comm_settings_screen::apply_requested);
    connect(Command_comunication_remove, &QPushButton::clicked, this, &comm_settings_screen::remove_requested);
    connect(Command_comunication_clear, &QPushButton::clicked, this, &comm_settings_screen::clear_requested);
    connect(Command_comm_defaults, &QPushButton::clicked, this, &comm_settings_screen::defaults_requested);
    // Only choosing a row puts a typed port number in force.
    connect(Combo_comm_number, &QComboBox::activated, this, &comm_settings_screen::port_number_chosen);
    connect(Text_line_settings, &QLineEdit::textChanged, this, &comm_settings_screen::line_settings_edited);
    connect(Text_local_ip, &QLineEdit::textChanged, this, &comm_settings_screen::local_ip_edited);
    // Fires on Enter or when the field loses focus, so a device name is not passed on at each
    // keystroke.
    connect(Text_comm_device, &QLineEdit::editingFinished, this, &comm_settings_screen::device_edited);
    connect(Command_autoscan_serial, &QPushButton::clicked, this, &comm_settings_screen::serial_scan_requested);
    connect(Command_autoscan_stop, &QPushButton::clicked, this, &comm_settings_screen::scan_stop_requested);
    connect(Command_autoscan_lan, &QPushButton::clicked, this, &comm_settings_screen::lan_scan_requested);
}

// The address goes in first, and if it differs from the one shown, address_edited is set off while
// the description and type still belong to the previous meter. A type code without a known model
// leaves the type box alone.
void comm_settings_screen::show_meter(const meter_entry& meter)
{
    Text_comunication_phisical->setText(meter.IDP);
    Text_comunication_desc->setText(meter.Desc);
    // A bus N4 leaves the type box as it is.
    if (find_meter_model(meter.Sug) && meter.Sug != meter_types::n4_serial)
        Combo_comunication_type->setEditText(meter_model_name(meter.Sug));
}

void comm_settings_screen::show_device(const QString& device)
{
    // Holds back the field's signals until the function returns, so showing a device does not
    // count as the user editing it.
    const QSignalBlocker quiet(Text_comm_device);
    Text_comm_device->setText(device);
}

void comm_settings_screen::start_scan_progress()
{
    // Reset before the bar is shown, so that the value of an earlier scan does not appear.
    ProgressBar_set_scan->setValue(0);
    ProgressBar_set_scan->setVisible(true);
    Label_progressbar->setVisible(true);
    Label_progressbar->setText(QStringLiteral("0"));
}

void comm_settings_screen::show_scan_progress(int n)
{
    // QProgressBar ignores a value outside its range, so without the cap the bar would stop short
    // of full. With n at 120 the bar stands at 100 and the label reads 120.
    ProgressBar_set_scan->setValue(std::min(n, ProgressBar_set_scan->maximum()));
    Label_progressbar->setText(QString::number(n));
}

// The label stays visible but empty, and the bar goes back to 0.
void comm_settings_screen::hide_scan_progress()
{
    ProgressBar_set_scan->setVisible(false);
    ProgressBar_set_scan->setValue(0);
    Label_progressbar->setText(QString());
}

// Unlike hide_scan_progress, this keeps the last value and count in the hidden controls;
// start_scan_progress resets both before the next scan.
void comm_settings_screen::hide_scan_progress_and_count()
{
    ProgressBar_set_scan->setVisible(false);
    Label_progressbar->setVisible(false);
}

// Sets the caller's property on the count label alone, whose text is replaced as a scan runs,
// unlike the fixed captions.
void comm_settings_screen::mark_runtime_texts(const char* property)
{
    Label_progressbar->setProperty(property, true);
}
