// Start-up, shut-down and the settings file as the window sees it.
#include "app/main_window.h"

#include "base/numeric_text.h"
#include "base/paths.h"
#include "comm/port/udp_endpoint.h"
#include "display/log_screens.h"
#include "display/meter_clock_screen.h"
#include "display/trend_screen.h"
#include "meters/comm_settings_screen.h"
#include "meters/meter_list.h"

#include <QFile>
#include <QFileInfo>
#include <QProgressBar>

#include <cstdio>

namespace {

const QString default_line_settings = QStringLiteral("4800,e,8,1");

} // namespace

void Form_main_window::Form_Load()
{
    catalogue_ = init_parameter_catalogue();
    graph_data_clear(trend_ring_);
    settings_path_ = join_path(platform_.data_folder, QStringLiteral("meters.txt"));
    meter_list_clear(meters_);
    current_screen_ = screen_table;
    // Until meters.txt names one, the log goes where meters.txt is kept.
    log_settings->set_log_folder(default_log_directory());

    const settings_read_result read = read_settings(settings_path_, *this);
    settings_encoding_ = read.encoding;
    int active = read.active_index;

    update_trend_ranges();
    ranges_.seconds_per_sample = static_cast<float>(Timer_update_graph->interval()) / 1000.0f;

    if (log_settings->Option_sec_min[0]->isChecked()) {
        const auto whole = numeric_whole_part(log_settings->Text_log_time_interval->text());
        if (whole && *whole >= 1)
            Timer_update_log->setInterval(*whole * 1000);
    } else {
        Timer_update_log->setInterval(30000);
        log_half_minutes_ = 0;
    }
    enable_timer(Timer_update_log);

    // An index past the meters that were loaded selects the placeholder.
    if (active < 0 || active >= static_cast<int>(meters_.size()))
        active = 0;

    if (meters_.size() > 1) {
        current_meter_ = meters_[static_cast<std::size_t>(active)];
        show_meter_in_boxes(current_meter_);
        // The selection below finds this meter already chosen, so the time
        // screen's caption is set here.
        if (meter_is_selected(current_meter_))
            clock_screen->Label_current_zarvik_idp->setText(QStringLiteral("Zarvik ID : ")
                                                                + shown_description(current_meter_.Desc));
        if (current_screen_ == screen_trend)
            show_trend();
        else
            show_table();
    } else {
        comm_.local_ip_text = platform_.udp ? platform_.udp->local_address() : QString();
        comm_.comm_number_text = QStringLiteral("1");
        comm_.line_settings_text = default_line_settings;
        current_meter_ = placeholder_meter();
        com_mode_ = com_mode_idle;
        show_set_com();
    }

    const bool defaults_taken = meters_.size() <= 1;
    const QString line_settings_before = comm_screen->Text_line_settings->text();
    comm_screen->Text_local_ip->setText(comm_.local_ip_text);
    comm_screen->Text_line_settings->setText(comm_.line_settings_text);
    comm_screen->Combo_comm_number->setEditText(comm_.comm_number_text);
    // The defaults replace a port the settings file opened; when the line
    // settings box did not change, its own action did not reopen the port.
    if (defaults_taken && comm_screen->Text_line_settings->text() == line_settings_before)
        reopen_serial_port();
    show_resolved_device();

    refill_meter_list_box();
    select_row(active);
    translate_captions();

    comm_screen->ProgressBar_set_scan->setVisible(false);
    comm_screen->Label_progressbar->setText(QString());

    protect_unread_settings(read);
}

void Form_main_window::protect_unread_settings(const settings_read_result& read)
{
    if (!read.list_incomplete())
        return;
    // Keep the stored list before the next save replaces it. A file too
    // large to read is moved rather than copied; a pipe or a folder is no
    // list to keep (copying a pipe would block).
    const QString backup = settings_path_ + QStringLiteral(".bak");
    const QFileInfo stored(settings_path_);
    bool copied = false;
    if (stored.isFile()) {
        QFile::remove(backup);
        copied = stored.size() > max_settings_file_bytes ? QFile::rename(settings_path_, backup)
                                                          : QFile::copy(settings_path_, backup);
    }

    QString text;
    if (read.result == settings_read_result::outcome::unreadable) {
        settings_unusable_told_ = true;
        text = QStringLiteral("The settings file %1 could not be opened (%2).").arg(settings_path_, read.what);
    } else {
        text = QStringLiteral("The settings file %1 could not be read completely: reading stopped at line %2 (%3). "
                              "%4 of the meters it lists were loaded.")
                   .arg(settings_path_)
                   .arg(read.stopped_at_line)
                   .arg(read.what)
                   .arg(read.records_named < 0 ? QStringLiteral("None")
                                               : QStringLiteral("%1 of %2").arg(read.records_read).arg(read.records_named));
    }
    if (copied)
        text += QStringLiteral("\r\nThe file as it was is kept as %1.").arg(backup);
    else if (stored.isFile())
        text += QStringLiteral("\r\nA copy could not be made as %1; copy the file by hand before closing the program.")
                    .arg(backup);
    tell(text);
}

bool Form_main_window::save_settings()
{
    // The earlier file stays whole when this fails; the user hears why.
    const file_save_result saved = write_settings(settings_path_, gather_settings());
    // A file that start-up already reported as unusable is not reported again.
    if (!saved && !settings_unusable_told_) {
        const QString text = QStringLiteral("The settings could not be saved to %1: %2\r\nThe file as it was before is kept.")
                                 .arg(settings_path_, saved.error);
        std::fprintf(stderr, "zarvik-reader: %s\n", text.toLocal8Bit().constData());
        tell(text);
    }
    return saved.saved;
}

settings_values Form_main_window::gather_settings() const
{
    settings_values values;
    values.log_directory = log_settings->log_folder();
    values.log_interval_text = log_settings->Text_log_time_interval->text();
    values.log_unit_seconds = log_settings->Option_sec_min[0]->isChecked();
    values.local_ip = comm_screen->Text_local_ip->text();
    values.comm_number = comm_screen->Combo_comm_number->currentText();
    values.line_settings = comm_screen->Text_line_settings->text();
    values.trend_showing = current_screen_ == screen_trend;
    const auto boxes = view_flag_boxes();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        values.view_flags[i] = boxes[i]->isChecked();
    const auto sliders = range_sliders();
    for (std::size_t i = 0; i < sliders.size(); ++i)
        values.sliders[i] = sliders[i]->value();
    values.meters = meters_;
    values.active_index = selected_row();
    values.encoding = settings_encoding_;
    return values;
}

std::array<QCheckBox*, 8> Form_main_window::view_flag_boxes() const
{
    const auto& t = *trend_view;
    return {t.Check_graph_show_voltage, t.Check_graph_show_iv[0], t.Check_graph_show_iv[1], t.Check_graph_show_iv[2],
            t.Check_graph_show_current, t.Check_graph_show_iv[3], t.Check_graph_show_iv[4], t.Check_graph_show_iv[5]};
}

std::array<QSlider*, 4> Form_main_window::range_sliders() const
{
    const auto& t = *trend_view;
    return {t.Slider_voltage_scale, t.Slider_voltage_offset, t.Slider_corrent_scale, t.Slider_current_offset};
}

bool Form_main_window::apply_log_directory(const QString& directory)
{
    // A folder that is not there now (a USB stick not plugged in) stays the
    // log folder; the log goes there again once it is back.
    log_settings->set_log_folder(directory);
    if (!QFileInfo(directory).isDir())
        report_missing_log_folder(directory);
    return true;
}

void Form_main_window::apply_log_interval_text(const QString& text)
{
    log_settings->Text_log_time_interval->setText(text);
}

void Form_main_window::apply_log_unit_seconds(bool seconds)
{
    log_settings->Option_sec_min[seconds ? 0 : 1]->setChecked(true);
}

void Form_main_window::apply_local_ip(const QString& text)
{
    comm_screen->Text_local_ip->setText(text);
    comm_.local_ip_text = text;
}

void Form_main_window::apply_comm_number(const QString& text)
{
    // Display only: choosing a row is what reopens the port.
    comm_screen->Combo_comm_number->setEditText(text);
    comm_.comm_number_text = text;
}

void Form_main_window::apply_line_settings(const QString& text)
{
    comm_screen->Text_line_settings->setText(text);
    comm_.line_settings_text = text;
}

void Form_main_window::apply_trend_showing(bool trend)
{
    current_screen_ = trend ? screen_trend : screen_table;
}

void Form_main_window::apply_view_flag(int which, bool checked)
{
    view_flag_boxes()[static_cast<std::size_t>(which)]->setChecked(checked);
}

bool Form_main_window::apply_slider(int which, int value)
{
    QSlider* slider = range_sliders()[static_cast<std::size_t>(which)];
    if (value < slider->minimum() || value > slider->maximum())
        return false;
    slider->setValue(value);
    return true;
}

void Form_main_window::add_meter(const meter_entry& meter)
{
    meter_list_add(meters_, meter, [this](const QString& text) { tell(text); });
}

QString Form_main_window::default_log_directory() const
{
    return platform_.data_folder;
}
