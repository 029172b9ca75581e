// SPDX-License-Identifier: GPL-3.0-or-later
// The History window as the main window opens it: File → Open log…, the
// selected meter's log from the log screen and the trend, and the trend's
// picture saved as shown.
#include "app/main_window.h"

#include "base/file_writes.h"
#include "logs/csv_log.h"
#include "display/log_screens.h"
#include "display/trend_screen.h"
#include "history/history_captions.h"
#include "history/history_window.h"
#include "history/report_captions.h"
#include "meters/meter_list.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

namespace {
// Opens the History window from the File menu, the log screen and the trend's menu, and saves the
// trend as a PNG picture. The window is built on first use in open_history and then kept. A
// meter's log is found from the log folder and the meter's description, and is opened only if that
// file exists. The two trend menu entries keep their untranslated caption in a property, which
// both the translation and the list of captions read.
constexpr char no_meter_log_caption[] = "There is no log of this meter yet.";
} // namespace

void Form_main_window::connect_history_controls()
{
    connect(log_settings, &log_settings_screen::open_meter_log_requested, this,
            &Form_main_window::Command_open_meter_log_Click);
    connect(trend_view->menuitem_graph_export_picture, &QAction::triggered, this,
            &Form_main_window::export_trend_picture);
    // The path is worked out again at the click, because the file may have gone since the menu
    // opened.
    connect(trend_view->menuitem_graph_open_history, &QAction::triggered, this, [this] {
        if (const auto path = meter_log_to_open())
            open_history({*path});
    });
    connect(trend_view, &trend_screen::graph_menu_opening, this,
            [this] { trend_view->menuitem_graph_open_history->setEnabled(meter_log_to_open().has_value()); });
}

void Form_main_window::translate_history_captions()
{
    for (QAction* action : {trend_view->menuitem_graph_export_picture, trend_view->menuitem_graph_open_history}) {
        // The caption as built stays in a property: the text shows its translation.
        if (!action->property("caption").isValid())
            action->setProperty("caption", action->text());
        // The lookup starts from the kept caption: after one change of language the shown text is
        // itself a translation and no longer a source.
        action->setText(caption(action->property("caption").toString()));
    }
    // A window not built yet needs nothing here; open_history gives it the locale in force at that
    // time.
    if (history_) {
        history_->setLocale(dates_locale_);
        history_->translate_captions();
    }
}

QStringList Form_main_window::history_caption_sources() const
{
    QStringList captions;
    for (QAction* action : {trend_view->menuitem_graph_export_picture, trend_view->menuitem_graph_open_history}) {
        const QVariant source = action->property("caption");
        // Before the first translation there is no property, and the action's text is still the
        // source.
        captions << (source.isValid() ? source.toString() : action->text());
    }
    captions << QString::fromUtf8(no_meter_log_caption) << history_caption_texts() << report_caption_texts();
    captions.removeDuplicates();
    return captions;
}

std::optional<QString> Form_main_window::meter_log_to_open() const
{
    // The trend's entry also wants saving to be switched on. The log screen's button does not ask
    // for that and opens an existing log either way.
    if (!meter_is_selected(current_meter_) || !log_settings->saves_to_file())
        return std::nullopt;
    const auto path = csv_log_file_path(log_settings->log_folder(), current_meter_.Desc);
    // There may be no path at all, when the description does not make a file name. The file test
    // turns down a missing file and a folder of that name.
    if (!path || !QFileInfo(*path).isFile())
        return std::nullopt;
    return path;
}

void Form_main_window::open_history(const QStringList& files)
{
    if (!history_) {
        history_services services;
        services.messages = platform_.messages;
        services.dialogs = platform_.dialogs;
        // The lambdas ask the main window at each call, so a later change of language or log
        // folder reaches the window without building it anew.
        services.translate = [this](const QString& text) { return caption(text); };
        services.log_folder = [this] { return log_settings->log_folder(); };
        services.user_store = platform_.user_store;
        history_ = std::make_unique<history_window>(std::move(services));
        history_->setLocale(dates_locale_);
    }
    history_->show();
    history_->raise();
    history_->activateWindow();
    // An empty list just brings the window to the front, which is how the File menu uses it.
    if (!files.isEmpty())
        history_->open_files(files);
}

void Form_main_window::menuitem_open_log_Click()
{
    open_history({});
    // This relies on open_history having created the window just before.
    history_->ask_for_files();
}

void Form_main_window::Command_open_meter_log_Click()
{
    const auto path = meter_is_selected(current_meter_)
        ? csv_log_file_path(log_settings->log_folder(), current_meter_.Desc)
        : std::nullopt;
    if (!path || !QFileInfo(*path).isFile()) {
        tell(caption(QString::fromUtf8(no_meter_log_caption)));
        return;
    }
    open_history({*path});
}

void Form_main_window::export_trend_picture()
{
    if (!platform_.dialogs)
        return;
    const QString suggested = QDir(log_settings->log_folder()).filePath(QStringLiteral("trend.png"));
    const QString path = platform_.dialogs->save_file_name(this, caption(QStringLiteral("Export picture")), suggested,
                                                           QStringLiteral("PNG (*.png)"));
    // An empty path means the dialog was cancelled, so nothing is written.
    if (path.isEmpty())
        return;
    // The picture is encoded in memory first, so that the file is written in one go from the
    // finished bytes.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    trend_view->Picture_graph->grab().save(&buffer, "PNG");
    const file_save_result saved = save_file_whole(path, bytes);
    // Both texts go in with one arg call: a "%2" inside the path, as in "50%2.png", is then not
    // taken for a placeholder.
    if (!saved)
        tell(caption(QString::fromUtf8(history_caption::cannot_write)).arg(QDir::toNativeSeparators(path), saved.error));
}
