// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/picture_label.h"

#include "widgets/program_pictures.h"

// Keeps just the path at construction and loads the pixmap on the first show, at that moment's
// pixel ratio.
picture_label::picture_label(const QString& path, QWidget* parent)
    : QLabel(parent)
    , path_(path)
{
}

void picture_label::showEvent(QShowEvent* event)
{
    if (!loaded_) {
        loaded_ = true;
        setPixmap(load_picture(path_, devicePixelRatioF()));
    }
    QLabel::showEvent(event);
}
