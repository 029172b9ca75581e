// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/platform.h"
#include "comm/link_status.h"
#include "comm/parameter_catalogue.h"
#include "comm/meter_poller.h"
#include "comm/traffic_event.h"
#include "display/site_rows.h"
#include "display/trend_ring.h"
#include "display/trend_scales.h"
#include "i18n/translation_catalogue.h"
#include "meters/meter_entry.h"
#include "meters/settings_file.h"

#include <QAction>
#include <QGroupBox>
#include <QListWidget>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class Form_about;
class help_window;
class comm_settings_screen;
class languages_screen;
class log_pane_screen;
class log_settings_screen;
class meter_clock_screen;
class site_screen;
class trend_screen;
class traffic_view;
class history_window;
class values_table_screen;

// Screen codes held in current_screen.
enum screen_code : int {
    screen_table = 0,
    screen_log = 1,
    screen_trend = 2,
    screen_set_com = 3,
    screen_set_time = 5,
    screen_set_log = 6,
    screen_set_languages = 7,
    // Every meter of the list at a glance.
    screen_site = 8,
};

// Vertical ranges of the trend and the sample spacing.
using trend_ranges = trend_scales;

class Form_main_window final : public QMainWindow, private settings_target {
    Q_OBJECT
public:
    explicit Form_main_window(const platform_services& platform, QWidget* parent = nullptr);
    ~Form_main_window() override;

    // Start-up: reads meters.txt and opens the first screen. Run once.
    void Form_Load();
    // Writes meters.txt; used by closing the window, Exit and "Save settings".
    bool save_settings();

    // Public operations of the window.
    void form_meter_list_add(const QString& f_idp, const QString& f_desc, qint32 f_Sug);
    void form_set_parameter_screen_table(qint32 Parameter_index, float parameter_value);
    // The same for a value that arrived at this monotonic clock reading.
    void form_set_parameter_screen_table(qint32 Parameter_index, float parameter_value, double arrived_at);
    void form_set_time_screen_clock(qint32 f_hour, qint32 f_min, qint32 f_sec, qint32 f_day_of_month,
                                    qint32 f_month, qint32 f_year, qint32 f_day_of_week);

    void show_table();
    void show_log();
    void show_trend();
    void show_set_com();
    void show_set_time();
    void show_set_log();
    void show_set_trend();
    void show_set_languages();
    // The whole site: every meter of the list polled in turn.
    void show_site();

    // Re-layout for an inner size in twips; below 6000 in either nothing moves.
    void Form_Resize(int width_twips, int height_twips);

    // State, readable by tests.
    const meter_list& meters() const { return meters_; }
    const meter_entry& current_meter() const { return current_meter_; }
    int current_screen() const { return current_screen_; }
    int com_mode() const { return poller_->com_mode(); }
    const comm_texts& comm() const { return poller_->comm(); }
    const poll_state& polling() const { return poller_->polling(); }
    const meter_poller& poller() const { return *poller_; }
    const trend_ranges& ranges() const { return ranges_; }
    const parameter_catalogue& catalogue() const { return catalogue_; }
    const trend_ring& trend() const { return trend_ring_; }
    QString settings_path() const { return settings_path_; }

signals:
    // The program must end now (window closed or Exit chosen).
    void program_ended();

public slots:
    // The meter list and the communication settings screen.
    void List_zarviks_Click();
    void Command_set_comunication_Click();
    void Command_comunication_apply_Click();
    void Command_comunication_remove_Click();
    void Command_comunication_clear_Click();
    void Command_comm_defaults_Click();
    void Combo_comm_number_Click();
    void Text_line_settings_Change();
    void Text_local_ip_Change();
    void Text_comunication_phisical_Change();
    void Text_comm_device_Change();

    // Polling and scanning.
    void Timer_serial_Timer();
    void Timer_ethernet_Timer();
    void Command_autoscan_serial_Click();
    void Command_autoscan_stop_Click();
    void Command_autoscan_lan_Click();

    // The trend screen.
    void Timer_update_graph_Timer();
    void Command_graph_auto_Click();
    void Command_graph_reset_Click();
    void Picture_graph_MouseMove(QPointF position);

    // The CSV log: the interval, and a line of the 40 values per due tick.
    void Text_log_time_interval_Change();
    void Timer_update_log_Timer();

    // The meter clock screen.
    void Timer_get_time_Timer();
    void Command_copy_time_to_zarvik_Click();
    void Command_read_meter_time_Click();
    void Command_send_meter_time_Click();
    void Command_send_time_to_all_Click();

    // The languages screen.
    void Command_find_translation_file_Click();
    void Command_set_language_Click();
    void Command_set_language_hebrew_Click();
    void Command_set_lengauge_none_Click();
    void Command_write_language_Click();

    // The site screen: a double click on a row chooses that meter and shows its table.
    void Table_site_DoubleClick(int row);

    // The status bar and the traffic view, told by the engine.
    void show_link_status(const link_status& status);
    void show_scan_finished(int answered, int added);
    void show_lan_discovery_result(int replies, int added);
    // The status bar's result field: scan and discovery results, and what
    // the start could not do (a demo without its LAN meters).
    void show_result(const QString& text);
    void record_traffic(const traffic_event& event);
    // "Save…" in the traffic view: the lines it shows, into a file the user picks.
    void save_traffic();
    // Opens the traffic view beside the window; no screen or timer changes.
    void show_traffic_view();

    // The History window: logs drawn against time.
    void open_history(const QStringList& files);
    void menuitem_open_log_Click();
    void Command_open_meter_log_Click();
    void export_trend_picture();
    history_window* history() const { return history_.get(); }

    // Help, the LAN meter's web page and the about box.
    void menuitem_help_Click();
    // The help pages in the program's own window (when no browser shows them).
    void show_help_window(const QString& page);
    void menuitem_explore_Click();
    void menuitem_about_Click();

public:
    // Translates the captions of the window (start-up and the language buttons).
    void translate_captions();
    const translation_catalogue& translation() const { return translation_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Controls, by their design names.
    QScrollArea* client_scroller = nullptr;
    QWidget* client = nullptr;
    QGroupBox* Frame_list = nullptr;
    QListWidget* List_zarviks = nullptr;
    QPushButton* Command_set_comunication = nullptr;
    values_table_screen* table = nullptr;
    log_pane_screen* log_pane = nullptr;
    trend_screen* trend_view = nullptr;
    comm_settings_screen* comm_screen = nullptr;
    meter_clock_screen* clock_screen = nullptr;
    log_settings_screen* log_settings = nullptr;
    QGroupBox* Frame_set_trend = nullptr;
    languages_screen* languages = nullptr;
    site_screen* site = nullptr;

    QTimer* Timer_serial = nullptr;
    QTimer* Timer_ethernet = nullptr;
    QTimer* Timer_update_graph = nullptr;
    QTimer* Timer_update_log = nullptr;
    QTimer* Timer_get_time = nullptr;
    // Refreshes the age of the last reply in the status bar, only while the
    // window shows and there is an age to show.
    QTimer* Timer_status_age = nullptr;

    // The status bar: the link to the selected meter, and the latest result
    // of a scan or a discovery.
    QLabel* Label_status_link = nullptr;
    QLabel* Label_status_result = nullptr;
    traffic_view* traffic = nullptr;

    QMenu* menuitem_file = nullptr;
    QAction* menuitem_save_list = nullptr;
    QAction* menuitme_save_trend = nullptr;
    QAction* menuitem_sep3 = nullptr;
    QAction* menuitem_open_log = nullptr;
    QAction* menuitem_explore = nullptr;
    QAction* menuitem_sep0 = nullptr;
    QAction* menuitem_exit = nullptr;
    QMenu* menuitem_view = nullptr;
    QAction* menuitme_table = nullptr;
    QAction* menuitem_trend = nullptr;
    QAction* menuitem_set_log = nullptr;
    QAction* menuitem_sep1 = nullptr;
    QAction* menuitem_traffic = nullptr;
    QAction* menuitem_site = nullptr;
    QMenu* menuitem_settings = nullptr;
    QAction* menuitem_set_comunication = nullptr;
    QAction* menuitme_set_trend = nullptr;
    QAction* menuitem_set_time = nullptr;
    QAction* menuitem_set_language = nullptr;
    QMenu* menuitem_bar_help = nullptr;
    QAction* menuitem_help = nullptr;
    QAction* menuitem_about = nullptr;

    // The content frames in re-layout order.
    std::array<QGroupBox*, 9> content_frames() const;

    void refill_meter_list_box();

    // settings_target: the settings reader sets the controls through these.
    bool apply_log_directory(const QString& directory) override;
    void apply_log_interval_text(const QString& text) override;
    void apply_log_unit_seconds(bool seconds) override;
    void apply_local_ip(const QString& text) override;
    void apply_comm_number(const QString& text) override;
    void apply_line_settings(const QString& text) override;
    void apply_trend_showing(bool trend) override;
    void apply_view_flag(int which, bool checked) override;
    bool apply_slider(int which, int value) override;
    void add_meter(const meter_entry& meter) override;
    QString default_log_directory() const override;

    void give_window_icon_once();
    settings_values gather_settings() const;
    void protect_unread_settings(const settings_read_result& read);

    void build_menus();
    void build_timers();
    void build_status_bar();
    void open_at_design_size_within_screen();
    void refresh_link_status();
    void update_status_age_timer();
    void connect_controls();
    void connect_poller();
    void connect_comm_controls();
    void connect_clock_controls();
    void select_row(int row);
    int selected_row() const;
    // The meter that values and clock reads are for.
    void make_current(const meter_entry& meter);
    void set_current_screen(int screen);
    void start_polling_selected_meter(bool require_address);
    void stop_running_scan(bool update_trend = false);
    void show_only_frame(QGroupBox* frame);
    void update_trend_ranges();
    void show_resolved_device();
    void tell(const QString& text);
    void enable_timer(QTimer* timer);
    void connect_trend_controls();
    void draw_trend();
    void connect_log_controls();
    // The interval text made valid and, in minutes mode, whether it is time.
    bool log_line_is_due();
    void write_log_line();
    // A log failure is told once until it changes or a line gets written.
    void report_log_failure(const QString& failure, const QString& text);
    void report_missing_log_folder(const QString& folder);
    // The log settings screen's file the next line goes to.
    void show_next_log_file();
    void Command_open_log_folder_Click();
    void connect_translation_controls();
    // Dates beside the captions follow the language they are translated into.
    void take_translation_locale();
    void connect_history_controls();
    void connect_site_controls();
    // Polls every meter of the list for the site screen, the selected one in full.
    void poll_site();
    // Back from the site screen to polling the selected meter alone.
    void leave_site();
    // What a meter's turn brought (`target`: its place in the list).
    void take_site_turn(int target, const std::function<void(site_meter&)>& take);
    void refresh_site();
    void translate_site_captions();
    // The log file of the selected meter while logging is on, when it exists.
    std::optional<QString> meter_log_to_open() const;
    void translate_history_captions();
    // The History captions that the window's own template leaves out.
    QStringList history_caption_sources() const;
    QString caption(const QString& text);
    // The program's own texts beyond the captions: the traffic window, what
    // a screen reader says, the status bar, messages of ours.
    QString own_text(const QString& text);
    void translate_own_texts();
    QStringList own_text_sources();
    trans_environment translation_environment();

    platform_services platform_;
    meter_list meters_;
    meter_entry current_meter_;
    int current_screen_ = screen_table;
    meter_poller* poller_ = nullptr;
    trend_ranges ranges_;
    parameter_catalogue catalogue_{};
    trend_ring trend_ring_;
    QString settings_path_;
    // meters.txt is written back in the encoding it was read in.
    text_encoding settings_encoding_ = text_encoding::program;
    // Start-up told the user that meters.txt cannot be used.
    bool settings_unusable_told_ = false;
    qint16 log_half_minutes_ = 0;
    // The full meter list was told since it last had room.
    bool list_full_told_ = false;
    // The log failure last told to the user; empty after a line was written.
    QString log_failure_told_;
    bool ended_ = false;
    bool icon_given_ = false;
    translation_catalogue translation_;
    QLocale dates_locale_;
    Form_about* about_ = nullptr;
    help_window* help_ = nullptr;
    // Made when first opened; a window of its own, not a child of this one.
    std::unique_ptr<history_window> history_;
    std::vector<site_meter> site_meters_;
    // Nothing to show before the engine has told anything.
    std::optional<link_status> link_status_;
};
