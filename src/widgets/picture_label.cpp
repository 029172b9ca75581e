#include "widgets/picture_label.h"

#include <QPixmap>

picture_label::picture_label(const QString& path, QWidget* parent)
    : QLabel(parent)
    , path_(path)
{
}

void picture_label::showEvent(QShowEvent* event)
{
    if (!loaded_) {
        loaded_ = true;
        setPixmap(QPixmap(path_));
    }
    QLabel::showEvent(event);
}
