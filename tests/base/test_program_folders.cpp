// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/program_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Where the program finds its shipped files and keeps meters.txt.
class test_program_folders : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests and turns the standard locations to Qt's test folders, so that
    // the folders and paths used below are not the user's real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void portable_build_keeps_everything_beside_the_program()
    {
        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("build"));
        // A help folder right beside the program is what sets this layout apart from the installed
        // one in the next test.
        QDir().mkpath(bin + QStringLiteral("/help"));
        const auto folders = locate_program_folders(bin);
        QCOMPARE(folders.shipped, bin);
        QCOMPARE(folders.data, bin);
    }

    void installed_program_keeps_data_in_the_users_folder()
    {
        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("usr/bin"));
        const QString share = root.filePath(QStringLiteral("usr/share/zarvik-reader"));
        // The program's own folder gets no help here, so the search has to go on from usr/bin to
        // the share folder next to it.
        QDir().mkpath(bin);
        QDir().mkpath(share + QStringLiteral("/help"));
        const auto folders = locate_program_folders(bin);
        // Compared as a clean path: a result that still held "bin/../share" would fail.
        QCOMPARE(folders.shipped, QDir::cleanPath(share));
        QCOMPARE(folders.data, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        QVERIFY(folders.data != bin);
        // The data folder must exist when the call returns, so that a file can be written there at
        // once.
        QVERIFY(QDir(folders.data).exists());
    }

    // Not a folder a file can be made in (here: a file in its place, which
    // reads as writable): the data go to the user's folder.
    void folder_that_takes_no_files_is_not_used_for_data()
    {
        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("zarvik"));
        QFile in_its_place(bin);
        QVERIFY(in_its_place.open(QIODevice::WriteOnly));
        in_its_place.close();
        // Confirms the premise: asking whether the path is writable says yes here, so only a check
        // that goes further can turn it down.
        QVERIFY(QFileInfo(bin).isWritable());
        const auto folders = locate_program_folders(bin);
        QCOMPARE(folders.data, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        QCOMPARE(QDir(bin).entryList(QDir::Hidden | QDir::Files), QStringList());
    }

    void portable_check_leaves_no_file_behind()
    {
        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("build"));
        QDir().mkpath(bin + QStringLiteral("/help"));
        QCOMPARE(locate_program_folders(bin).data, bin);
        // Hidden entries are listed as well, so a trial file with a leading dot would also show
        // up. Only the help folder made above may remain.
        QCOMPARE(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("help")});
    }

    void the_installers_folder_keeps_no_data()
    {
        QTemporaryDir root;
        QDir().mkpath(root.filePath(QStringLiteral("help")));
        // The folder has help in it and takes files, so without this marker it would pass as
        // portable. The marker changes only where data go: shipped files are still found here.
        QFile marker(root.filePath(QString::fromLatin1(installed_marker_file)));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        const auto folders = locate_program_folders(root.path());
        QCOMPARE(folders.shipped, root.path());
        QCOMPARE(folders.data, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    }

    void a_former_state_folder_moves_once_data()
    {
        QTest::addColumn<bool>("former_there");
        QTest::addColumn<bool>("current_there");
        QTest::addColumn<bool>("current_parent_is_a_file");
        // Holds a label, not a path, because each row runs in a temporary folder of its own.
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("note_starts");
        QTest::newRow("only the former: moved") << true << false << false << "current" << "moved";
        QTest::newRow("both: the current, the former left alone") << true << true << false << "current" << "";
        QTest::newRow("neither: the current") << false << false << false << "current" << "";
        // The current folder's parent is a plain file here, so the current folder cannot be made
        // and the move must fail. The former folder then stays in use, with its contents.
        QTest::newRow("cannot be moved: the former, nothing lost") << true << false << true << "former" << "could not";
    }
    void a_former_state_folder_moves_once()
    {
        QFETCH(bool, former_there);
        QFETCH(bool, current_there);
        QFETCH(bool, current_parent_is_a_file);
        QFETCH(QString, used);
        QFETCH(QString, note_starts);
        QTemporaryDir root;
        const QString former = root.filePath(QStringLiteral("home/.local/state/zarvik-logger"));
        // In the first row this parent does not exist yet, so the move has to create it before the
        // former folder can take its new place.
        const QString parent = root.filePath(QStringLiteral("local/Tamsor"));
        const QString current = parent + QStringLiteral("/zarvik-logger");
        const QString segment = QStringLiteral("mqtt-queue/segment-000000000001.q");
        const auto make_file = [](const QString& path) {
            // Opening a file for writing creates no folders, so they are made first. The result is
            // true only if all seven bytes of "reading" were taken, the size looked for after the
            // move. The file is closed as the lambda returns.
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write("reading") == 7;
        };
        if (former_there)
            QVERIFY(make_file(former + QLatin1Char('/') + segment));
        if (current_there)
            QVERIFY(QDir().mkpath(current));
        if (current_parent_is_a_file)
            QVERIFY(make_file(parent));

        const state_folder_choice choice = move_former_state_folder(former, current);
        QCOMPARE(choice.folder, used == u"current" ? current : former);
        // An expected empty note needs its own check, because every string starts with an empty
        // one.
        if (note_starts.isEmpty())
            QVERIFY2(choice.note.isEmpty(), qPrintable(choice.note));
        else
            QVERIFY2(choice.note.startsWith(note_starts), qPrintable(choice.note));
        // The queue is where the logger will look, whole.
        if (former_there && !current_there)
            QVERIFY(QFileInfo(choice.folder + QLatin1Char('/') + segment).size() == 7);
        // With both folders present nothing is merged or deleted: the former queue file is still
        // at its old path.
        if (former_there && current_there)
            QVERIFY(QFileInfo::exists(former + QLatin1Char('/') + segment));
        // A second start finds nothing more to do.
        QCOMPARE(move_former_state_folder(former, current).folder, choice.folder);
    }

    void user_settings_live_in_the_config_folder()
    {
#ifdef Q_OS_WIN
        // Test mode does not change this variable, so the real folder's path is compared, as text
        // only. Its backslashes are turned into the forward slashes Qt uses.
        const QString config = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
        QCOMPARE(user_settings_file(), config + QStringLiteral("/Tamsor/ZarvikReader.ini"));
#else
        // With test mode on, this is the test config folder.
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QCOMPARE(user_settings_file(), config + QStringLiteral("/Tamsor/ZarvikReader.conf"));
#endif
    }
};

QTEST_GUILESS_MAIN(test_program_folders)
#include "test_program_folders.moc"
