// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A bus of serial meters behind a line: a pseudo-terminal by default, which a
// client (the reader, a test) opens at device_path() like a serial port, and
// talks the meters' frame protocol; every meter answers the frames carrying
// its address byte.
//
// A pseudo-terminal has no DTR/RTS lines, so the bus segment the client
// selects is invisible here: a meter matches on the address byte alone, and
// the meter at 5 also answers requests to 37 and 69 (same address byte).

#include "sim_bus_line.h"
#include "sim_frame_codec.h"
#include "sim_meter_clock.h"
#include "sim_model_time.h"
#include "sim_value_model.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

// Misbehaviour for tests of the reader's receive path; changeable at run time.
struct sim_serial_faults
{
    int reply_delay_ms = 0;     // answer this much later
    double drop_share = 0.0;    // 0..1: share of replies never sent
    double corrupt_share = 0.0; // 0..1: share of replies with one byte altered
    int split_parts = 1;        // write each reply in this many pieces ...
    int split_gap_ms = 5;       // ... this far apart
    int noise_bytes = 0;        // random bytes on the line every noise_interval_ms (0: none)
    int noise_interval_ms = 10;
};

struct sim_serial_options
{
    // Bus addresses 1..93; 0 leaves that meter off the bus.
    int s1_address = 5;  // "Zarvik-S1", type bytes 10, 1
    int s2_address = 7;  // two-channel meter, type bytes 11, 1; channel B at codes + 2000
    int n4_address = 12; // serial "Zarvik-N4", type bytes 1, 101
    std::vector<int> more_s1_addresses; // further "Zarvik-S1" meters
    sim_serial_faults faults;
    quint32 seed = 1; // values and fault draws repeat for one seed
    std::optional<QDateTime> freeze_at;   // model time stands still here
    std::optional<QDateTime> clock_start; // meter clocks start here (default: now)
    double clock_drift_seconds_per_hour = 0; // every meter clock gains this much
    bool clocks_refuse_setting = false;      // every meter answers a clock setting without taking it
};

class sim_serial_bus : public QObject
{
    Q_OBJECT
public:
    // On the system's pseudo-terminal (none on Windows: start() then fails).
    explicit sim_serial_bus(const sim_serial_options& options = {}, QObject* parent = nullptr);
    sim_serial_bus(const sim_serial_options& options, std::unique_ptr<sim_bus_line> line, QObject* parent = nullptr);
    ~sim_serial_bus() override;

    // Opens the line. False (see error_string()) when the addresses are
    // invalid or alias each other, or the line cannot be had.
    bool start();
    void stop();
    bool is_running() const { return line_ && line_->is_open(); }
    QString device_path() const { return line_ ? line_->device_path() : QString(); }
    QString error_string() const { return error_; }
    // Failed reads of the line (EIO and the like on a pty master).
    int line_errors() const { return line_ ? line_->line_errors() : 0; }

    QList<int> addresses() const;
    void set_faults(const sim_serial_faults& faults);

    // A pseudo-terminal cannot carry the DTR/RTS lines that select the bus
    // segment, but a client in the same process can tell them: the levels
    // its lines had when it wrote its next frame. Frames with such a note are
    // answered only by a meter in that segment (1-31 RTS, 32-62 DTR, 63-93
    // both); frames without one by address byte alone.
    void note_segment_lines(bool rts, bool dtr) { segment_notes_.push_back({rts, dtr}); }
    sim_serial_faults faults() const { return faults_; }
    sim_model_time& model_time() { return time_; }

    // What the meter with this address byte would send now for the code
    // (codes + 2000 for channel B of the two-channel meter): exactly the
    // number its packed-decimal bytes stand for. Nothing when no meter or
    // no such quantity.
    std::optional<double> sent_value(int address, int request_code) const;
    std::optional<QDateTime> meter_clock(int address) const;
    bool set_meter_clock(int address, const QDateTime& moment);
    // The clock of one meter: its drift and whether it refuses settings.
    bool set_clock_faults(int address, double drift_seconds_per_hour, bool refuses_setting);

signals:
    // A request got a reply (before any fault is applied to it).
    void request_answered(int address, const QByteArray& request, const QByteArray& reply);
    // A well-formed request that no meter answers (other address, unknown code).
    void request_ignored(const QByteArray& request);

private:
    struct meter
    {
        int address;
        std::uint8_t type1, type2;
        std::vector<sim_value_model> channels;
        sim_meter_clock clock;
    };
    struct pending_write
    {
        qint64 due_ms;
        QByteArray bytes;
    };

    const meter* find_meter(int address_byte) const;
    meter* find_meter(int address_byte);
    std::optional<double> value_of(const meter& m, int request_code) const;
    std::optional<QByteArray> answer(meter& m, const QByteArray& request);
    void receive(const QByteArray& bytes);
    void handle_frames();
    void give_up_partial();
    void send_reply(QByteArray reply);
    void pump_writes();
    void follow_noise_fault();
    void send_noise();

    std::vector<meter> meters_;
    sim_serial_faults faults_;
    sim_model_time time_;
    QRandomGenerator random_;
    QString error_;
    std::unique_ptr<sim_bus_line> line_;
    sim_request_scanner scanner_;
    QTimer gap_timer_;   // a partial request that stops growing is dropped
    QTimer write_timer_; // paces delayed and split replies
    QTimer noise_timer_;
    QElapsedTimer since_start_;
    std::deque<pending_write> writes_;
    struct segment_lines {
        bool rts = false;
        bool dtr = false;
    };
    std::deque<segment_lines> segment_notes_;
};
