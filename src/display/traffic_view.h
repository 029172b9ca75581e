// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/traffic_log.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

class QStyle;

// The frames and datagrams on the links, newest last, in a window of its own
// beside the main one. Events are only stored while it is hidden or paused;
// their lines are made when someone looks.
class traffic_view final : public QWidget {
    Q_OBJECT
public:
    traffic_view(const parameter_catalogue& catalogue, QWidget* parent);

    void record(const traffic_event& event);
    // A line that is no traffic (the full text of a port failure).
    void note(qint64 when_ms, const QString& text);
    const traffic_log& log() const { return log_; }
    bool paused() const { return Command_traffic_pause->isChecked(); }
    // The lines the list shows, as Copy and Save take them.
    QString shown_lines() const;

    QPlainTextEdit* Text_traffic = nullptr;
    QPushButton* Command_traffic_pause = nullptr;
    QPushButton* Command_traffic_clear = nullptr;
    QPushButton* Command_traffic_copy = nullptr;
    QPushButton* Command_traffic_save = nullptr;

    void setVisible(bool visible) override;

signals:
    // "Save…": the shown lines are to go to a file the user picks.
    void save_requested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void show_all();
    void came_in();
    void append_waiting_lines();
    void clear();
    void copy() const;
    void take_fixed_font();

    const parameter_catalogue& catalogue_;
    traffic_log log_;
    // Events kept since the list was last drawn; their lines are made and
    // appended together once a second.
    std::size_t waiting_ = 0;
    QTimer append_timer_;
    bool fixed_font_taken_ = false;
    bool following_newest_ = true;
    // The list's scroll bars without the animated, gradient-filled look of
    // the window's style, whose repaints cost more than the list itself.
    QStyle* plain_scroll_bar_style_ = nullptr;
};
