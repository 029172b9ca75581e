#pragma once

#include "display/traffic_log.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>

// The frames and datagrams on the links, newest last, in a window of its own
// beside the main one. Events are only stored while it is hidden or paused;
// their lines are made when someone looks.
class traffic_view final : public QWidget {
    Q_OBJECT
public:
    traffic_view(const parameter_catalogue& catalogue, QWidget* parent);

    void record(const traffic_event& event);
    const traffic_log& log() const { return log_; }
    bool paused() const { return Command_traffic_pause->isChecked(); }
    // Every kept line, oldest first, as Copy puts them on the clipboard.
    QString all_lines() const;

    QPlainTextEdit* Text_traffic = nullptr;
    QPushButton* Command_traffic_pause = nullptr;
    QPushButton* Command_traffic_clear = nullptr;
    QPushButton* Command_traffic_copy = nullptr;

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void show_all();
    void append_waiting_lines();
    void clear();
    void copy() const;
    void take_fixed_font();

    const parameter_catalogue& catalogue_;
    traffic_log log_;
    // Lines made since the list was last drawn: appended together a few times
    // a second, which costs a fraction of appending each one as it comes.
    QStringList waiting_lines_;
    QTimer append_timer_;
    bool fixed_font_taken_ = false;
};
