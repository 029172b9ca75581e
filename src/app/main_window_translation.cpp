// SPDX-License-Identifier: GPL-3.0-or-later
// The languages screen and the translation of the window's captions.
#include "app/main_window.h"

#include "app/own_messages.h"
#include "base/paths.h"
#include "comm/link_status_text.h"
#include "display/meter_clock_screen.h"
#include "display/traffic_view.h"
#include "display/values_table_screen.h"
#include "display/comm_settings_screen.h"
#include "display/languages_screen.h"
#include "i18n/translation_setting.h"
#include "display/window_translation.h"

#include <QDir>

#include <algorithm>

void Form_main_window::connect_translation_controls()
{
    using screen = languages_screen;
    connect(languages, &screen::find_file_requested, this, &Form_main_window::Command_find_translation_file_Click);
    connect(languages, &screen::read_file_requested, this, &Form_main_window::Command_set_language_Click);
    connect(languages, &screen::hebrew_requested, this, &Form_main_window::Command_set_language_hebrew_Click);
    connect(languages, &screen::default_requested, this, &Form_main_window::Command_set_lengauge_none_Click);
    connect(languages, &screen::write_file_requested, this, &Form_main_window::Command_write_language_Click);

    // Texts the program fills in while it runs are no captions of a template.
    table->mark_runtime_texts(runtime_text_property);
    clock_screen->mark_runtime_texts(runtime_text_property);
    comm_screen->mark_runtime_texts(runtime_text_property);
}

trans_environment Form_main_window::translation_environment()
{
    return trans_environment{platform_.user_store, platform_.program_folder, [this](const QString& text) { tell(text); },
                             platform_.user_data_folder};
}

void Form_main_window::translate_captions()
{
    TransForm(this, translation_, translation_environment());
    take_translation_locale();
    translate_history_captions();
    translate_site_captions();
    translate_own_texts();
}

void Form_main_window::take_translation_locale()
{
    dates_locale_ = translation_locale(GetTransSetting(platform_.user_store), QLocale());
}

QString Form_main_window::caption(const QString& text)
{
    return GetString(translation_, translation_environment(), text);
}

QString Form_main_window::own_text(const QString& text)
{
    return find_translation(translation_, translation_environment(), text);
}

namespace {
// The title a window was built with, before any translation.
constexpr char source_title_property[] = "source_title";

QString source_title(QWidget* window)
{
    if (!window->property(source_title_property).isValid())
        window->setProperty(source_title_property, window->windowTitle());
    return window->property(source_title_property).toString();
}
} // namespace

void Form_main_window::translate_own_texts()
{
    // The traffic window's buttons are captions like this window's.
    TransForm(traffic, translation_, translation_environment());
    traffic->setWindowTitle(own_text(source_title(traffic)));
    translate_accessible_texts(this, [this](const QString& text) { return own_text(text); });
    refresh_link_status();
}

QStringList Form_main_window::own_text_sources()
{
    QStringList sources{source_title(traffic)};
    for (const trans_entry& entry : caption_template(traffic, translation_))
        sources << entry.msgid;
    sources << accessible_text_sources(this) << link_status_texts() << own_message_texts();
    sources.removeDuplicates();
    return sources;
}

void Form_main_window::Command_find_translation_file_Click()
{
    if (!platform_.dialogs)
        return;
    const QString picked = platform_.dialogs->open_file_name(this);
    if (!picked.isEmpty())
        languages->set_translation_file_text(QDir::toNativeSeparators(picked));
}

void Form_main_window::Command_set_language_Click()
{
    const auto environment = translation_environment();
    SaveTransSetting(platform_.user_store, languages->translation_file_text());
    ReadTrans(translation_, environment);
    TransForm(this, translation_, environment);
    take_translation_locale();
    translate_history_captions();
    translate_site_captions();
    translate_own_texts();
}

void Form_main_window::Command_set_language_hebrew_Click()
{
    languages->set_translation_file_text(join_path(platform_.program_folder, QStringLiteral("Hebrew.po")));
    Command_set_language_Click();
}

void Form_main_window::Command_set_lengauge_none_Click()
{
    // The captions now showing stay until the next start.
    languages->clear_translation_file();
    SaveTransSetting(platform_.user_store, QString());
    ReadTrans(translation_, translation_environment());
    take_translation_locale();
}

void Form_main_window::Command_write_language_Click()
{
    const auto environment = translation_environment();
    // Every caption not yet in the catalogue joins it; the file gets each of
    // the program's own captions once, with its translation.
    TransForm(this, translation_, environment);
    const QString setting_before = GetTransSetting(platform_.user_store);
    std::vector<trans_entry> entries = caption_template(this, translation_);
    // Then the captions of the History window and the trend's menu, which
    // are no controls of this window, and the program's other own texts.
    for (const QString& source : history_caption_sources() + own_text_sources()) {
        const bool listed = std::any_of(entries.begin(), entries.end(),
                                        [&source](const trans_entry& entry) { return entry.msgid == source; });
        if (!listed)
            entries.push_back(trans_entry{source, caption(source)});
    }
    WriteTrans(translation_, environment, entries);
    // A shipped file's template went to the user's data folder.
    const QString setting_now = GetTransSetting(platform_.user_store);
    if (setting_now != setting_before)
        languages->set_translation_file_text(QDir::toNativeSeparators(setting_now));
}
