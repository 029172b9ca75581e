#include "base/program_folders.h"

#include <QDir>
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

    void user_settings_live_in_the_config_folder()
    {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QCOMPARE(user_settings_file(), config + QStringLiteral("/Tamsor/ZarvikReader.conf"));
    }
};

QTEST_GUILESS_MAIN(test_program_folders)
#include "test_program_folders.moc"
