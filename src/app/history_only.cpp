// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/history_only.h"

#include "base/platform.h"
#include "app/platform_qt.h"
#include "app/reader_hand_off.h"
#include "base/stop_signals.h"
#include "i18n/translation_catalogue.h"
#include "i18n/translation_setting.h"
#include "meters/settings_file.h"

#include <QApplication>

namespace {

// Takes the log folder from meters.txt and lets every other value pass.
class log_folder_reader final : public settings_target {
public:
    explicit log_folder_reader(QString data_folder) : data_folder_(std::move(data_folder)) {}
    // An empty folder_ means that no folder was applied, or an empty one; both lead to the data
    // folder.
    QString folder() const { return folder_.isEmpty() ? data_folder_ : folder_; }

    bool apply_log_directory(const QString& directory) override
    {
        folder_ = directory;
        return true;
    }
    void apply_log_interval_text(const QString&) override {}
    void apply_log_unit_seconds(bool) override {}
    void apply_local_ip(const QString&) override {}
    void apply_comm_number(const QString&) override {}
    void apply_line_settings(const QString&) override {}
    void apply_trend_showing(bool) override {}
    void apply_view_flag(int, bool) override {}
    bool apply_slider(int, int) override { return true; }
    void add_meter(const meter_entry&) override {}
    QString default_log_directory() const override { return data_folder_; }

private:
    QString data_folder_;
    QString folder_;
};

} // namespace

QString stored_log_folder(const QString& data_folder)
{
    // The outcome of read_settings is not looked at: if it never applies a folder, the reader
    // still answers with data_folder.
    log_folder_reader reader(data_folder);
    read_settings(settings_file_in(data_folder), reader);
    return reader.folder();
}

history_only::history_only(const history_only_platform& platform)
    : catalogue_(std::make_unique<translation_catalogue>())
{
    // The pointer is captured rather than platform, a reference that need not outlive the
    // constructor: run_history_only passes a temporary. Without a message box the texts are
    // dropped.
    message_box* messages = platform.messages;
    const trans_environment environment{platform.user_store, platform.program_folder,
                                        [messages](const QString& text) {
                                            if (messages)
                                                messages->show(text);
                                        },
                                        platform.user_data_folder};
    // The catalogue is filled before the window is made, because the window gets its captions
    // through the translate service below.
    ReadTrans(*catalogue_, environment);
    history_services services;
    services.messages = platform.messages;
    services.dialogs = platform.dialogs;
    // The window keeps this bare pointer to the catalogue. catalogue_ is declared before window_
    // and so destroyed after it; swapping the two members would leave the pointer dangling while
    // the window goes down.
    services.translate = [catalogue = catalogue_.get(), environment](const QString& text) {
        return GetString(*catalogue, environment, text);
    };
    // The folder is read once, here, and the service repeats that answer; a later change to
    // meters.txt does not reach this window.
    services.log_folder = [folder = stored_log_folder(platform.data_folder)] { return folder; };
    services.user_store = platform.user_store;
    window_ = std::make_unique<history_window>(std::move(services));
    window_->setLocale(translation_locale(GetTransSetting(platform.user_store), QLocale()));
}

// Defined here because the header only declares translation_catalogue, and unique_ptr needs the
// complete type to delete it.
history_only::~history_only() = default;

void history_only::open_files(const QStringList& files)
{
    // Runs for the first files and for those handed over later, so each hand-off also brings the
    // window to the front. An empty list does only that.
    window_->show();
    window_->raise();
    window_->activateWindow();
    if (!files.isEmpty())
        window_->open_files(files);
}

bool history_only::listen_for_files(const QString& name)
{
    // Made and connected once: a second connection would open each handed-over file twice. As a
    // child of this object the listener is deleted with it.
    if (!listener_) {
        listener_ = new hand_off_listener(this);
        connect(listener_, &hand_off_listener::files_received, this, &history_only::open_files);
    }
    return listener_->listen(name);
}

int run_history_only(const platform_services& platform, const QString& hand_off, const QStringList& files)
{
    // Both are declared before history, which keeps pointers to them, and so are destroyed after
    // it.
    qt_message_box messages;
    qt_file_dialogs dialogs;
    history_only history({&messages, &dialogs, platform.user_store, platform.program_folder,
                          platform.user_data_folder, platform.data_folder});
    // Possible only now, since the window comes into being with history and history needs the
    // message box first.
    messages.set_parent(&history.window());
    // A shut-down or a lost session ends it as closing the window does.
    stop_signals session_end(session_end_signals());
    QObject::connect(&session_end, &stop_signals::stop_requested, qApp, &QCoreApplication::quit);
    // The result is ignored on purpose of running on: if another reader has the name, the window
    // still opens its own files but receives none from later starts.
    history.listen_for_files(hand_off);
    history.open_files(files);
    return QApplication::exec();
}
