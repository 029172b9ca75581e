// SPDX-License-Identifier: GPL-3.0-or-later
// Help pages, the LAN meter's own web page and the about box.
#include "app/main_window.h"

#include "app/about_box.h"
#include "app/help_window.h"
#include "app/own_messages.h"
#include "base/paths.h"

#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>

namespace {

// Only a plain dotted IPv4 address goes into the address handed to the
// desktop: a stored text must not be able to open anything else.
bool is_dotted_ipv4(const QString& text)
{
    static const QRegularExpression dotted(QStringLiteral(R"(^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$)"));
    const auto match = dotted.match(text);
    if (!match.hasMatch())
        return false;
    for (int part = 1; part <= 4; ++part) {
        if (match.captured(part).toInt() > 255)
            return false;
    }
    return true;
}

} // namespace

void Form_main_window::menuitem_help_Click()
{
    const QString help =
        join_path(join_path(platform_.program_folder, QStringLiteral("help")), QStringLiteral("index.html"));
    if (!platform_.desktop) {
        show_help_window(help);
        return;
    }
    // Without a browser (or without xdg-open) the menu entry would do
    // nothing at all: the program shows the pages itself.
    const QPointer<Form_main_window> window(this);
    platform_.desktop->open_page(help, platform_.program_folder, [window, help] {
        Form_main_window* const shown = window.data();
        if (shown == nullptr)
            return;
        if (!shown->ended_)
            shown->show_help_window(help);
    });
}

void Form_main_window::show_help_window(const QString& page)
{
    if (!help_)
        help_ = new help_window(own_text(QString::fromUtf8(own_message::help_window_title)), this);
    help_->show_page(page);
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void Form_main_window::menuitem_explore_Click()
{
    if (!is_lan_meter(current_meter_.Sug)) {
        tell(QStringLiteral("This Zarvik does not support Web browsing"));
        return;
    }
    if (!is_dotted_ipv4(current_meter_.IDP)) {
        tell(QStringLiteral("The address ") + current_meter_.IDP + QStringLiteral(" is not an IP address"));
        return;
    }
    if (platform_.desktop)
        platform_.desktop->open(QStringLiteral("http://") + current_meter_.IDP + QLatin1Char('/'),
                                platform_.program_folder);
}

void Form_main_window::menuitem_about_Click()
{
    if (!about_)
        about_ = new Form_about(this);
    about_->show();
    about_->raise();
}
