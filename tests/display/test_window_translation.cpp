// SPDX-License-Identifier: GPL-3.0-or-later
// The window's captions: start-up translation and the languages screen.
#include "app/window_fixture.h"

#include "app/about_box.h"
#include "base/text_file.h"
#include "display/languages_screen.h"
#include "i18n/translation_file_format.h"
#include "display/log_screens.h"
#include "display/traffic_view.h"
#include "display/trend_screen.h"
#include "display/values_table_screen.h"
#include "display/window_translation.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>

namespace {

// Answers the file dialog with the next scripted path ("" is Cancel).
class scripted_dialogs final : public file_dialogs {
public:
    // Taken from the front, one per call. Once the list is empty, further calls answer like
    // Cancel.
    QStringList answers;
    // Counts the cancelled calls too, so a test can tell a cancelled dialog from one that never
    // opened.
    int asked = 0;
    QString open_file_name(QWidget*) override
    {
        ++asked;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
};

// The caption, or for the kinds that have none the text shown, of the
// control or menu entry by that name.
QString shown_text(const Form_main_window& w, const QString& name)
{
    // findChild searches only below the window, so the window's own name has to be matched before
    // any lookup.
    if (name == QLatin1String("Form_main_window"))
        return w.windowTitle();
    // Menu entries are tried before the controls. A separator's caption is kept in a dynamic
    // property, so that is read instead of the action's text.
    if (auto* action = w.findChild<QAction*>(name))
        return action->isSeparator() ? action->property(separator_caption_property).toString() : action->text();
    // The result may be null. qobject_cast passes null through, so an unknown name falls past
    // every branch to the marker text at the end.
    QObject* control = w.findChild<QObject*>(name);
    if (auto* menu = qobject_cast<QMenu*>(control))
        return menu->title();
    if (auto* frame = qobject_cast<QGroupBox*>(control))
        return frame->title();
    // The common base class covers push buttons, check boxes and option buttons in one branch.
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* box = qobject_cast<QLineEdit*>(control))
        return box->text();
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    // Only the first row is reported, which is enough for a list holding a single placeholder row.
    // An empty list gives an empty text.
    if (auto* list = qobject_cast<QListWidget*>(control))
        return list->count() ? list->item(0)->text() : QString();
    // A mistyped name or an unhandled kind of control gives a text that no expectation holds, so
    // the comparison fails and prints the name.
    return QStringLiteral("<no control %1>").arg(name);
}

// Builds the bytes of a translation file: each line ends in CR LF, the last one included, and the
// text is encoded as UTF-8.
QByteArray po(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

} // namespace

// Each test arranges files and settings first and then calls start(), because the window reads the
// stored translation setting while it starts. Anything written later takes effect only through the
// buttons of the languages screen.
class test_window_translation : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and before every data row, so no row sees the
    // settings, files or messages of another.
    void init() { f_ = std::make_unique<window_fixture>(); }
    // Runs after a failed test as well, so the window and the fixture's other objects are gone
    // before the next one begins.
    void cleanup() { f_.reset(); }

    // Start-up translates with the file the stored setting names.
    void start_up_translates_captions_data()
    {
        // The lines of the translation file, without line ends; po() adds those.
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QStringList>("expected"); // name=text
        // One pair serves every control with that caption, here a frame and a menu entry. Captions
        // without a pair stay as built.
        QTest::newRow("only Table")
            << QStringList{"msgid\"Table\"", "msgstr\"TABELLE\""}
            << QStringList{"Frame_table=TABELLE", "menuitme_table=TABELLE", "Frame_list=List", "menuitem_trend=Trend",
                           "Frame_trend=Trend", "menuitem_view=View", "Command_set_language_hebrew=Hebrew"};
        // An empty msgstr is a real translation and blanks the caption. The whole caption must
        // match: "Log" leaves "Log file settings" alone.
        QTest::newRow("empty translation blanks")
            << QStringList{"msgid\"Log\"", "msgstr\"\""}
            << QStringList{"Frame_log=", "menuitem_set_log=", "Frame_set_log=Log file settings"};
        QTest::newRow("first duplicate wins")
            << QStringList{"msgid\"Trend\"", "msgstr\"A\"", "msgid\"Trend\"", "msgstr\"B\""}
            << QStringList{"Frame_trend=A", "menuitem_trend=A", "menuitme_set_trend=A"};
        // Blanks at both ends are dropped from both halves of the pair: "  Help " matches the
        // caption "Help", and " Hilfe " is shown as "Hilfe".
        QTest::newRow("blanks inside the quotes")
            << QStringList{"msgid\"  Help \"", "msgstr\" Hilfe \""}
            << QStringList{"menuitem_bar_help=Hilfe", "menuitem_help=Hilfe"};
        QTest::newRow("every kind of caption")
            << QStringList{"msgid\"Sec\"", "msgstr\"s\"", "msgid\"Save log to file\"", "msgstr\"save\"",
                           "msgid\"Translation file:\"", "msgstr\"file:\"", "msgid\"Settings / Table\"",
                           "msgstr\"S/T\"", "msgid\"Pause\"", "msgstr\"P\"", "msgid\"Settings\"", "msgstr\"Setup\"",
                           "msgid\"-\"", "msgstr\"~\"", "msgid\"???\"", "msgstr\"?\"", "msgid\"Voltage\"",
                           "msgstr\"U\""}
            << QStringList{"Option_sec_min(0)=s", "Check_save_log_to_file=save", "Label10=file:",
                           "Command_set_comunication=S/T", "Check_graph_pause=P", "menuitem_settings=Setup",
                           "menuitem_sep0=~", "menuitem_sep3=~", "lblData(0)=?", "lblData(39)=?",
                           "Check_graph_show_voltage=U"};
        // The window title, text boxes, list rows and combo entries hold data and not captions, so
        // a matching pair must not touch them. The pair for "(none)" shows the difference: the
        // list row stays, while the label with the same text becomes "nil".
        QTest::newRow("texts that are no captions")
            << QStringList{"msgid\"ZarvikReader\"", "msgstr\"x\"", "msgid\"4800,e,8,1\"", "msgstr\"x\"",
                           "msgid\"(none)\"", "msgstr\"nil\"", "msgid\"1\"", "msgstr\"x\"",
                           "msgid\"127.0.0.1\"", "msgstr\"x\""}
            << QStringList{"Form_main_window=ZarvikReader", "Text_line_settings=4800,e,8,1",
                           "List_zarviks=(none)", "Combo_comm_number=1", "Text_local_ip=127.0.0.1",
                           // a label's caption is one
                           "Label_current_zarvik_idp=nil"};
    }

    void start_up_translates_captions()
    {
        QFETCH(QStringList, file);
        QFETCH(QStringList, expected);
        write_program_file(QStringLiteral("test.po"), po(file));
        // The setting holds a bare file name, which is looked up in the program folder, where the
        // file was just written.
        f_->store->setValue(QStringLiteral("ZarvikReader/Trans"), QStringLiteral("test.po"));
        auto& w = f_->start();
        for (const QString& pair : expected) {
            // Only the first "=" separates name and text. "Frame_log=" gives the name "Frame_log"
            // and an empty text, and a text with an "=" of its own would stay whole.
            const QString name = pair.section(QLatin1Char('='), 0, 0);
            QCOMPARE(shown_text(w, name), pair.section(QLatin1Char('='), 1));
        }
        // A well-formed file is read without any message to the user.
        QVERIFY(f_->messages.texts.isEmpty());
    }

    void captions_not_in_the_file_join_as_identical_pairs()
    {
        write_program_file(QStringLiteral("test.po"), po({"msgid\"Table\"", "msgstr\"TABELLE\""}));
        f_->store->setValue(QStringLiteral("ZarvikReader/Trans"), QStringLiteral("test.po"));
        auto& w = f_->start();
        // The table the window keeps after start-up: first the pairs of the file, then one pair
        // for each caption the file did not have.
        const auto& table = w.translation().TransTable;
        // Both "Table" captions found the file's pair: nothing is added twice.
        QCOMPARE(std::count_if(table.begin(), table.end(), [](const trans_entry& e) { return e.msgid == "Table"; }), 1);
        // "About" is not in the file, so its presence shows that visited captions are added.
        QVERIFY(std::any_of(table.begin(), table.end(), [](const trans_entry& e) { return e.msgid == "About"; }));
        QCOMPARE(table.front(), (trans_entry{"Table", "TABELLE"}));
        // The first caption visited after the file's pairs: the list frame.
        QCOMPARE(table.at(1), (trans_entry{"List", "List"}));
        // Starts at 1 because entry 0 is the pair from the file. The others were added while
        // captions were visited, with the caption as its own translation, so looking them up again
        // changes nothing.
        for (std::size_t i = 1; i < table.size(); ++i)
            QCOMPARE(table[i].msgstr, table[i].msgid);
    }

    void pictures_tool_tips_and_other_windows_stay()
    {
        // Each msgid is a text that occurs in the program but, apart from the empty one, must not
        // be translated here. No setting is stored, so start-up does not read this file; the
        // languages screen does so below.
        write_program_file(QStringLiteral("test.po"),
                           po({"msgid\"\"", "msgstr\"EMPTY\"", "msgid\"Return gain and offset to default values\"",
                               "msgstr\"x\"", "msgid\"Zarvik Reader\"", "msgstr\"x\"", "msgid\"OK\"", "msgstr\"x\""}));
        auto& w = f_->start();
        // The about box has to exist before the translation runs, or the test could not show that
        // the window's walk over its captions passes it by.
        ui(w).menuitem_about->trigger();
        auto* about = w.findChild<Form_about*>();
        QVERIFY(about);
        // Kept from before the read, so that the comparison below does not depend on the wording.
        const QString about_title = about->Label_about_title->text();

        // On the languages screen, whose picture is read when it shows.
        w.show();
        ui(w).menuitem_set_language->trigger();
        ui(w).languages->Text_translation_language_file->setText(QStringLiteral("test.po"));
        // Calls the handler directly. It takes the file name from the box filled on the line
        // before.
        w.Command_set_language_Click();

        // A QLabel holds either a picture or a text, and setting a text drops the picture. The
        // picture can only still be there if the empty msgid was not applied to this label.
        QVERIFY(!ui(w).languages->Image1->pixmap().isNull());
        QVERIFY(ui(w).languages->Image1->text().isEmpty());
        // An empty caption that is no picture is looked up like any other.
        QCOMPARE(shown_text(w, QStringLiteral("Label_progressbar")), QStringLiteral("EMPTY"));
        // The file has a pair for exactly this tool tip, and it must have no effect.
        QCOMPARE(ui(w).trend_view->Command_graph_reset->toolTip(), QStringLiteral("Return gain and offset to default values"));
        QCOMPARE(about->Label_about_title->text(), about_title);
        QCOMPARE(about->windowTitle(), QStringLiteral("qZarvik Reader about"));
        QCOMPARE(w.windowTitle(), QStringLiteral("ZarvikReader"));
    }

    void read_with_an_empty_box_empties_the_setting_and_keeps_the_captions()
    {
        write_program_file(QStringLiteral("test.po"), po({"msgid\"Table\"", "msgstr\"TABELLE\""}));
        f_->store->setValue(QStringLiteral("ZarvikReader/Trans"), QStringLiteral("test.po"));
        auto& w = f_->start();
        // Start-up translates from the setting but does not fill the box, so the click below reads
        // with an empty name.
        QCOMPARE(ui(w).languages->Text_translation_language_file->text(), QString());

        ui(w).languages->Command_set_language->click();
        // This comparison holds for an empty setting and for a removed one alike.
        QCOMPARE(f_->store->value(QStringLiteral("ZarvikReader/Trans")).toString(), QString());
        // With no file there is no pair for "Table", and the text on screen is left as it is
        // instead of going back to the built caption.
        QCOMPARE(ui(w).table->title(), QStringLiteral("TABELLE"));
        QCOMPARE(ui(w).menuitme_table->text(), QStringLiteral("TABELLE"));
        // The file's pair is gone; what is shown now is known as itself.
        QCOMPARE(w.translation().TransTable.front(), (trans_entry{"List", "List"}));
        QVERIFY(f_->messages.texts.isEmpty());
    }

    void read_of_a_missing_file_stores_the_setting_silently()
    {
        auto& w = f_->start();
        // The blanks around the name are dropped before it is stored: "  missing.po " becomes
        // "missing.po".
        ui(w).languages->Text_translation_language_file->setText(QStringLiteral("  missing.po "));
        ui(w).languages->Command_set_language->click();
        QCOMPARE(f_->store->value(QStringLiteral("ZarvikReader/Trans")).toString(), QStringLiteral("missing.po"));
        QVERIFY(f_->messages.texts.isEmpty());
        QCOMPARE(ui(w).table->title(), QStringLiteral("Table"));
        // Reading must not create the file; only the write button does that.
        QVERIFY(!QFile::exists(f_->program_folder + QStringLiteral("/missing.po")));
    }

    void write_without_a_setting_does_nothing()
    {
        auto& w = f_->start();
        ui(w).languages->Command_write_language->click();
        // The program folder has to be empty still: with no setting there is no target, and no
        // file with a default name may appear.
        QCOMPARE(QDir(f_->program_folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
        QVERIFY(f_->messages.texts.isEmpty());
    }

    void a_new_file_lists_every_caption_once()
    {
        auto& w = f_->start();
        ui(w).languages->Text_translation_language_file->setText(QStringLiteral("new.po"));
        // The read comes first because it stores the name, and writing takes its target from the
        // setting. That the file does not exist yet is no error.
        ui(w).languages->Command_set_language->click();
        ui(w).languages->Command_write_language->click();
        QVERIFY(f_->messages.texts.isEmpty());

        const QByteArray bytes = f_->read_file(f_->program_folder + QStringLiteral("/new.po"));
        // The format of an entry: a msgid line, a msgstr line and a blank line, each ended by CR
        // LF.
        QVERIFY(bytes.startsWith("msgid\"List\"\r\nmsgstr\"List\"\r\n\r\nmsgid\""));
        const QStringList lines = split_lines(decode_utf8_checked(bytes).text);
        const trans_lines_read read = parse_trans_lines(lines);
        // Zero means that no msgid line at the end was left without its msgstr line.
        QCOMPARE(read.unpaired_last_msgid_line, 0);
        // Three lines for each entry, so 50 entries must give 150 lines. A stray line or a missing
        // blank line would break the equation.
        QCOMPARE(static_cast<std::size_t>(lines.size()), 3 * read.entries.size());
        QSet<QString> ids;
        for (const auto& e : read.entries) {
            // No translation was loaded, so each caption is written as its own translation, ready
            // to be edited.
            QCOMPARE(e.msgstr, e.msgid);
            QVERIFY2(!ids.contains(e.msgid), qPrintable(e.msgid));
            ids.insert(e.msgid);
        }
        // The spelling is part of the key: "Comunication" and "Comnunication" are two captions
        // with an entry each, and the inner blanks of "Active     Power (KW)" count too.
        for (const char* caption : {"Table", "List", "Languages", "Hebrew", "Write translation file", "-", "Settings",
                                    "Comunication", "Comnunication", "Exit", "About", "Active     Power (KW)",
                                    "Sec", "min", "Save log to file", "Pause", "L1", "Translation file:"})
            QVERIFY2(ids.contains(QString::fromUtf8(caption)), caption);
        // No window title, no box text, and none of the texts the program
        // fills in while it runs (value cells, the selected meter's name).
        for (const char* text : {"ZarvikReader", "4800,e,8,1", "Zarvik Reader", "127.0.0.1", "???"})
            QVERIFY2(!ids.contains(QString::fromUtf8(text)), text);
        // Tested by its beginning, because the rest of such a text depends on the selected meter.
        for (const QString& id : std::as_const(ids))
            QVERIFY2(!id.startsWith(QStringLiteral("Zarvik ID")), qPrintable(id));
    }

    void a_template_has_no_live_readings()
    {
        auto& w = f_->start();
        // Puts a reading into the first value cell before the template is made, so a walk that
        // took the shown text would list it.
        w.form_set_parameter_screen_table(0, 226.58f);
        ui(w).languages->Text_translation_language_file->setText(QStringLiteral("new.po"));
        ui(w).languages->Command_set_language->click();
        ui(w).languages->Command_write_language->click();
        const QByteArray bytes = f_->read_file(f_->program_folder + QStringLiteral("/new.po"));
        // Without this check a file that was never written would pass the two tests below.
        QVERIFY(!bytes.isEmpty());
        // Only the whole part is searched for, so the test does not depend on how many decimals
        // the cell shows.
        QVERIFY(!bytes.contains("226"));
        QVERIFY(!bytes.contains("???"));
    }

    void writing_after_a_translation_adds_the_shown_texts()
    {
        write_program_file(QStringLiteral("test.po"), po({"msgid\"Table\"", "msgstr\"TABELLE\""}));
        f_->store->setValue(QStringLiteral("ZarvikReader/Trans"), QStringLiteral("test.po"));
        auto& w = f_->start();
        // No read click is needed here: the setting from start-up already names the target,
        // although the box is empty.
        ui(w).languages->Command_write_language->click();

        const QByteArray bytes = f_->read_file(f_->program_folder + QStringLiteral("/test.po"));
        const auto read = parse_trans_lines(split_lines(decode_utf8_checked(bytes).text));
        // More than the single pair the file held before, so the other captions were added.
        QVERIFY(read.entries.size() > 2);
        // The file is written anew in the order the captions are visited. "List" comes first,
        // although "Table" was the only pair in the old file.
        QCOMPARE(read.entries.front(), (trans_entry{QStringLiteral("List"), QStringLiteral("List")}));
        // Each caption as built, with its translation; the translated texts
        // now shown are no captions of their own.
        const trans_entry table{QStringLiteral("Table"), QStringLiteral("TABELLE")};
        const auto table_entries = std::count(read.entries.begin(), read.entries.end(), table);
        // The frame and the menu entry share the caption "Table", but it is written once, with its
        // translation.
        QCOMPARE(table_entries, 1);
        for (const auto& e : read.entries)
            QVERIFY(e.msgid != QLatin1String("TABELLE"));
        // Writing the file leaves the captions on screen alone.
        QCOMPARE(ui(w).table->title(), QStringLiteral("TABELLE"));
    }

    void the_shipped_file_is_never_written_over()
    {
        const QString shipped = f_->program_folder + QStringLiteral("/Hebrew.po");
        QVERIFY(QFile::copy(QStringLiteral(ZARVIK_HEBREW_PO), shipped));
        // The bytes are kept, not the text, so even a changed line end would show.
        const QByteArray before = f_->read_file(shipped);
        auto& w = f_->start();
        ui(w).languages->Command_set_language_hebrew->click();
        ui(w).languages->Command_write_language->click();
        QVERIFY2(f_->messages.texts.isEmpty(), qPrintable(f_->messages.texts.join(QLatin1Char('\n'))));
        // The shipped file was the current translation when the write button was clicked, yet it
        // must be the same byte for byte.
        QCOMPARE(f_->read_file(shipped), before);

        // The template goes to the user's data folder, and is the file from now on.
        const QString own = QDir::toNativeSeparators(f_->user_data_folder + QStringLiteral("/Hebrew.po"));
        QCOMPARE(f_->store->value(QStringLiteral("ZarvikReader/Trans")).toString(), own);
        QCOMPARE(ui(w).languages->Text_translation_language_file->text(), own);
        const auto read = parse_trans_lines(split_lines(decode_utf8_checked(f_->read_file(own)).text));
        const trans_entry table{QStringLiteral("Table"), QStringLiteral("טבלה")};
        // The count compares both halves of the pair, so this entry must carry the built caption
        // and its Hebrew translation together.
        QCOMPARE(std::count(read.entries.begin(), read.entries.end(), table), 1);
        for (const auto& e : read.entries)
            QVERIFY2(e.msgid != QStringLiteral("טבלה"), qPrintable(e.msgid));
        // Writing again replaces the user's own file, the shipped one still untouched.
        ui(w).languages->Command_write_language->click();
        QCOMPARE(f_->read_file(shipped), before);
        QVERIFY(f_->messages.texts.isEmpty());
    }

    void a_file_not_in_utf8_is_not_written_over()
    {
        // "Tabla" with an accented a in Windows-1252: not valid UTF-8.
        const QByteArray bytes("msgid\"Table\"\r\nmsgstr\"T\xe1" "bla\"\r\n");
        // The literal above is split after the escape because the "b" that follows is a
        // hexadecimal digit and would be taken as part of it.
        write_program_file(QStringLiteral("cp1252.po"), bytes);
        f_->store->setValue(QStringLiteral("ZarvikReader/Trans"), QStringLiteral("cp1252.po"));
        auto& w = f_->start();
        ui(w).languages->Command_write_language->click();
        // The file stays byte for byte as it was. Writing it from decoded text could lose the byte
        // that is not valid UTF-8.
        QCOMPARE(f_->read_file(f_->program_folder + QStringLiteral("/cp1252.po")), bytes);
        // One message in all, counted over start-up and the write together.
        QCOMPARE(f_->messages.texts.size(), 1);
        QVERIFY2(f_->messages.texts.first().contains(QStringLiteral("UTF-8")), qPrintable(f_->messages.texts.first()));
    }

    void default_keeps_the_captions_until_the_next_start()
    {
        write_program_file(QStringLiteral("test.po"), po({"msgid\"Table\"", "msgstr\"TABELLE\""}));
        f_->store->setValue(QStringLiteral("ZarvikReader/Trans"), QStringLiteral("test.po"));
        auto& w = f_->start();
        // Start-up leaves the box empty, so it is filled here to show that the button clears it.
        ui(w).languages->Text_translation_language_file->setText(QStringLiteral("test.po"));

        ui(w).languages->Command_set_lengauge_none->click();
        QCOMPARE(ui(w).languages->Text_translation_language_file->text(), QString());
        QCOMPARE(f_->store->value(QStringLiteral("ZarvikReader/Trans")).toString(), QString());
        // The table is really empty here. A read with an empty box differs: it fills the table
        // again with captions paired to themselves.
        QVERIFY(w.translation().TransTable.empty());
        QCOMPARE(ui(w).table->title(), QStringLiteral("TABELLE"));

        // The settings store belongs to the fixture and outlives the window, so the second start
        // reads the setting the button emptied.
        f_->window.reset();
        auto& again = f_->start();
        QCOMPARE(ui(again).table->title(), QStringLiteral("Table"));
    }

    void hebrew_reads_the_shipped_file()
    {
        QVERIFY(QFile::copy(QStringLiteral(ZARVIK_HEBREW_PO), f_->program_folder + QStringLiteral("/Hebrew.po")));
        auto& w = f_->start();
        ui(w).languages->Command_set_language_hebrew->click();

        // The button stores the full path with the platform's separators, whereas a name typed
        // into the box is stored as typed, without its outer blanks.
        const QString path = QDir::toNativeSeparators(f_->program_folder + QStringLiteral("/Hebrew.po"));
        QCOMPARE(ui(w).languages->Text_translation_language_file->text(), path);
        QCOMPARE(f_->store->value(QStringLiteral("ZarvikReader/Trans")).toString(), path);
        QVERIFY(f_->messages.texts.isEmpty());
        QCOMPARE(ui(w).table->title(), QStringLiteral("טבלה"));
        QCOMPARE(ui(w).menuitme_table->text(), QStringLiteral("טבלה"));
        // The language button is translated by the file it loads, like any other caption.
        QCOMPARE(ui(w).languages->Command_set_language_hebrew->text(), QStringLiteral("עברית"));
        QCOMPARE(ui(w).menuitem_view->title(), QStringLiteral("תצוגה"));
        QCOMPARE(w.windowTitle(), QStringLiteral("ZarvikReader"));
        // The layout stays as designed: only the captions change.
        QCOMPARE(w.layoutDirection(), Qt::LeftToRight);
    }

    void the_log_screen_and_its_date_in_hebrew()
    {
        QVERIFY(QFile::copy(QStringLiteral(ZARVIK_HEBREW_PO), f_->program_folder + QStringLiteral("/Hebrew.po")));
        f_->write_settings_file(f_->file().bytes());
        auto& w = f_->start();
        // Logging has to be switched on before the timer handler runs, or there would be no last
        // line to show.
        ui(w).log_settings->Check_save_log_to_file->setChecked(true);
        // Called by hand instead of waiting for the timer. The time shown comes from the fixture's
        // clock, which stands at 14:05:31 on 20 December 2026.
        w.Timer_update_log_Timer();
        // The user's own way, here with a slash (the test machine's locale is
        // not known: it is compared with what Qt makes of it).
        QCOMPARE(ui(w).log_settings->Text_log_last_line->text(),
                 QLocale().toString(QDate(2026, 12, 20), QLocale::ShortFormat) + QStringLiteral(" 14:05:31"));

        ui(w).languages->Command_set_language_hebrew->click();
        QCOMPARE(ui(w).menuitem_traffic->text(), QStringLiteral("תעבורה"));
        QCOMPARE(ui(w).log_settings->Label_log_next_file->text(), QStringLiteral("השורה הבאה נכתבת אל:"));
        QCOMPARE(ui(w).log_settings->Label_log_last_line->text(), QStringLiteral("השורה האחרונה נכתבה:"));
        QCOMPARE(ui(w).log_settings->Command_open_log_folder->text(), QStringLiteral("פתח את תיקיית הרישום"));
        // Another tick fills the field again, now with the Hebrew translation active.
        w.Timer_update_log_Timer();
        // Under Hebrew the date has a fixed form, day.month.year, so it can be compared literally
        // whatever the machine's locale.
        QCOMPARE(ui(w).log_settings->Text_log_last_line->text(), QStringLiteral("20.12.2026 14:05:31"));

        // Back to no translation: the user's own dates again.
        ui(w).languages->Command_set_lengauge_none->click();
        w.Timer_update_log_Timer();
        QCOMPARE(ui(w).log_settings->Text_log_last_line->text(),
                 QLocale().toString(QDate(2026, 12, 20), QLocale::ShortFormat) + QStringLiteral(" 14:05:31"));
    }

    void hebrew_translates_every_caption()
    {
        QFile shipped(QStringLiteral(ZARVIK_HEBREW_PO));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        // Splits at CR LF only. A file with bare line feeds would stay one single line, and the
        // captions would be reported as missing.
        const QStringList lines = QString::fromUtf8(shipped.readAll()).split(QStringLiteral("\r\n"));
        QStringList in_file;
        for (const trans_entry& entry : parse_trans_lines(lines).entries)
            in_file << entry.msgid;
        // Started without a translation, so the template below lists the captions as built.
        auto& w = f_->start();
        // Every caption that a template of the window carries.
        QStringList missing;
        QStringList in_template;
        // Asks for the template directly, without writing a file, and so checks the captions of
        // the window alone.
        for (const trans_entry& entry : caption_template(&w, w.translation())) {
            in_template << entry.msgid;
            // An empty caption needs no translation.
            if (!entry.msgid.isEmpty() && !in_file.contains(entry.msgid))
                missing << entry.msgid;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(" | "))));
        // Guards the check above: a caption that dropped out of the template would not be reported
        // as missing.
        for (const char* added : {"Traffic", "Next line goes to:", "Last line written:", "Open log folder", "Site",
                                  "Last reply", "Real energy (KWh)", "Serial", "LAN"})
            QVERIFY2(in_template.contains(QString::fromLatin1(added)), added);
    }

    // A Hebrew screen-reader user hears Hebrew: the status bar, the traffic
    // window and the names of the controls; the window's title stays.
    void hebrew_reaches_the_program_own_texts()
    {
        QVERIFY(QFile::copy(QStringLiteral(ZARVIK_HEBREW_PO), f_->program_folder + QStringLiteral("/Hebrew.po")));
        auto& w = f_->start();
        ui(w).languages->Command_set_language_hebrew->click();
        QVERIFY(f_->messages.texts.isEmpty());

        link_status polling;
        polling.target = QStringLiteral("/dev/ttyUSB0");
        polling.activity = link_activity::polling;
        // The reply is stamped with the clock's present reading, so its age in the text is 0
        // seconds.
        polling.last_reply_at = f_->monotonic.seconds();
        polling.answered = 194;
        w.show_link_status(polling);
        QCOMPARE(shown_text(w, QStringLiteral("Label_status_link")),
                 QStringLiteral("/dev/ttyUSB0 · קורא · תשובה אחרונה לפני 0 שניות · 194 נענו, 0 לא נענו"));
        // The two numbers differ, so swapped placeholders in the translated sentence would show.
        w.show_lan_discovery_result(153, 151);
        QCOMPARE(shown_text(w, QStringLiteral("Label_status_result")), QStringLiteral("גילוי ברשת: 153 תשובות, 151 חדשים"));
        // One meter gets a sentence of its own in the singular, not the plural form with 1 filled
        // in.
        w.show_scan_finished(1, 0);
        QCOMPARE(shown_text(w, QStringLiteral("Label_status_result")), QStringLiteral("הסריקה הסתיימה: מונה 1 ענה, 0 חדשים"));
        link_status refused;
        refused.target = QStringLiteral("/dev/ttyUSB0");
        // With a failure set, the text names the port and the reason in place of the activity and
        // the counts.
        refused.failure = port_failure::busy;
        w.show_link_status(refused);
        QCOMPARE(shown_text(w, QStringLiteral("Label_status_link")),
                 QStringLiteral("לא ניתן לפתוח את /dev/ttyUSB0: בשימוש של תוכנה אחרת"));

        // The traffic window is found below the main window without being opened first. Unlike the
        // main window's, its title is translated.
        auto* traffic = w.findChild<traffic_view*>();
        QVERIFY(traffic);
        QCOMPARE(traffic->windowTitle(), QStringLiteral("תעבורה"));
        QCOMPARE(traffic->Command_traffic_clear->text(), QStringLiteral("נקה"));
        QCOMPARE(traffic->Command_traffic_save->text(), QStringLiteral("שמור…"));
        // Accessible names are read out by screen readers and not shown, so they are compared
        // through the widgets and not through shown_text().
        QCOMPARE(w.findChild<QWidget*>(QStringLiteral("Table_site"))->accessibleName(), QStringLiteral("מוני האתר"));
        QCOMPARE(w.findChild<QWidget*>(QStringLiteral("lblData(0)"))->accessibleName(), QStringLiteral("מתח L1 (וולט)"));
        QCOMPARE(w.findChild<QWidget*>(QStringLiteral("lblData(24)"))->accessibleName(),
                 QStringLiteral("גורם הספק כולל"));
        QCOMPARE(w.windowTitle(), QStringLiteral("ZarvikReader"));

        // Another language starts from the texts as built, not from the Hebrew.
        write_program_file(QStringLiteral("test.po"),
                           po({"msgid\"Meters of the site\"", "msgstr\"SITE METERS\"", "msgid\"polling\"",
                               "msgstr\"POLLING\""}));
        ui(w).languages->Text_translation_language_file->setText(QStringLiteral("test.po"));
        ui(w).languages->Command_set_language->click();
        QCOMPARE(w.findChild<QWidget*>(QStringLiteral("Table_site"))->accessibleName(), QStringLiteral("SITE METERS"));
        // The new file has no pair for this name, so it returns to the English text it was built
        // with and does not keep the Hebrew one.
        QCOMPARE(w.findChild<QWidget*>(QStringLiteral("lblData(0)"))->accessibleName(), QStringLiteral("Voltage L1 (Volt)"));
        // The same status is given again, and its text is now put together from the words of the
        // new file.
        w.show_link_status(polling);
        QVERIFY2(shown_text(w, QStringLiteral("Label_status_link")).contains(QStringLiteral(" · POLLING · ")),
                 qPrintable(shown_text(w, QStringLiteral("Label_status_link"))));
    }

    // What "Write translation file" lists is what Hebrew.po must translate:
    // the captions, the History window, and the program's own texts.
    void hebrew_translates_every_text_of_the_template()
    {
        QFile shipped(QStringLiteral(ZARVIK_HEBREW_PO));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        QStringList in_file;
        for (const trans_entry& entry :
             parse_trans_lines(QString::fromUtf8(shipped.readAll()).split(QStringLiteral("\r\n"))).entries)
            in_file << entry.msgid;
        auto& w = f_->start();
        // Goes through the box and the two buttons, so the list also holds the texts that are no
        // captions of controls.
        ui(w).languages->Text_translation_language_file->setText(QStringLiteral("new.po"));
        ui(w).languages->Command_set_language->click();
        ui(w).languages->Command_write_language->click();
        const QByteArray bytes = f_->read_file(f_->program_folder + QStringLiteral("/new.po"));
        QStringList missing;
        QStringList in_template;
        for (const trans_entry& entry : parse_trans_lines(split_lines(decode_utf8_checked(bytes).text)).entries) {
            in_template << entry.msgid;
            // An empty msgid has nothing to translate and is passed over.
            if (!entry.msgid.isEmpty() && !in_file.contains(entry.msgid))
                missing << entry.msgid;
        }
        // One line each: a failure message would cut a long list short.
        for (const QString& text : std::as_const(missing))
            qWarning("not in Hebrew.po: %s", qPrintable(text));
        QVERIFY(missing.isEmpty());
        // Texts with numbers are listed with their placeholders, such as %1, still unfilled. This
        // loop also fails if the template came out empty, which the check above would let pass.
        for (const char* own : {"Meters of the site", "Voltage L1 (Volt)", "Scan finished: %1 meters answered, %2 new",
                                "LAN discovery: %1 replies, %2 new", "last reply %1 s ago", "Clear", "Save\u2026"})
            QVERIFY2(in_template.contains(QString::fromUtf8(own)), own);
    }

    void a_file_ending_in_a_msgid_is_reported_at_start_up()
    {
        // The last msgid has no msgstr line after it.
        write_program_file(QStringLiteral("test.po"), po({"msgid\"Table\"", "msgstr\"TABELLE\"", "msgid\"List\""}));
        f_->store->setValue(QStringLiteral("ZarvikReader/Trans"), QStringLiteral("test.po"));
        auto& w = f_->start();
        QCOMPARE(f_->messages.texts.size(), 1);
        // The message begins with the name of the reading step and ends with the number 0 on a
        // line of its own.
        QVERIFY(f_->messages.texts.first().startsWith(QStringLiteral("mdlTransEx2 ! ReadTrans\r\n")));
        QVERIFY(f_->messages.texts.first().endsWith(QStringLiteral("\r\n0")));
        // The complete pairs before the unfinished one are still used.
        QCOMPARE(ui(w).table->title(), QStringLiteral("TABELLE"));
        // The msgid left alone counts as a pair with an empty translation, so its caption is
        // blanked.
        QCOMPARE(ui(w).Frame_list->title(), QString());
    }

    void find_puts_the_chosen_path_in_the_box()
    {
        scripted_dialogs dialogs;
        // The first click gets a path, the second gets Cancel.
        dialogs.answers = {QStringLiteral("/tmp/picked.po"), QString()};
        auto& w = start_with(dialogs);
        ui(w).languages->Command_find_translation_file->click();
        QCOMPARE(ui(w).languages->Text_translation_language_file->text(), QDir::toNativeSeparators(QStringLiteral("/tmp/picked.po")));
        // Cancel keeps the box; nothing is read or stored either way.
        ui(w).languages->Command_find_translation_file->click();
        // Shows that the second click did open the dialog, so the unchanged box below is the
        // effect of Cancel.
        QCOMPARE(dialogs.asked, 2);
        QCOMPARE(ui(w).languages->Text_translation_language_file->text(), QDir::toNativeSeparators(QStringLiteral("/tmp/picked.po")));
        // Asks whether the key exists at all, so that even an empty value stored by the button
        // would be noticed.
        QVERIFY(!f_->store->contains(QStringLiteral("ZarvikReader/Trans")));
        QCOMPARE(ui(w).table->title(), QStringLiteral("Table"));
    }

private:
    // Replaces a file of the same name. The file is closed when the function returns, so its bytes
    // are on disk before a window reads it. A failed QVERIFY leaves only this helper: the test is
    // marked as failed, but its caller runs on.
    void write_program_file(const QString& name, const QByteArray& bytes) const
    {
        QFile out(f_->program_folder + QLatin1Char('/') + name);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }

    // The fixture's window, with a file dialog that answers from a script.
    Form_main_window& start_with(file_dialogs& dialogs)
    {
        // The same clocks, message list, store and links that belong to the fixture; only the
        // dialogs come from the caller. Tests can therefore check f_->messages and f_->store as
        // usual.
        platform_services p;
        p.monotonic = &f_->monotonic;
        p.local = &f_->local;
        p.messages = &f_->messages;
        p.desktop = &f_->desktop;
        p.dialogs = &dialogs;
        p.user_store = f_->store.get();
        p.serial = &f_->serial;
        p.udp = &f_->udp;
        p.program_folder = f_->program_folder;
        p.data_folder = f_->data_folder;
        // The broadcast address of the loopback network, so a discovery would address this machine
        // only.
        p.discovery_address = QStringLiteral("127.255.255.255");
        // The window is handed to the fixture, which destroys it in cleanup(); the caller gets a
        // reference only.
        f_->window = std::make_unique<Form_main_window>(p);
        // Loading is a separate step after construction and has to be done before a test uses the
        // window.
        f_->window->Form_Load();
        return *f_->window;
    }

    // Owns the window, the store and the recorded messages of the running test. Set only between
    // init() and cleanup().
    std::unique_ptr<window_fixture> f_;
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(test_window_translation)
#include "test_window_translation.moc"
