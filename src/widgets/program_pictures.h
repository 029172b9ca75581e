// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>
#include <QString>

// The resource path of one of the program's pictures, by name ("log_back").
// The build decides their format: PNG rendered from the SVG sources, each
// also drawn twice as large (name@2x.png) for screens of pixel ratio 2.
QString program_picture_path(const QString& name);

// The picture at path, from its @2x twin on a screen of ratio above 1 where
// there is one, so that it stays sharp there.
QPixmap load_picture(const QString& path, qreal device_pixel_ratio);
