// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue: the setting and its file, reading, lookups and writing.
#include "i18n/translation_catalogue.h"
#include "i18n/translation_setting.h"
#include "fakes/file_size_limit.h"
#include "fakes/named_pipe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Checks how the catalogue finds, reads, searches and writes its translation file, using real
// files in a temporary folder. The fixture hands a settings store, a program folder and a list of
// reports to the code as one environment. A typical test stores a file name with choose, calls
// ReadTrans, GetString or WriteTrans, then compares the table as flat text and looks at the
// reports. Members are built in declared order, so root comes first and environment after the
// store and folders it takes; destruction runs backwards, so the store can still save before root
// removes the folder.
struct catalogue_fixture {
    QTemporaryDir root;
    QString program_folder = root.filePath(QStringLiteral("program"));
    QSettings store{root.filePath(QStringLiteral("user.ini")), QSettings::IniFormat};
    QStringList reports;
    QString user_data_folder = root.filePath(QStringLiteral("user-data"));
    // The lambda keeps the fixture's own address and the environment gets the store's, so the
    // fixture must stay where it was built.
    trans_environment environment{&store, program_folder, [this](const QString& text) { reports << text; },
                                  user_data_folder};
    translation_catalogue catalogue;

    // Makes the program folder only; the user-data path has nothing behind it at the start.
    catalogue_fixture() { QDir().mkpath(program_folder); }

    // As the program names it: in the system's form (backslashes on Windows).
    QString in_program(const QString& name) const { return QDir::toNativeSeparators(program_folder + QLatin1Char('/') + name); }

    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile out(in_program(name));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(bytes);
    }

    // Gives empty bytes both for an empty file and for one that cannot be opened, so a test that
    // must tell them apart has to check that the file exists as well.
    QByteArray read(const QString& name) const
    {
        QFile in(in_program(name));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // Goes through the same store the environment points to, so the next read or write picks up
    // the new name.
    void choose(const QString& setting) { SaveTransSetting(&store, setting); }

    // Flattens the table in order, so one comparison covers texts, order and duplicates: a pair of
    // empty texts shows as [|], an empty table as an empty string. Both texts go into a single arg
    // call, which keeps a %1 or %2 inside a msgid from being replaced.
    QString entries() const
    {
        QStringList parts;
        for (const auto& e : catalogue.TransTable)
            parts << QStringLiteral("[%1|%2]").arg(e.msgid, e.msgstr);
        return parts.join(QLatin1Char(' '));
    }
};

} // namespace

class test_translation_catalogue : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again for each data row, so no table,
    // setting or file carries over from one row to the next.
    void init() { f_ = std::make_unique<catalogue_fixture>(); }
    void cleanup() { f_.reset(); }

    void setting_is_stored_without_outer_blanks()
    {
        QCOMPARE(GetTransSetting(&f_->store), QString());
        SaveTransSetting(&f_->store, QStringLiteral("  Hebrew.po  "));
        QCOMPARE(f_->store.value(QStringLiteral("ZarvikReader/Trans")).toString(), QStringLiteral("Hebrew.po"));
        // Written straight to the store, past SaveTransSetting, to show that reading trims too.
        // The blank inside the name stays.
        f_->store.setValue(QStringLiteral("ZarvikReader/Trans"), QStringLiteral("   my file.po "));
        QCOMPARE(GetTransSetting(&f_->store), QStringLiteral("my file.po"));
        QCOMPARE(GetTransSetting(nullptr), QString());
    }

    void file_path_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("path");
        QTest::newRow("drive letter") << "C:\\lang\\de.po" << "C:\\lang\\de.po";
        // A colon at any position makes the setting a full path that is used as it stands, on
        // other systems as well as on Windows.
        QTest::newRow("colon anywhere") << "lang:de.po" << "lang:de.po";
#ifdef Q_OS_WIN
        // Joined in the system's form, with backslashes.
        QTest::newRow("bare name") << "Hebrew.po" << "D:\\zr\\Hebrew.po";
        QTest::newRow("relative folder") << "po/de.po" << "D:\\zr\\po\\de.po";
        // A setting with a colon is not converted, so its forward slashes stay, while the joined
        // "po/de.po" above gets backslashes.
        QTest::newRow("drive letter with slashes") << "C:/lang/de.po" << "C:/lang/de.po";
        // A leading backslash does not make a path absolute here: the folder, a separator and the
        // whole setting are joined, which leaves two backslashes in a row, and three in the next
        // row.
        QTest::newRow("no drive letter") << "\\lang\\de.po" << "D:\\zr\\\\lang\\de.po";
        QTest::newRow("two backslashes, no colon") << "\\\\server\\de.po" << "D:\\zr\\\\\\server\\de.po";
#else
        QTest::newRow("bare name") << "Hebrew.po" << "/opt/zr/Hebrew.po";
        QTest::newRow("relative folder") << "po/de.po" << "/opt/zr/po/de.po";
        // Here a leading slash marks a full path, while the backslashes of the next row are
        // ordinary characters of a name below the program folder.
        QTest::newRow("absolute path") << "/usr/share/zarvik-reader/Hebrew.po" << "/usr/share/zarvik-reader/Hebrew.po";
        QTest::newRow("two backslashes, no colon") << "\\\\server\\de.po" << "/opt/zr/\\\\server\\de.po";
#endif
    }

    void file_path()
    {
        QFETCH(QString, setting);
        QFETCH(QString, path);
#ifdef Q_OS_WIN
        // Given with a forward slash, so the expected D:\zr also shows that the folder part is
        // converted when joined.
        const QString program_folder = QStringLiteral("D:/zr");
#else
        const QString program_folder = QStringLiteral("/opt/zr");
#endif
        QCOMPARE(trans_file_path(setting, program_folder), path);
    }

    void read_without_a_file_leaves_the_catalogue_empty_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("no setting") << "";
        QTest::newRow("missing file") << "missing.po";
        QTest::newRow("missing folder") << "/nonexistent-zarvik-folder/x.po";
    }

    void read_without_a_file_leaves_the_catalogue_empty()
    {
        QFETCH(QString, setting);
        // A leftover entry proves that a read empties the table even when there is no file to fill
        // it from.
        f_->catalogue.TransTable.push_back({QStringLiteral("old"), QStringLiteral("entry")});
        f_->choose(setting);
        ReadTrans(f_->catalogue, f_->environment);
        QVERIFY(f_->catalogue.TransTable.empty());
        // Counts as loaded although nothing was read, so later lookups do not look for the file
        // again. A file that is not there is no error either, hence no report.
        QVERIFY(f_->catalogue.TransLoaded);
        QVERIFY(f_->reports.isEmpty());
    }

    void line_ends_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("CR LF") << QByteArray("msgid\"A\"\r\nmsgstr\"a\"\r\n\r\nmsgid\"B\"\r\nmsgstr\"b\"\r\n");
        QTest::newRow("LF") << QByteArray("msgid\"A\"\nmsgstr\"a\"\n\nmsgid\"B\"\nmsgstr\"b\"\n");
        // Two CRs in a row are a line end and an empty line, and the last line has no end at all;
        // both pairs must still come out.
        QTest::newRow("lone CR") << QByteArray("msgid\"A\"\rmsgstr\"a\"\r\rmsgid\"B\"\rmsgstr\"b\"");
        // The mark must be gone before the first line is parsed, or it would become part of the
        // keyword and the pair A would be lost. The hex escape stops at the m of msgid; a letter
        // from a to f there would be taken into it.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFmsgid\"A\"\r\nmsgstr\"a\"\r\nmsgid\"B\"\r\nmsgstr\"b\"");
    }

    void line_ends()
    {
        QFETCH(QByteArray, bytes);
        f_->write(QStringLiteral("t.po"), bytes);
        f_->choose(QStringLiteral("t.po"));
        ReadTrans(f_->catalogue, f_->environment);
        QCOMPARE(f_->entries(), QStringLiteral("[A|a] [B|b]"));
        QVERIFY(f_->reports.isEmpty());
    }

    void file_ending_with_a_msgid_is_reported_and_keeps_what_was_read()
    {
        f_->write(QStringLiteral("t.po"), "msgid\"A\"\r\nmsgstr\"a\"\r\n\r\nmsgid\"B\"\r\n");
        f_->choose(QStringLiteral("t.po"));
        ReadTrans(f_->catalogue, f_->environment);
        QCOMPARE(f_->entries(), QStringLiteral("[A|a] [B|]"));
        QCOMPARE(f_->reports.size(), 1);
        // The report is three parts joined by CR LF: where it came from, the message with path and
        // line, and a closing 0.
        const QStringList parts = f_->reports.first().split(QStringLiteral("\r\n"));
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0], QStringLiteral("mdlTransEx2 ! ReadTrans"));
        QVERIFY2(parts[1].contains(f_->in_program(QStringLiteral("t.po"))) && parts[1].contains(QStringLiteral("line 4")),
                 qPrintable(parts[1]));
        QCOMPARE(parts[2], QStringLiteral("0"));
    }

    void file_that_cannot_be_read_is_reported_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder") << "folder";
        // A pipe would block the start for ever, waiting for a writer.
        if (named_pipes_in_files)
            QTest::newRow("a named pipe") << "fifo";
        // Sparse: 5 MB long without taking the space.
        QTest::newRow("larger than 4 MB") << "huge";
    }

    void file_that_cannot_be_read_is_reported()
    {
        QFETCH(QString, kind);
        const QString path = f_->in_program(QStringLiteral("bad.po"));
        if (kind == QLatin1String("folder")) {
            QDir().mkpath(path);
        } else if (kind == QLatin1String("fifo")) {
            QVERIFY(make_named_pipe(path));
        } else {
            QFile huge(path);
            QVERIFY(huge.open(QIODevice::WriteOnly));
            // One byte above the limit is the smallest size that must be refused.
            QVERIFY(huge.resize(max_translation_file_bytes + 1));
        }
        f_->choose(QStringLiteral("bad.po"));
        ReadTrans(f_->catalogue, f_->environment);
        QVERIFY(f_->catalogue.TransTable.empty());
        QCOMPARE(f_->reports.size(), 1);
        // Unlike a missing file, a file that is there but cannot be used is reported, and each
        // kind gives the same opening and ending.
        QVERIFY2(f_->reports.first().startsWith(QStringLiteral("mdlTransEx2 ! ReadTrans\r\nThe translation file ")),
                 qPrintable(f_->reports.first()));
        QVERIFY(f_->reports.first().endsWith(QStringLiteral("\r\n0")));
    }

    void shipped_hebrew_file_reads_whole()
    {
        // A full path as the system writes one (with its drive on Windows).
        f_->choose(QFileInfo(QStringLiteral(ZARVIK_HEBREW_PO)).absoluteFilePath());
        ReadTrans(f_->catalogue, f_->environment);
        QVERIFY(f_->reports.isEmpty());
        // Every msgid line of the file becomes one entry.
        QFile shipped(QStringLiteral(ZARVIK_HEBREW_PO));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        std::size_t msgid_lines = 0;
        // Counts only lines that start with msgid directly against the quote. The reader also
        // accepts blanks in between, so an entry written that way in the shipped file would make
        // the two counts differ.
        while (!shipped.atEnd())
            msgid_lines += shipped.readLine().startsWith("msgid\"") ? 1 : 0;
        // Keeps an empty or badly cut file from passing with matching low counts.
        QVERIFY(msgid_lines > 70);
        QCOMPARE(f_->catalogue.TransTable.size(), msgid_lines);
        QCOMPARE(GetString(f_->catalogue, f_->environment, QStringLiteral("Table")), QStringLiteral("טבלה"));
        QCOMPARE(GetString(f_->catalogue, f_->environment, QStringLiteral("Hebrew")), QStringLiteral("עברית"));
        // Every pair has a translation, and none is listed twice.
        QSet<QString> ids;
        // An empty msgstr would show as an empty caption, and a second entry with the same msgid
        // would never be found, as the first one wins.
        for (const auto& e : f_->catalogue.TransTable) {
            QVERIFY2(!e.msgstr.isEmpty(), qPrintable(e.msgid));
            QVERIFY2(!ids.contains(e.msgid), qPrintable(e.msgid));
            ids.insert(e.msgid);
        }
    }

    void lookups_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("entries_after");
        // The last entry, [|], comes from the po header: its msgid and msgstr are both empty, and
        // the quoted line after them adds nothing.
        const QString file_entries = QStringLiteral("[Table|T] [Log|] [Trend|first] [Trend|second] [|]");
        QTest::newRow("translated") << "Table" << "T" << file_entries;
        QTest::newRow("outer blanks ignored") << "  Table " << "T" << file_entries;
        // An empty translation is a match and is returned as it is; the caption does not stand in
        // for it.
        QTest::newRow("empty translation") << "Log" << "" << file_entries;
        QTest::newRow("first duplicate wins") << "Trend" << "first" << file_entries;
        QTest::newRow("po header matches the empty caption") << "" << "" << file_entries;
        // Trimmed to an empty caption, which then matches the header entry, so nothing is added.
        QTest::newRow("only blanks") << "   " << "" << file_entries;
        // Matching is exact, so "table" misses "Table". An unknown caption is returned and also
        // appended with itself as its translation.
        QTest::newRow("case matters") << "table" << "table" << file_entries + QStringLiteral(" [table|table]");
        QTest::newRow("unknown added trimmed") << " Help  " << "Help" << file_entries + QStringLiteral(" [Help|Help]");
        // Only blanks are trimmed; with the tab left in place the caption is unknown and is added
        // with its tab.
        QTest::newRow("tab is no blank") << "\tTable" << "\tTable" << file_entries + QStringLiteral(" [\tTable|\tTable]");
    }

    void lookups()
    {
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QFETCH(QString, entries_after);
        f_->write(QStringLiteral("t.po"), "msgid\"Table\"\r\nmsgstr\"T\"\r\nmsgid\"Log\"\r\nmsgstr\"\"\r\n"
                                          "msgid\"Trend\"\r\nmsgstr\"first\"\r\nmsgid\"Trend\"\r\nmsgstr\"second\"\r\n"
                                          "msgid \"\"\r\nmsgstr \"\"\r\n\"Language: de\\n\"\r\n");
        f_->choose(QStringLiteral("t.po"));
        // The first lookup of a run reads the file.
        QVERIFY(!f_->catalogue.TransLoaded);
        QCOMPARE(GetString(f_->catalogue, f_->environment, caption), shown);
        QVERIFY(f_->catalogue.TransLoaded);
        QCOMPARE(f_->entries(), entries_after);
    }

    void later_lookups_do_not_read_again()
    {
        f_->write(QStringLiteral("t.po"), "msgid\"Table\"\r\nmsgstr\"T\"\r\n");
        f_->choose(QStringLiteral("t.po"));
        QCOMPARE(GetString(f_->catalogue, f_->environment, QStringLiteral("List")), QStringLiteral("List"));
        // The file now translates List, but the table is already loaded and holds the List entry
        // added by the first lookup. A second read would give L and drop Table.
        f_->write(QStringLiteral("t.po"), "msgid\"List\"\r\nmsgstr\"L\"\r\n");
        QCOMPARE(GetString(f_->catalogue, f_->environment, QStringLiteral("List")), QStringLiteral("List"));
        QCOMPARE(f_->entries(), QStringLiteral("[Table|T] [List|List]"));
    }

    void write_then_read_gives_the_same_pairs()
    {
        f_->choose(QStringLiteral("out.po"));
        ClearTrans(f_->catalogue);
        // Picks the awkward cases: Hebrew letters, quotes inside a text, an apostrophe, two empty
        // texts, an empty translation and a msgid listed twice.
        f_->catalogue.TransTable = {{"Table", "טבלה"}, {"say \"hi\"", "it's"}, {"", ""}, {"Log", ""}, {"Log", "x"}};
        // Taken before ReadTrans, which replaces the table this text is made from.
        const QString written = f_->entries();
        QVERIFY(WriteTrans(f_->catalogue, f_->environment));
        // Inner quotes are written without escaping, so say "hi" ends in two quotes, and the text
        // is stored as UTF-8.
        QVERIFY(f_->read(QStringLiteral("out.po")).startsWith(QStringLiteral("msgid\"Table\"\r\nmsgstr\"טבלה\"\r\n\r\nmsgid\"say \"hi\"\"\r\n").toUtf8()));
        ReadTrans(f_->catalogue, f_->environment);
        QCOMPARE(f_->entries(), written);
        QVERIFY(f_->reports.isEmpty());
    }

    void write_replaces_a_longer_file()
    {
        // Far longer than the 23 bytes written next; the exact comparison fails if any of the old
        // tail is left.
        f_->write(QStringLiteral("out.po"), QByteArray(4000, 'x'));
        f_->choose(QStringLiteral("out.po"));
        ClearTrans(f_->catalogue);
        f_->catalogue.TransTable = {{"A", "a"}};
        QVERIFY(WriteTrans(f_->catalogue, f_->environment));
        QCOMPARE(f_->read(QStringLiteral("out.po")), QByteArray("msgid\"A\"\r\nmsgstr\"a\"\r\n\r\n"));
    }

    void write_without_a_setting_writes_nothing()
    {
        ClearTrans(f_->catalogue);
        f_->catalogue.TransTable = {{"A", "a"}};
        // No file name is not a failure: the call returns true, creates nothing and reports
        // nothing.
        QVERIFY(WriteTrans(f_->catalogue, f_->environment));
        QCOMPARE(QDir(f_->program_folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
        QVERIFY(f_->reports.isEmpty());
    }

    void write_before_any_lookup_writes_an_empty_catalogue()
    {
        f_->choose(QStringLiteral("out.po"));
        QVERIFY(WriteTrans(f_->catalogue, f_->environment));
        QVERIFY(f_->catalogue.TransLoaded);
        // Checked apart from the content, because read gives empty bytes for a missing file too.
        QVERIFY(QFile::exists(f_->in_program(QStringLiteral("out.po"))));
        QCOMPARE(f_->read(QStringLiteral("out.po")), QByteArray());
    }

    void write_failure_is_reported_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("folder missing") << "/nonexistent-zarvik-folder/out.po";
        QTest::newRow("a folder by that name") << "folder.po";
    }

    void write_failure_is_reported()
    {
        QFETCH(QString, setting);
        // Made for both rows, though only the second one names it: a folder stands where the file
        // should go.
        QDir().mkpath(f_->in_program(QStringLiteral("folder.po")));
        f_->choose(setting);
        ClearTrans(f_->catalogue);
        f_->catalogue.TransTable = {{"A", "a"}};
        QVERIFY(!WriteTrans(f_->catalogue, f_->environment));
        QCOMPARE(f_->reports.size(), 1);
        const QString path = trans_file_path(setting, f_->program_folder);
        // Words a user can act on, not the source and line of the fault.
        QVERIFY2(f_->reports.first().startsWith(QStringLiteral("The translation file ") + path +
                                                QStringLiteral(" could not be written: ")),
                 qPrintable(f_->reports.first()));
        // The failed write must not have removed or replaced the folder.
        QVERIFY(QFileInfo(f_->in_program(QStringLiteral("folder.po"))).isDir());
        // The catalogue is not lost with the file.
        QCOMPARE(f_->entries(), QStringLiteral("[A|a]"));
    }

    void write_on_a_full_disk_keeps_the_old_file()
    {
        // The limit is known at compile time, and the skip leaves the test before anything is
        // written.
        if constexpr (!file_size_limit::available)
            QSKIP("this system cannot limit a file's size, which makes the disk full here");
        const QByteArray old("msgid\"A\"\r\nmsgstr\"a\"\r\n\r\n");
        f_->write(QStringLiteral("out.po"), old);
        f_->choose(QStringLiteral("out.po"));
        ClearTrans(f_->catalogue);
        f_->catalogue.TransTable = {{QStringLiteral("A"), QStringLiteral("a")},
                                    {QStringLiteral("Table"), QStringLiteral("Tabelle")}};
        {
            // The old file is 23 bytes and the new text, with its second pair, 56, so it cannot
            // fit. The inner braces keep the limit to this one write, before the test goes on to
            // read the file and check the report.
            const file_size_limit full(old.size());
            QVERIFY(full.active());
            QVERIFY(!WriteTrans(f_->catalogue, f_->environment));
        }
        QCOMPARE(f_->read(QStringLiteral("out.po")), old);
        QCOMPARE(f_->reports.size(), 1);
        QVERIFY2(f_->reports.first().contains(QStringLiteral("File too large")), qPrintable(f_->reports.first()));
    }

private:
    // Set only between init and cleanup. Qt Test calls the _data functions before init, so they
    // must not use it.
    std::unique_ptr<catalogue_fixture> f_;
};

// Runs the slots with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(test_translation_catalogue)
#include "test_translation_catalogue.moc"
