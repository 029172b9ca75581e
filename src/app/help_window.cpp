// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/help_window.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// Qt::Window makes this a window of its own even with a parent, which still deletes it.
help_window::help_window(const QString& title, QWidget* parent) : QWidget(parent, Qt::Window), title_(title)
{
    setObjectName(QStringLiteral("help_window"));
    Text_help = new QTextBrowser(this);
    Text_help->setObjectName(QStringLiteral("Text_help"));
    // Pages of the help folder open here; an address elsewhere goes to the desktop.
    Text_help->setOpenLinks(true);
    Text_help->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Text_help);
    // sourceChanged also comes from followed links and the back and forward keys, so the title
    // keeps up without show_page being involved.
    connect(Text_help, &QTextBrowser::sourceChanged, this, &help_window::take_title);
    // The keys a browser has for going back and forth.
    connect(new QShortcut(QKeySequence::Back, this), &QShortcut::activated, Text_help, &QTextBrowser::backward);
    connect(new QShortcut(QKeySequence::Forward, this), &QShortcut::activated, Text_help, &QTextBrowser::forward);
    setWindowTitle(title_);
    resize(800, 700);
}

void help_window::show_page(const QString& path)
{
    // Split off before the URL is made, as fromLocalFile() would take the "#" for part of the file
    // name. "a.html#top" gives the file a.html and the fragment top; a relative file is resolved
    // against the current folder.
    const QString file = path.section(QLatin1Char('#'), 0, 0);
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    if (const QString anchor = path.section(QLatin1Char('#'), 1); !anchor.isEmpty())
        url.setFragment(anchor);
    Text_help->setSource(url);
}

QUrl help_window::page() const
{
    return Text_help->source();
}

void help_window::take_title()
{
    // Falling back to title_ keeps an untitled page from showing the previous page's title.
    const QString page_title = Text_help->documentTitle();
    setWindowTitle(page_title.isEmpty() ? title_ : page_title);
}
