// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures are read when their label first shows, not when it is built.
#include "widgets/picture_label.h"
#include "widgets/program_pictures.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

class test_picture_label : public QObject {
    Q_OBJECT
private slots:
    void picture_is_read_when_first_shown()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("picture.png"));
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(path));

        QWidget screen;
        auto* label = new picture_label(path, &screen);
        QVERIFY(label->pixmap().isNull());
        QVERIFY(label->text().isEmpty());

        screen.show();
        QCOMPARE(label->pixmap().size(), QSize(24, 16));

        // Read once: a later change of the file is not picked up by showing again.
        QVERIFY(QFile::remove(path));
        screen.hide();
        screen.show();
        QCOMPARE(label->pixmap().size(), QSize(24, 16));
    }

    // Every picture the program has is built in, each with a twin twice as
    // large that a screen of pixel ratio 2 gets.
    void pictures_are_built_in_at_both_sizes_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"meter_n4", "meter_s2", "meter_s1", "meter_none", "log_back", "comm_back",
                                 "languages", "about_banner", "zarvik-reader"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void pictures_are_built_in_at_both_sizes()
    {
        QFETCH(QString, name);
        const QString path = program_picture_path(name);
        const QPixmap normal = load_picture(path, 1);
        QVERIFY2(!normal.isNull(), qPrintable(path));
        QCOMPARE(normal.devicePixelRatio(), 1.0);
        const QPixmap sharp = load_picture(path, 2);
        if (path.endsWith(QLatin1String(".svg")))
            return; // drawn at any size: no twin needed
        QCOMPARE(sharp.devicePixelRatio(), 2.0);
        QCOMPARE(sharp.size(), normal.size() * 2);
        QCOMPARE(sharp.deviceIndependentSize(), QSizeF(normal.size()));
    }

    void picture_without_a_twin_is_read_as_it_is()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("only.png"));
        QImage image(10, 6, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path));
        const QPixmap read = load_picture(path, 2);
        QCOMPARE(read.size(), QSize(10, 6));
        QCOMPARE(read.devicePixelRatio(), 1.0);
    }
};

QTEST_MAIN(test_picture_label)
#include "test_picture_label.moc"
