#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

// The communication settings screen: one meter's definition, the scans, and
// the serial port and local address in force.
class comm_settings_screen final : public QGroupBox {
    Q_OBJECT
public:
    explicit comm_settings_screen(QWidget* parent);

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
    QLineEdit* Text_comm_device = nullptr;
    QLabel* Image2 = nullptr;
};
