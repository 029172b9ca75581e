// SPDX-License-Identifier: GPL-3.0-or-later
// Help pages, a LAN meter's web page and the about box.
#include "window_fixture.h"

#include "app/about_box.h"

#include <QTest>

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

    void help_without_a_desktop_opener_says_so()
    {
        auto& w = f_->start();
        f_->desktop.can_open = false;
        ui(w).menuitem_help->trigger();
        QCOMPARE(f_->messages.texts.size(), 1);
        const QString& text = f_->messages.texts.front();
        QVERIFY2(text.contains(QStringLiteral("xdg-utils")), qPrintable(text));
        // Where the pages are, so that they can be opened by hand.
        QVERIFY2(text.contains(QDir::toNativeSeparators(f_->program_folder + QStringLiteral("/help/index.html"))),
                 qPrintable(text));
    }

    void explore_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("message");
        QTest::newRow("LAN meter") << "192.168.1.20,  4, 192.168.1.20-Zarvik-N4" << "http://192.168.1.20/" << "";
        QTest::newRow("serial meter") << "5,  0, 5-Zarvik-S1" << ""
                                      << "This Zarvik does not support Web browsing";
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
    std::unique_ptr<window_fixture> f_;
};

QTEST_MAIN(test_window_help)
#include "test_window_help.moc"
