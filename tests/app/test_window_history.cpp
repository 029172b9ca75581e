// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's ways into the History window: File → Open log…, the log
// screen's "Open the log of this meter", the trend's context menu ("Export
// picture", "Open in History"; "Save trend" stays hidden), and the History
// captions in the chosen language and in a written template.
#include "display/log_screens.h"
#include "display/trend_screen.h"
#include "history/history_captions.h"
#include "history/history_window.h"
#include "display/languages_screen.h"
#include "i18n/translation_file_format.h"
#include "window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

// w.history() is null until a History window is first needed. The tests make a real log with
// log_a_line(), open it in different ways and call wait_for_reading() before they look at the
// logs, as the reading may go on after the action returns.
class test_window_history : public QObject {
    Q_OBJECT
private slots:
    void init() { f_ = std::make_unique<window_fixture>(); }
    void cleanup() { f_.reset(); }

    void open_log_asks_in_the_log_folder();
    void the_log_of_this_meter();
    void trend_menu_offers_picture_and_history();
    void trend_picture_is_saved_as_shown();
    void history_captions_in_hebrew_and_in_the_template();

private:
    // The selected meter (7-Zarvik-S2A) with logging on and one line written.
    QString log_a_line(Form_main_window& w)
    {
        // Logging has to be on before the timer's handler is called by hand, which writes the line
        // without waiting for the timer. The path returned is the expected one, put together here
        // and not asked from the window.
        ui(w).log_settings->Check_save_log_to_file->setChecked(true);
        w.Timer_update_log_Timer();
        return f_->log_folder + QStringLiteral("/7-Zarvik-S2A.csv");
    }
    std::unique_ptr<window_fixture> f_;
};

void test_window_history::open_log_asks_in_the_log_folder()
{
    f_->write_settings_file(f_->file().bytes());
    auto& w = f_->start();
    const QString log = log_a_line(w);
    QVERIFY(QFileInfo(log).isFile());

    // An empty answer is a cancelled dialog. The History window opens all the same, just without a
    // log.
    f_->dialogs.log_answer = {};
    ui(w).menuitem_open_log->trigger();
    QCOMPARE(f_->dialogs.log_folder_offered, f_->log_folder);
    QVERIFY(w.history() && w.history()->isVisible());
    QVERIFY(w.history()->logs().empty()); // cancelled

    f_->dialogs.log_answer = {log};
    ui(w).menuitem_open_log->trigger();
    w.history()->wait_for_reading();
    QCOMPARE(w.history()->logs().size(), std::size_t(1));
    // The log's name is its file name without .csv.
    QCOMPARE(w.history()->logs()[0]->data.name, QStringLiteral("7-Zarvik-S2A"));
    QVERIFY(f_->messages.texts.isEmpty());
}

void test_window_history::the_log_of_this_meter()
{
    f_->write_settings_file(f_->file().bytes());
    auto& w = f_->start();
    QPushButton* button = ui(w).log_settings->Command_open_meter_log;
    button->click();
    QCOMPARE(f_->messages.texts, QStringList{QStringLiteral("There is no log of this meter yet.")});
    // That there is no log is noticed before any History window is made.
    QVERIFY(!w.history());

    const QString log = log_a_line(w);
    button->click();
    QVERIFY(w.history() && w.history()->isVisible());
    w.history()->wait_for_reading();
    QCOMPARE(w.history()->logs().size(), std::size_t(1));
    QCOMPARE(w.history()->logs()[0]->path, log);
    // Still the one message of the first click: opening an existing log tells nothing.
    QCOMPARE(f_->messages.texts.size(), 1);
}

void test_window_history::trend_menu_offers_picture_and_history()
{
    f_->write_settings_file(f_->file().bytes());
    auto& w = f_->start();
    w.show_trend();
    QMenu* menu = ui(w).trend_view->Menu_graph;
    QStringList entries;
    // Object name and caption are joined so that one comparison covers both, as well as the order
    // and number of the entries.
    for (QAction* action : menu->actions())
        entries << action->objectName() + QLatin1Char('=') + action->text();
    QCOMPARE(entries, (QStringList{QStringLiteral("menuitem_graph_export_picture=Export picture"),
                                   QStringLiteral("menuitem_graph_open_history=Open in History")}));
    // The design's "Save trend" stays a hidden entry of the File menu.
    QVERIFY(!ui(w).menuitme_save_trend->isVisible());
    QVERIFY(!menu->actions().contains(ui(w).menuitme_save_trend));

    // "Open in History" only while the meter's log is being written.
    QWidget* graph = ui(w).trend_view->Picture_graph;
    QCOMPARE(graph->contextMenuPolicy(), Qt::CustomContextMenu);
    // Asks for the menu as a right click would and reads the entry's state once the request has
    // been handled. The menu is hidden again so that no popup stays open.
    const auto open_menu = [&] {
        emit graph->customContextMenuRequested(QPoint(20, 20));
        const bool enabled = ui(w).trend_view->menuitem_graph_open_history->isEnabled();
        menu->hide();
        return enabled;
    };
    QVERIFY(!open_menu());
    const QString log = log_a_line(w);
    QVERIFY(open_menu());
    // trigger() does nothing on a disabled action, so this step relies on the entry being enabled,
    // as just checked.
    ui(w).trend_view->menuitem_graph_open_history->trigger();
    QVERIFY(w.history() && w.history()->isVisible());
    w.history()->wait_for_reading();
    QCOMPARE(w.history()->logs().size(), std::size_t(1));
    QCOMPARE(w.history()->logs()[0]->path, log);
    ui(w).log_settings->Check_save_log_to_file->setChecked(false);
    // The log has been written and opened by now, so what turns the entry off is the logging
    // switch, not the lack of a log.
    QVERIFY(!open_menu());
}

void test_window_history::trend_picture_is_saved_as_shown()
{
    f_->write_settings_file(f_->file().bytes());
    auto& w = f_->start();
    // The window is shown so that the graph has its laid-out size before it is drawn.
    w.show();
    w.show_trend();
    const QString png = f_->root.filePath(QStringLiteral("trend.png"));
    f_->dialogs.save_answer = png;
    ui(w).trend_view->menuitem_graph_export_picture->trigger();
    QCOMPARE(f_->dialogs.save_suggested, f_->log_folder + QStringLiteral("/trend.png"));
    const QImage picture(png);
    QVERIFY(!picture.isNull());
    // PNG loses nothing, so the file can be compared pixel by pixel with a new grab of the graph.
    // The trend must not change between the two.
    QCOMPARE(picture, ui(w).trend_view->Picture_graph->grab().toImage());
    QVERIFY(f_->messages.texts.isEmpty());

    // A folder that does not exist makes the writing fail, which gives one message.
    f_->dialogs.save_answer = f_->root.filePath(QStringLiteral("no/such/folder/trend.png"));
    ui(w).trend_view->menuitem_graph_export_picture->trigger();
    QCOMPARE(f_->messages.texts.size(), 1);
    QVERIFY(f_->messages.texts[0].startsWith(QStringLiteral("Cannot write ")));
    // Cancelled: nothing written, nothing told.
    f_->dialogs.save_answer.clear();
    ui(w).trend_view->menuitem_graph_export_picture->trigger();
    QCOMPARE(f_->messages.texts.size(), 1);
}

void test_window_history::history_captions_in_hebrew_and_in_the_template()
{
    // The translation has to lie in the program folder before start(), like a shipped one.
    QVERIFY(QFile::copy(QStringLiteral(ZARVIK_HEBREW_PO), f_->program_folder + QStringLiteral("/Hebrew.po")));
    f_->write_settings_file(f_->file().bytes());
    auto& w = f_->start();
    // log_a_line() leaves one line in the log, which is the 1 in the files label checked further
    // down.
    f_->dialogs.log_answer = {log_a_line(w)};
    ui(w).menuitem_open_log->trigger();
    history_window* history = w.history();
    history->wait_for_reading();
    QCOMPARE(history->windowTitle(), QStringLiteral("History"));

    // Chosen while the History window is open: it follows at once.
    ui(w).languages->Command_set_language_hebrew->click();
    QCOMPARE(history->windowTitle(), QStringLiteral("היסטוריה"));
    // The & that marks a shortcut letter is removed, so its place in the caption does not matter.
    QCOMPARE(history->menuitem_history_open->text().remove(u'&'), QStringLiteral("פתח רישום…"));
    QCOMPARE(history->menuitem_history_all->text().remove(u'&'), QStringLiteral("הצג הכל"));
    QCOMPARE(history->Tree_history_quantities->topLevelItem(0)->text(0), QStringLiteral("מתחים"));
    QVERIFY2(history->Label_history_files->text().contains(QStringLiteral("1 שורות")),
             qPrintable(history->Label_history_files->text()));
    QCOMPARE(ui(w).trend_view->menuitem_graph_export_picture->text(), QStringLiteral("ייצוא תמונה"));
    QCOMPARE(ui(w).trend_view->menuitem_graph_open_history->text(), QStringLiteral("פתח בהיסטוריה"));
    // The object names stay as built, whatever the language.
    QCOMPARE(history->menuitem_history_open->objectName(), QStringLiteral("menuitem_history_open"));

    // A written template lists them with their translations (the shipped
    // file's template goes to the user's own folder).
    ui(w).languages->Command_write_language->click();
    QFile written(f_->user_data_folder + QStringLiteral("/Hebrew.po"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The template is written with CRLF line ends; the parser gets the lines without them.
    const auto entries = parse_trans_lines(QString::fromUtf8(written.readAll()).split(QStringLiteral("\r\n"))).entries;
    // The captions come from the program's own list, so a caption added there fails here until the
    // Hebrew file translates it. The three texts below belong to the trend and log screens and are
    // added by hand.
    QStringList sources = history_caption_texts();
    sources << QStringLiteral("Export picture") << QStringLiteral("Open in History")
            << QStringLiteral("There is no log of this meter yet.");
    for (const QString& source : sources) {
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const trans_entry& e) { return e.msgid == source; });
        QVERIFY2(entry != entries.end(), qPrintable(source));
        // An entry whose text equals its source counts as not translated.
        QVERIFY2(entry->msgstr != entry->msgid, qPrintable(source)); // Hebrew has them all
    }
}

// Supplies main() for this class. The moc output is included after it, because a class with
// Q_OBJECT in a .cpp file needs that code in the same file.
QTEST_MAIN(test_window_history)
#include "test_window_history.moc"
