// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/port/serial_port_list.h"
#include "meters/meter_entry.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <vector>

// The communication settings screen: one meter's definition, the scans, and
// the serial port and local address in force.
class comm_settings_screen final : public QGroupBox {
    Q_OBJECT
public:
    explicit comm_settings_screen(QWidget* parent);

    using port_lister = std::function<std::vector<serial_port_item>()>;
    // Where the Device box's list comes from (the system's ports by default).
    void set_port_lister(port_lister lister);
    // Puts the computer's ports in the Device box's list; the text in the
    // box, typed or shown, stays as it is.
    void refresh_port_list();
    // The device the port number stands for, shown without telling anyone.
    void show_device(const QString& device);
    // The device in the box: typed, or the value of the chosen port.
    QString device_text() const;
    // The scan went through every address: the bar stands at its end.
    void show_scan_finished();

    QGroupBox* Frame_set_com_zarvik = nullptr;
    QLabel* Label_adress = nullptr;
    QLineEdit* Text_comunication_phisical = nullptr;
    QLabel* Label_type = nullptr;
    QComboBox* Combo_comunication_type = nullptr;
    QLabel* Label_description = nullptr;
    QLineEdit* Text_comunication_desc = nullptr;
    QPushButton* Command_comunication_apply = nullptr;
    QPushButton* Command_comunication_remove = nullptr;

    QGroupBox* Frame_set_com_List = nullptr;
    QPushButton* Command_autoscan_lan = nullptr;
    QPushButton* Command_autoscan_serial = nullptr;
    QPushButton* Command_autoscan_stop = nullptr;
    QProgressBar* ProgressBar_set_scan = nullptr;
    QLabel* Label_progressbar = nullptr;
    QPushButton* Command_comunication_clear = nullptr;

    QPushButton* Command_comm_defaults = nullptr;
    QLabel* Label_local_ip = nullptr;
    QLineEdit* Text_local_ip = nullptr;
    QLabel* Label_comm = nullptr;
    QComboBox* Combo_comm_number = nullptr;
    QLineEdit* Text_line_settings = nullptr;
    // The device the port number resolves to; editable, stored per user.
    QLabel* Label_comm_device = nullptr;
    QComboBox* Text_comm_device = nullptr;
    QLabel* Image2 = nullptr;
    // Lists the ports again while the screen shows, so an adapter plugged in
    // now appears without a restart.
    QTimer* port_list_timer = nullptr;

    // The meter definition boxes.
    void show_meter(const meter_entry& meter);
    QString address_text() const { return Text_comunication_phisical->text(); }
    void set_address_text(const QString& text) { Text_comunication_phisical->setText(text); }
    QString description_text() const { return Text_comunication_desc->text(); }
    void set_description_text(const QString& text) { Text_comunication_desc->setText(text); }
    void clear_description() { Text_comunication_desc->clear(); }
    QString model_text() const { return Combo_comunication_type->currentText(); }

    // The communication values as typed; setting one runs its change action.
    QString comm_number_text() const { return Combo_comm_number->currentText(); }
    void set_comm_number_text(const QString& text) { Combo_comm_number->setEditText(text); }
    QString line_settings_text() const { return Text_line_settings->text(); }
    void set_line_settings_text(const QString& text) { Text_line_settings->setText(text); }
    QString local_ip_text() const { return Text_local_ip->text(); }
    void set_local_ip_text(const QString& text) { Text_local_ip->setText(text); }

    // The scan's progress: n is the number shown (address + 1).
    void start_scan_progress();
    void show_scan_progress(int n);
    void hide_scan_progress();
    // A failed scan hides the count as well.
    void hide_scan_progress_and_count();

    // Marks with property the texts this screen fills in while it runs: they
    // are no captions.
    void mark_runtime_texts(const char* property);

signals:
    // What the user did on this screen.
    void address_edited();
    void apply_requested();
    void remove_requested();
    void clear_requested();
    void defaults_requested();
    void port_number_chosen(); // a row of the port box was chosen
    void line_settings_edited();
    void local_ip_edited();
    // The user finished typing a device or chose one from the list.
    void device_edited();
    void serial_scan_requested();
    void scan_stop_requested();
    void lan_scan_requested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void connect_actions();
    void choose_listed_port(int index);

    port_lister list_ports_;
    std::vector<serial_port_item> listed_;
};
