// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/program_pictures.h"

#include <QFileInfo>

// Builds resource paths and loads pictures, falling back to the plain file when the twin is null.
QString program_picture_path(const QString& name)
{
    return QStringLiteral(":/pictures/") + name + QStringLiteral(ZARVIK_PICTURE_SUFFIX);
}

QPixmap load_picture(const QString& path, qreal device_pixel_ratio)
{
    if (device_pixel_ratio > 1) {
        const QFileInfo file(path);
        const QString twice = file.path() + u'/' + file.completeBaseName() + QStringLiteral("@2x.") + file.suffix();
        QPixmap large(twice);
        if (!large.isNull()) {
            // At ratio 2 a 64-pixel twin takes up 32 units, the plain picture's size.
            large.setDevicePixelRatio(2);
            return large;
        }
    }
    return QPixmap(path);
}
