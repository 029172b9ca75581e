// Pictures are read when their label first shows, not when it is built.
#include "widgets/picture_label.h"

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
};

QTEST_MAIN(test_picture_label)
#include "test_picture_label.moc"
