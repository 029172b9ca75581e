// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QTextBrowser;
class QUrl;

// The help pages shown by the program itself, for a desktop without a
// browser: the same files, their links and anchors followed here, addresses
// outside them handed to the desktop.
class help_window final : public QWidget {
    Q_OBJECT
public:
    // `title`: the window's title while a page has none of its own.
    help_window(const QString& title, QWidget* parent);

    // Shows this page (a file of the help folder, with an anchor or without).
    void show_page(const QString& path);
    QUrl page() const;

    QTextBrowser* Text_help = nullptr;

private:
    void take_title();

    QString title_;
};
