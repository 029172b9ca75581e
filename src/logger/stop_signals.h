#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT as a Qt signal: the handler only writes a byte to a
// socket pair, and the event loop turns it into stop_requested, so the stop
// itself runs as an ordinary handler between two others. Also ignores
// SIGPIPE, so that a broker gone away is an error from a write, not the end
// of the program. One per program.
// On Windows: Ctrl+C, Ctrl+Break and the console's closing, through the
// console control handler (stop_signals_win32.cpp).
class stop_signals final : public QObject {
    Q_OBJECT
public:
    explicit stop_signals(QObject* parent = nullptr);
    ~stop_signals() override;

    bool installed() const { return installed_; }

signals:
    void stop_requested(const QString& signal_name);

private:
    void take_signal();
    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};
