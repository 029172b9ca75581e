// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QGroupBox;
class QScrollArea;
class QWidget;

// Lets what a frame holds scroll inside the frame when the frame is smaller
// than that (a large scaling on a small screen), so that nothing is ever out
// of reach. The frame keeps the size the window gives it; what it holds keeps
// its place, so at the design size nothing moves and no scroll bar shows.
class frame_scroll final : public QObject {
    Q_OBJECT
public:
    // Moves the frame's controls into a scrolled area filling the frame.
    explicit frame_scroll(QGroupBox* frame);

    // After the frame or what it holds changed size.
    void fit();

    QScrollArea* area() const { return area_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGroupBox* frame_;
    QScrollArea* area_;
    QWidget* content_;
};
