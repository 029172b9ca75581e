// SPDX-License-Identifier: GPL-3.0-or-later
// Help pages, a LAN meter's web page and the about box.
#include "window_fixture.h"

#include "app/about_box.h"
#include "app/help_window.h"
#include "app/platform_qt.h"

#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

// The fixture's desktop only notes what it is asked to open, and can be told to refuse or to
// report a failure later, so no browser starts. The exception is the xdg-open test, which uses the
// real opener with a script in place of the program.
class test_window_help : public QObject {
    Q_OBJECT
private slots:
    void init() { f_ = std::make_unique<window_fixture>(); }
    void cleanup() { f_.reset(); }

    void help_opens_the_shipped_index()
    {
        auto& w = f_->start();
        ui(w).menuitem_help->trigger();
        QCOMPARE(f_->desktop.opened, QStringList{QDir::toNativeSeparators(f_->program_folder + QStringLiteral("/help/index.html"))});
        QVERIFY(f_->messages.texts.isEmpty());
    }

    // No browser: the pages show in the program's own window, whether the
    // desktop has no opener at all or its opener fails later (xdg-open ends
    // with an error).
    void help_without_a_browser_shows_its_own_window_data()
    {
        QTest::addColumn<bool>("opener_exists");
        QTest::newRow("no opener") << false;
        QTest::newRow("opener fails later") << true;
    }

    void help_without_a_browser_shows_its_own_window()
    {
        QFETCH(bool, opener_exists);
        // The program's own window loads the pages from the program folder, so they have to be
        // there.
        copy_help_pages();
        auto& w = f_->start();
        f_->desktop.can_open = opener_exists;
        ui(w).menuitem_help->trigger();
        if (opener_exists) {
            // An opener that exists is believed at first, so there is no window yet. Calling the
            // callback kept in page_failure plays the part of xdg-open ending with an error.
            QVERIFY(!w.findChild<help_window*>());
            QVERIFY(f_->desktop.page_failure);
            f_->desktop.page_failure();
        }
        auto* help = w.findChild<help_window*>(QStringLiteral("help_window"));
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QVERIFY(f_->messages.texts.isEmpty());
        QCOMPARE(help->page(), QUrl::fromLocalFile(f_->program_folder + QStringLiteral("/help/index.html")));
        QVERIFY2(help->windowTitle().startsWith(QStringLiteral("Zarvik Reader help")), qPrintable(help->windowTitle()));
        QVERIFY(help->Text_help->toPlainText().contains(QStringLiteral("Menus and shortcuts")));
        // Asked again, the same window.
        ui(w).menuitem_help->trigger();
        if (opener_exists)
            f_->desktop.page_failure();
        QCOMPARE(w.findChildren<help_window*>().size(), 1);
    }

    void the_help_window_follows_links_and_anchors()
    {
        copy_help_pages();
        f_->desktop.can_open = false;
        auto& w = f_->start();
        ui(w).menuitem_help->trigger();
        auto* help = w.findChild<help_window*>();
        QVERIFY(help);
        // Small enough that the page with the anchor does not fit, so its scroll bar has somewhere
        // to go.
        help->resize(600, 400);
        QTextBrowser* text = help->Text_help;
        // A link of the page, chosen by keyboard: Tab to the second link of
        // the page's list (the first is this page), Enter to follow it.
        text->setFocus();
        QTest::keyClick(text, Qt::Key_Tab);
        QTest::keyClick(text, Qt::Key_Tab);
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(help->page().fileName(), QStringLiteral("meters.html"));
        QVERIFY2(help->windowTitle().contains(QStringLiteral("meters and communication")), qPrintable(help->windowTitle()));
        // An anchor far down a page scrolls to it.
        help->show_page(f_->program_folder + QStringLiteral("/help/screens.html#site"));
        QCOMPARE(help->page().fragment(), QStringLiteral("site"));
        // Scrolling may come only after the page is laid out, so the check is repeated while
        // events are handled.
        QTRY_VERIFY(text->verticalScrollBar()->value() > 0);
        // Back to the page before, as in a browser.
        text->backward();
        // The pages visited were index.html, meters.html and screens.html#site, so one step back
        // ends at meters.html.
        QCOMPARE(help->page().fileName(), QStringLiteral("meters.html"));
    }

#ifndef Q_OS_WIN
    // The real opener tells a failure only when xdg-open ends in one.
    void the_desktop_opener_watches_xdg_open_data()
    {
        // status is the exit code of the script that plays xdg-open; -1 means that no script is
        // put there.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("failed");
        QTest::newRow("a browser took it") << 0 << false;
        QTest::newRow("no browser") << 3 << true;
        QTest::newRow("no xdg-open") << -1 << true;
    }

    void the_desktop_opener_watches_xdg_open()
    {
        QFETCH(int, status);
        QFETCH(bool, failed);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString marker = bin.filePath(QStringLiteral("asked"));
        if (status >= 0) {
            QFile script(bin.filePath(QStringLiteral("xdg-open")));
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script writes its argument to the marker file and ends with the status. It runs
            // with a PATH of just the temporary folder, which works because the shell is named by
            // its full path and echo and exit are built into it.
            script.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\nexit %2\n").arg(marker).arg(status).toUtf8());
            // Closed before use: the text has to be in the file, and Linux refuses to run a
            // program that is open for writing.
            script.close();
            // QFile creates files without execute permission, and without it the script could not
            // be started as a program.
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        // Only this folder: no real xdg-open is reached.
        qputenv("PATH", bin.path().toLocal8Bit());
        qt_desktop_opener opener;
        int failures = 0;
        opener.open_page(QStringLiteral("/nowhere/help/index.html"), bin.path(), [&failures] { ++failures; });
        // PATH is put back straight after the call, so open_page() has to look up xdg-open before
        // it returns. Keep checks out of the lines in between: a failing QVERIFY leaves the
        // function at once, and the tests that follow would run with the short PATH.
        qputenv("PATH", path);
        if (status >= 0) {
            // The shell creates the marker before echo writes to it, so its existence alone would
            // be too early to read it.
            QTRY_VERIFY(QFile::exists(marker) && QFileInfo(marker).size() > 0);
            QFile asked(marker);
            QVERIFY(asked.open(QIODevice::ReadOnly));
            QCOMPARE(asked.readAll().trimmed(), QByteArray("file:///nowhere/help/index.html"));
        }
        // A failure can be waited for, its absence cannot: 300 ms are given for a wrong report to
        // arrive.
        if (failed)
            QTRY_COMPARE(failures, 1);
        else
            QTest::qWait(300);
        QCOMPARE(failures, failed ? 1 : 0);
    }
#endif

    // In each row exactly one of opened and message is filled.
    void explore_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("message");
        QTest::newRow("LAN meter") << "192.168.1.20,  4, 192.168.1.20-Zarvik-N4" << "http://192.168.1.20/" << "";
        QTest::newRow("serial meter") << "5,  0, 5-Zarvik-S1" << ""
                                      << "This Zarvik does not support Web browsing";
        // The name ends in N4 like the LAN meter's, but the number after the address is 3 instead
        // of 4 and the address is no IP address, so no page is opened.
        QTest::newRow("serial N4") << "12,  3, 12-Zarvik-N4" << "" << "This Zarvik does not support Web browsing";
        // A stored text that is no plain address must not reach the desktop.
        QTest::newRow("not an address") << "file:///etc/passwd#,  4, odd" << ""
                                        << "The address file:///etc/passwd# is not an IP address";
        QTest::newRow("octet too large") << "10.0.0.300,  4, odd" << "" << "The address 10.0.0.300 is not an IP address";
    }

    void explore()
    {
        QFETCH(QString, record);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        auto text = f_->file();
        text.records = QStringList{record};
        text.active = 1;
        f_->write_settings_file(text.bytes());
        auto& w = f_->start();

        ui(w).menuitem_explore->trigger();
        // An empty column has to become an empty list; QStringList{opened} would be a list with
        // one empty string.
        QCOMPARE(f_->desktop.opened, opened.isEmpty() ? QStringList{} : QStringList{opened});
        QCOMPARE(f_->messages.texts, message.isEmpty() ? QStringList{} : QStringList{message});
    }

    void explore_without_a_meter_only_tells()
    {
        auto& w = f_->start();
        QCOMPARE(ui(w).menuitem_explore->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
        ui(w).menuitem_explore->trigger();
        QVERIFY(f_->desktop.opened.isEmpty());
        QCOMPARE(f_->messages.texts, QStringList{"This Zarvik does not support Web browsing"});
    }

    void about_box_comes_and_goes()
    {
        auto& w = f_->start();
        ui(w).menuitem_about->trigger();
        auto* about = w.findChild<Form_about*>(QStringLiteral("Form_about"));
        QVERIFY(about);
        QVERIFY(about->isVisible());
        QVERIFY(!about->isModal());
        QCOMPARE(about->windowTitle(), QStringLiteral("qZarvik Reader about"));
        QCOMPARE(about->Label_about_version->text(), QStringLiteral("Ver: 3.0.51-v"));
        QCOMPARE(about->size(), QSize(386, 301));
        // Every line is shown whole in its label.
        for (QLabel* line : about->maker_lines)
            QVERIFY2(line->fontMetrics().horizontalAdvance(line->text()) <= line->width(), qPrintable(line->text()));

        ui(w).menuitem_about->trigger(); // already open: stays open, one box
        QCOMPARE(w.findChildren<Form_about*>().size(), 1);
        QVERIFY(about->isVisible());

        // OK and close only hide the box. It must not be deleted, as the same pointer is checked
        // again when the box comes back.
        about->Command_about_ok->click();
        QVERIFY(!about->isVisible());
        ui(w).menuitem_about->trigger();
        QVERIFY(about->isVisible());
        about->close();
        QVERIFY(!about->isVisible());
        ui(w).menuitem_about->trigger();
        QVERIFY(about->isVisible());
    }

private:
    // QFile::copy() does not overwrite, so a second call in the same test would fail. Only files
    // are taken, not subfolders.
    void copy_help_pages() const
    {
        const QString folder = f_->program_folder + QStringLiteral("/help");
        QVERIFY(QDir().mkpath(folder));
        for (const QFileInfo& page : QDir(QStringLiteral(ZARVIK_HELP_DIR)).entryInfoList(QDir::Files))
            QVERIFY(QFile::copy(page.filePath(), folder + u'/' + page.fileName()));
    }

    std::unique_ptr<window_fixture> f_;
};

QTEST_MAIN(test_window_help)
#include "test_window_help.moc"
