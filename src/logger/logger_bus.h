#pragma once

#include "base/clocks.h"
#include "comm/parameter_catalogue.h"
#include "comm/port/serial_port.h"
#include "comm/serial_link.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

// A serial meter in the round-robin.
struct bus_meter {
    int meter = 0;           // index into the logger's meter list
    int address = 0;         // 1 to 93
    int code_offset = 0;     // added to every request code (second channel of a two-channel meter)
};

// The serial bus, read one meter after another with the window's pacing: a
// request every 0.2 s, a round of the 40 quantities per meter (8 s), then the
// next meter. A request whose reply has not come when the next one is due is
// unanswered; after misses_until_skip in a row the meter is skipped for the
// rest of its round and tried again on its next turn, so a silent meter
// never holds up the others.
class logger_bus final : public QObject {
    Q_OBJECT
public:
    logger_bus(serial_port& port, const monotonic_clock& clock, std::vector<bus_meter> meters, qint16 port_number,
               QString line_settings, QObject* parent = nullptr);

    void start();
    void stop();

    static constexpr double request_spacing_seconds = 0.2;

signals:
    // The round of `meter` is over and at least one quantity was answered;
    // `values` holds this round's replies, every other entry stale at `finished_at`.
    void round_completed(int meter, const parameter_catalogue& values, double finished_at);
    // The round of `meter` got no reply at all.
    void round_unanswered(int meter);
    // A request to `meter` was answered, or its time ran out.
    void request_done(int meter, bool answered);

private:
    void tick();
    void schedule_next_tick();
    void finish_round(double now);
    void begin_round(double now);
    void send_next_request();
    void take_input();
    void note_port_state(bool written);

    serial_port& port_;
    const monotonic_clock& clock_;
    std::vector<bus_meter> meters_;
    qint16 port_number_;
    QString line_settings_;
    const parameter_catalogue codes_ = init_parameter_catalogue();

    serial_link_state link_;
    QTimer pacing_;
    bool running_ = false;
    double last_send_ = 0;

    std::size_t current_ = 0;          // position in meters_
    parameter_catalogue round_values_; // replies of the current round
    std::size_t poll_index_ = 0;       // next quantity to request
    int replies_ = 0;                  // answered requests of the round
    int misses_in_a_row_ = 0;
    bool awaiting_ = false;            // a request is out ...
    bool answered_ = false;            // ... and its reply came
    int awaited_index_ = -1;
    QByteArray awaited_echo_;          // code bytes the reply must echo
    bool port_failing_ = false;
};
