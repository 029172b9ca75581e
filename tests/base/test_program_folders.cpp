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
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void portable_build_keeps_everything_beside_the_program()
    {
        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("build"));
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
        QDir().mkpath(bin);
        QDir().mkpath(share + QStringLiteral("/help"));
        const auto folders = locate_program_folders(bin);
        QCOMPARE(folders.shipped, QDir::cleanPath(share));
        QCOMPARE(folders.data, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        QVERIFY(folders.data != bin);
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
        QCOMPARE(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("help")});
    }

    void user_settings_live_in_the_config_folder()
    {
#ifdef Q_OS_WIN
        const QString config = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
        QCOMPARE(user_settings_file(), config + QStringLiteral("/Tamsor/ZarvikReader.ini"));
#else
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QCOMPARE(user_settings_file(), config + QStringLiteral("/Tamsor/ZarvikReader.conf"));
#endif
    }
};

QTEST_GUILESS_MAIN(test_program_folders)
#include "test_program_folders.moc"
