// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/frame_scroll.h"

#include <QEvent>
#include <QGroupBox>
#include <QScrollArea>

#include <vector>

frame_scroll::frame_scroll(QGroupBox* frame)
    : QObject(frame), frame_(frame), area_(new QScrollArea), content_(new QWidget)
{
    std::vector<std::pair<QWidget*, bool>> controls;
    for (QObject* child : frame->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            controls.emplace_back(widget, !widget->isHidden());
    }
    content_->setObjectName(frame->objectName() + QStringLiteral("_content"));
    // In the order they were made: the order of the captions and of the Tab key stays.
    for (auto [widget, shown] : controls) {
        const QRect where = widget->geometry();
        widget->setParent(content_);
        widget->setGeometry(where);
        widget->setVisible(shown);
    }
    area_->setParent(frame);
    area_->setObjectName(frame->objectName() + QStringLiteral("_scroll"));
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(false);
    area_->setWidget(content_);
    // The frame's own background and title show through (setWidget made the content opaque).
    content_->setAutoFillBackground(false);
    area_->viewport()->setAutoFillBackground(false);
    area_->lower();
    frame->installEventFilter(this);
    fit();
}

void frame_scroll::fit()
{
    area_->setGeometry(frame_->rect());
    // As large as the frame, or as what it holds where that is larger.
    QRect held(QPoint(0, 0), frame_->size());
    for (QObject* child : content_->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isHidden())
            held = held.united(widget->geometry());
    }
    content_->resize(held.size());
}

bool frame_scroll::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == frame_ && event->type() == QEvent::Resize)
        fit();
    return QObject::eventFilter(watched, event);
}
