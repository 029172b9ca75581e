// Switching screens and the controls' wiring.
#include "app/main_window.h"

#include "comm/port/serial_port.h"
#include "comm/port/udp_endpoint.h"
#include "display/log_screens.h"
#include "display/meter_clock_screen.h"
#include "display/trend_screen.h"
#include "display/values_table_screen.h"
#include "i18n/languages_screen.h"
#include "meters/comm_settings_screen.h"

void Form_main_window::connect_controls()
{
    connect(List_zarviks, &QListWidget::itemSelectionChanged, this, &Form_main_window::List_zarviks_Click);
    connect(Command_set_comunication, &QPushButton::clicked, this, &Form_main_window::Command_set_comunication_Click);

    auto* c = comm_screen;
    connect(c->Text_comunication_phisical, &QLineEdit::textChanged, this,
            &Form_main_window::Text_comunication_phisical_Change);
    connect(c->Command_comunication_apply, &QPushButton::clicked, this,
            &Form_main_window::Command_comunication_apply_Click);
    connect(c->Command_comunication_remove, &QPushButton::clicked, this,
            &Form_main_window::Command_comunication_remove_Click);
    connect(c->Command_comunication_clear, &QPushButton::clicked, this,
            &Form_main_window::Command_comunication_clear_Click);
    connect(c->Command_comm_defaults, &QPushButton::clicked, this, &Form_main_window::Command_comm_defaults_Click);
    // Only choosing a row puts a typed port number in force.
    connect(c->Combo_comm_number, &QComboBox::activated, this, &Form_main_window::Combo_comm_number_Click);
    connect(c->Text_line_settings, &QLineEdit::textChanged, this, &Form_main_window::Text_line_settings_Change);
    connect(c->Text_local_ip, &QLineEdit::textChanged, this, &Form_main_window::Text_local_ip_Change);
    connect(c->Text_comm_device, &QLineEdit::editingFinished, this, &Form_main_window::Text_comm_device_Change);
    connect(c->Command_autoscan_serial, &QPushButton::clicked, this, &Form_main_window::Command_autoscan_serial_Click);
    connect(c->Command_autoscan_stop, &QPushButton::clicked, this, &Form_main_window::Command_autoscan_stop_Click);
    connect(c->Command_autoscan_lan, &QPushButton::clicked, this, &Form_main_window::Command_autoscan_lan_Click);

    auto* t = clock_screen;
    connect(t->Command_copy_time_to_zarvik, &QPushButton::clicked, this,
            &Form_main_window::Command_copy_time_to_zarvik_Click);
    connect(t->Command_read_meter_time, &QPushButton::clicked, this, &Form_main_window::Command_read_meter_time_Click);
    connect(t->Command_send_meter_time, &QPushButton::clicked, this, &Form_main_window::Command_send_meter_time_Click);
    connect(t->Command_send_time_to_all, &QPushButton::clicked, this,
            &Form_main_window::Command_send_time_to_all_Click);

    connect(log_settings->Text_log_time_interval, &QLineEdit::textChanged, this,
            &Form_main_window::Text_log_time_interval_Change);
    for (auto* option : log_settings->Option_sec_min) {
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                Text_log_time_interval_Change();
        });
    }

    for (auto* slider : range_sliders())
        connect(slider, &QSlider::valueChanged, this, &Form_main_window::update_trend_ranges);

    connect(Timer_serial, &QTimer::timeout, this, &Form_main_window::Timer_serial_Timer);
    connect(Timer_ethernet, &QTimer::timeout, this, &Form_main_window::Timer_ethernet_Timer);
    connect(Timer_update_graph, &QTimer::timeout, this, &Form_main_window::Timer_update_graph_Timer);
    connect(Timer_get_time, &QTimer::timeout, this, &Form_main_window::Timer_get_time_Timer);
    if (platform_.serial)
        connect(platform_.serial, &serial_port::bytes_arrived, this, &Form_main_window::serial_bytes_arrived);
    if (platform_.udp)
        connect(platform_.udp, &udp_endpoint::data_arrival, this, &Form_main_window::udp_data_arrival);
    connect_trend_controls();
    connect_translation_controls();
    connect_log_controls();
}

void Form_main_window::update_trend_ranges()
{
    ranges_.voltage_bottom = static_cast<float>(trend_view->Slider_voltage_offset->value());
    ranges_.voltage_top = ranges_.voltage_bottom + static_cast<float>(trend_view->Slider_voltage_scale->value());
    ranges_.current_bottom = static_cast<float>(trend_view->Slider_current_offset->value());
    ranges_.current_top = ranges_.current_bottom + static_cast<float>(trend_view->Slider_corrent_scale->value());
}

void Form_main_window::Command_set_comunication_Click()
{
    if (current_screen_ == screen_table)
        show_set_com();
    else
        show_table();
}

void Form_main_window::hide_scan_progress()
{
    comm_screen->ProgressBar_set_scan->setVisible(false);
    comm_screen->ProgressBar_set_scan->setValue(0);
    comm_screen->Label_progressbar->setText(QString());
}

void Form_main_window::stop_running_scan(bool update_trend)
{
    if (com_mode_ != com_mode_scanning)
        return;
    com_mode_ = com_mode_idle;
    hide_scan_progress();
    // The trend screen draws once more before the serial timer stops.
    if (update_trend)
        Timer_update_graph_Timer();
    Timer_serial->stop();
}

void Form_main_window::show_only_frame(QGroupBox* frame)
{
    for (auto* content : content_frames()) {
        if (content != table)
            content->setVisible(content == frame);
    }
    if (frame)
        frame->raise();
}

void Form_main_window::start_polling_selected_meter(bool require_address)
{
    if (current_meter_.Sug == 4) {
        Timer_serial->stop();
        enable_timer(Timer_ethernet);
        return;
    }
    if (require_address && !meter_is_selected(current_meter_))
        return;
    enable_timer(Timer_serial);
    Timer_ethernet->stop();
    poll_.poll_index = 0;
    com_mode_ = com_mode_polling;
}

void Form_main_window::show_table()
{
    stop_running_scan();
    Timer_get_time->stop();
    table->reset_cells();
    current_screen_ = screen_table;
    show_only_frame(nullptr);
    enable_timer(Timer_update_log);
    start_polling_selected_meter(true);
}

void Form_main_window::show_log()
{
    stop_running_scan();
    Timer_get_time->stop();
    current_screen_ = screen_log;
    show_only_frame(log_pane);
    enable_timer(Timer_update_log);
    start_polling_selected_meter(false);
}

void Form_main_window::show_trend()
{
    stop_running_scan(true);
    Timer_get_time->stop();
    current_screen_ = screen_trend;
    show_only_frame(trend_view);
    enable_timer(Timer_update_log);
    start_polling_selected_meter(true);
}

void Form_main_window::show_set_com()
{
    current_screen_ = screen_set_com;
    Timer_update_log->stop();
    Timer_get_time->stop();
    show_only_frame(comm_screen);
}

void Form_main_window::show_set_time()
{
    current_screen_ = screen_set_time;
    clock_screen->show_picture(meter_picture_index(current_meter_.Sug, current_meter_.IDP));
    show_only_frame(clock_screen);
    enable_timer(Timer_get_time);
    Timer_update_log->stop();
}

void Form_main_window::show_set_log()
{
    current_screen_ = screen_set_log;
    log_settings->Text_log_dir_path->setText(log_settings->log_folder());
    show_next_log_file();
    show_only_frame(log_settings);
    Timer_get_time->stop();
    enable_timer(Timer_update_log);
}

void Form_main_window::show_set_trend()
{
    current_screen_ = screen_set_log;
    show_only_frame(Frame_set_trend);
    Timer_get_time->stop();
    enable_timer(Timer_update_log);
}

void Form_main_window::show_set_languages()
{
    current_screen_ = screen_set_languages;
    show_only_frame(languages);
    enable_timer(Timer_update_log);
}
