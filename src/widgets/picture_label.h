// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

// A label showing one of the program's pictures, read when the label is
// first shown: reading every screen's pictures at start would cost the start
// what screens the user may never open.
class picture_label final : public QLabel {
    Q_OBJECT
public:
    picture_label(const QString& path, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString path_;
    bool loaded_ = false;
};
