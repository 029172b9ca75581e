// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_serial_bus.h"

#ifdef Q_OS_UNIX
#include "sim_pty_line.h"
#endif

#include <algorithm>

namespace {

// The bus segment that the DTR/RTS levels select, as the meters wire it.
bool in_segment(int address, bool rts, bool dtr)
{
    // The levels tell apart meters that share an address byte: for address 5, RTS alone matches,
    // while DTR alone means segment 32-62 and gives false. With both lines low no address matches,
    // and neither does an address outside 1 to 93.
    if (address >= 1 && address <= 31)
        return rts && !dtr;
    if (address >= 32 && address <= 62)
        return !rts && dtr;
    return address >= 63 && address <= 93 && rts && dtr;
}

// Requests arrive in one write; bytes that stay incomplete this long are
// noise, not the start of a frame.
constexpr int partial_frame_timeout_ms = 100;

constexpr std::uint8_t cmd_identify = 0xEA;
constexpr std::uint8_t cmd_read = 0xFE;
constexpr std::uint8_t cmd_write = 0xFF;
constexpr std::uint8_t sub_value = 0x04;
constexpr std::uint8_t sub_clock = 0x0D;
constexpr std::uint8_t sub_set_clock = 0x0C;
constexpr int second_channel_offset = 2000;

std::uint8_t byte_at(const QByteArray& bytes, int offset)
{
    // QByteArray holds plain char, which may be signed: 0xEA would read as -22 and never equal
    // cmd_identify without this cast. The offset must lie inside the array, so callers check the
    // size before they read the later bytes.
    return static_cast<std::uint8_t>(bytes[offset]);
}

} // namespace

namespace {

std::unique_ptr<sim_bus_line> system_line()
{
#ifdef Q_OS_UNIX
    return std::make_unique<sim_pty_line>();
#else
    return nullptr;
#endif
}

} // namespace

sim_serial_bus::sim_serial_bus(const sim_serial_options& options, QObject* parent)
    : sim_serial_bus(options, system_line(), parent)
{
}

sim_serial_bus::sim_serial_bus(const sim_serial_options& options, std::unique_ptr<sim_bus_line> line, QObject* parent)
    : QObject(parent), faults_(options.faults), random_(options.seed), line_(std::move(line))
{
    // A null line is allowed here, so a bus can be built on any system; start() is what reports
    // it.
    if (line_)
        connect(line_.get(), &sim_bus_line::received, this, &sim_serial_bus::receive);
    // The freeze has to come before the meters are added: without a clock_start, their clocks
    // start at the model time, which must already be the frozen one.
    if (options.freeze_at)
        time_.freeze_at(*options.freeze_at);
    const auto add = [&](int address, std::uint8_t type1, std::uint8_t type2, int channels) {
        if (address == 0)
            return;
        meter m{address, type1, type2, {}, sim_meter_clock(time_, options.clock_start)};
        m.clock.set_drift(options.clock_drift_seconds_per_hour);
        m.clock.set_refuses_setting(options.clocks_refuse_setting);
        for (int c = 0; c < channels; ++c) {
            // The bus seed sits above bit 15 and address and channel below it, so valid addresses
            // never run into it. With seed 1, address 7 and channel 1 this gives 65536 ^ 29 =
            // 65565, and each channel gets readings of its own.
            const quint64 meter_seed = (quint64{options.seed} << 16) ^ static_cast<quint64>(address * 4 + c);
            m.channels.emplace_back(meter_seed, c == 1);
        }
        meters_.push_back(std::move(m));
    };
    add(options.s1_address, 10, 1, 1);
    add(options.s2_address, 11, 1, 2);
    add(options.n4_address, 1, 101, 1);
    for (const int address : options.more_s1_addresses)
        add(address, 10, 1, 1);

    gap_timer_.setSingleShot(true);
    gap_timer_.setInterval(partial_frame_timeout_ms);
    connect(&gap_timer_, &QTimer::timeout, this, &sim_serial_bus::give_up_partial);
    write_timer_.setSingleShot(true);
    connect(&write_timer_, &QTimer::timeout, this, &sim_serial_bus::pump_writes);
    connect(&noise_timer_, &QTimer::timeout, this, &sim_serial_bus::send_noise);
    since_start_.start();
}

sim_serial_bus::~sim_serial_bus()
{
    stop();
}

bool sim_serial_bus::start()
{
    // A second start leaves the open line and its queued replies alone.
    if (is_running())
        return true;
    error_.clear();
    for (std::size_t i = 0; i < meters_.size(); ++i) {
        if (meters_[i].address < 1 || meters_[i].address > 93) {
            error_ = QStringLiteral("bus address %1 is outside 1 to 93").arg(meters_[i].address);
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            // Compares address bytes, not addresses, so 5 and 37 clash just as 5 and 5 do.
            // find_meter() returns the first match, and the second meter of such a pair could
            // never be reached.
            if (sim_address_byte(meters_[i].address) == sim_address_byte(meters_[j].address)) {
                error_ = QStringLiteral("bus addresses %1 and %2 share one address byte")
                             .arg(meters_[j].address)
                             .arg(meters_[i].address);
                return false;
            }
        }
    }

    if (!line_) {
        error_ = QStringLiteral("no line for the simulated bus on this system");
        return false;
    }
    if (!line_->open(error_))
        return false;
    // Only now does is_running() hold, which the noise timer needs; noise set in the options has
    // waited until here.
    follow_noise_fault();
    return true;
}

void sim_serial_bus::set_faults(const sim_serial_faults& faults)
{
    faults_ = faults;
    follow_noise_fault();
}

void sim_serial_bus::follow_noise_fault()
{
    // Called after each change of faults and after the line opens, so the timer matches both. The
    // interval is at least 1 ms, since a zero timer would fire on every pass of the event loop.
    if (faults_.noise_bytes > 0 && is_running())
        noise_timer_.start(std::max(1, faults_.noise_interval_ms));
    else
        noise_timer_.stop();
}

void sim_serial_bus::send_noise()
{
    if (!is_running() || faults_.noise_bytes <= 0)
        return;
    QByteArray noise(faults_.noise_bytes, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random_.bounded(256u));
    // Whatever the line cannot take now is lost, as on a real line.
    line_->send(noise);
}

void sim_serial_bus::stop()
{
    // Replies still waiting are thrown away, not sent, and leftover segment notes go too, so they
    // cannot be paired with frames of a later run.
    gap_timer_.stop();
    write_timer_.stop();
    noise_timer_.stop();
    writes_.clear();
    segment_notes_.clear();
    if (line_)
        line_->close();
}

QList<int> sim_serial_bus::addresses() const
{
    QList<int> result;
    for (const meter& m : meters_)
        result.append(m.address);
    return result;
}

const sim_serial_bus::meter* sim_serial_bus::find_meter(int address_byte) const
{
    for (const meter& m : meters_)
        if (sim_address_byte(m.address) == address_byte)
            return &m;
    return nullptr;
}

sim_serial_bus::meter* sim_serial_bus::find_meter(int address_byte)
{
    // Dropping const is sound because this overload runs only on a non-const bus.
    return const_cast<meter*>(std::as_const(*this).find_meter(address_byte));
}

std::optional<double> sim_serial_bus::value_of(const meter& m, int request_code) const
{
    std::size_t channel = 0;
    // On the two-channel meter 2005 becomes code 5 of channel 1. A one-channel meter skips this
    // step, so there 2005 stays as it is and is found unknown below.
    if (m.channels.size() > 1 && request_code > second_channel_offset) {
        channel = 1;
        request_code -= second_channel_offset;
    }
    const std::optional<int> index = sim_quantity_index(request_code);
    if (!index)
        return std::nullopt;
    return m.channels[channel].values_at(time_.now_seconds())[static_cast<std::size_t>(*index)];
}

std::optional<double> sim_serial_bus::sent_value(int address, int request_code) const
{
    const meter* m = find_meter(sim_address_byte(address));
    if (!m)
        return std::nullopt;
    const std::optional<double> value = value_of(*m, request_code);
    if (!value)
        return std::nullopt;
    // Encoding and decoding again applies the same rounding that a reply gets, so the result can
    // be compared with a decoded reply without a tolerance, provided the model time is frozen.
    return sim_packed_decimal_value(sim_encode_packed_decimal(*value));
}

std::optional<QDateTime> sim_serial_bus::meter_clock(int address) const
{
    const meter* m = find_meter(sim_address_byte(address));
    if (!m)
        return std::nullopt;
    return m->clock.now();
}

bool sim_serial_bus::set_meter_clock(int address, const QDateTime& moment)
{
    meter* m = find_meter(sim_address_byte(address));
    if (!m || !moment.isValid())
        return false;
    m->clock.set(moment);
    return true;
}

bool sim_serial_bus::set_clock_faults(int address, double drift_seconds_per_hour, bool refuses_setting)
{
    meter* m = find_meter(sim_address_byte(address));
    if (!m)
        return false;
    m->clock.set_drift(drift_seconds_per_hour);
    m->clock.set_refuses_setting(refuses_setting);
    return true;
}

std::optional<QByteArray> sim_serial_bus::answer(meter& m, const QByteArray& request)
{
    const std::uint8_t a = sim_address_byte(m.address);
    const auto size = request.size();
    const std::uint8_t cmd = byte_at(request, 3);
    // Each request kind is known by its length together with its command byte. The length is
    // tested first, so the bytes from 4 on are read only when they exist.
    if (size == 5 && cmd == cmd_identify)
        return sim_identify_reply(a, m.type1, m.type2);
    if (size == 8 && cmd == cmd_read && byte_at(request, 4) == sub_value) {
        const std::uint8_t high = byte_at(request, 5), low = byte_at(request, 6);
        const std::optional<double> value = value_of(m, sim_request_code_from_echo(high, low));
        if (!value)
            return std::nullopt;
        return sim_value_reply(a, high, low, sim_encode_packed_decimal(*value));
    }
    if (size == 6 && cmd == cmd_read && byte_at(request, 4) == sub_clock)
        return sim_clock_reply(a, m.clock.now());
    if (size == 13 && cmd == cmd_write && byte_at(request, 4) == sub_set_clock) {
        // An impossible date leaves the clock alone; the reply shows that.
        if (const std::optional<QDateTime> moment = sim_clock_from_set_request(request))
            m.clock.take_setting(*moment);
        // The clock is read after the setting was tried, so taken, refused and impossible settings
        // all get the same kind of reply. The client learns the outcome only from the time in it.
        return sim_clock_reply(a, m.clock.now());
    }
    return std::nullopt;
}

void sim_serial_bus::receive(const QByteArray& bytes)
{
    // Input may come in any pieces; the scanner keeps an unfinished frame until the next call.
    scanner_.append(bytes);
    handle_frames();
}

void sim_serial_bus::handle_frames()
{
    while (const std::optional<QByteArray> frame = scanner_.next_frame()) {
        meter* m = find_meter(byte_at(*frame, 1));
        if (!segment_notes_.empty()) {
            const segment_lines lines = segment_notes_.front();
            // One note is used up per frame, even when no meter has the address; otherwise the
            // following notes would be paired with the wrong frames.
            segment_notes_.pop_front();
            if (m && !in_segment(m->address, lines.rts, lines.dtr))
                m = nullptr;
        }
        const std::optional<QByteArray> reply = m ? answer(*m, *frame) : std::nullopt;
        if (reply) {
            emit request_answered(m->address, *frame, *reply);
            send_reply(*reply);
        } else {
            emit request_ignored(*frame);
        }
    }
    // Each arrival restarts the timer, so the limit counts from the last bytes received, not from
    // the start of the frame.
    if (scanner_.has_partial())
        gap_timer_.start();
    else
        gap_timer_.stop();
}

void sim_serial_bus::give_up_partial()
{
    // Frames may hide behind the stale start; look again after each byte.
    while (scanner_.has_partial()) {
        // handle_frames() restarts the gap timer while a partial frame remains; the last pass
        // finds none and stops it.
        scanner_.drop_first_byte();
        handle_frames();
    }
}

void sim_serial_bus::send_reply(QByteArray reply)
{
    const sim_serial_faults f = faults_;
    // The request has been carried out by now, so a dropped reply to a clock setting still leaves
    // the clock set. A share of 0 draws no random number, so switching a fault on shifts the later
    // draws.
    if (f.drop_share > 0 && random_.generateDouble() < f.drop_share)
        return;
    if (f.corrupt_share > 0 && random_.generateDouble() < f.corrupt_share) {
        const auto at = static_cast<qsizetype>(random_.bounded(static_cast<quint32>(reply.size())));
        // The mask is 1 to 255, never 0, so the chosen byte does change.
        reply[at] = static_cast<char>(reply[at] ^ static_cast<char>(1 + random_.bounded(255u)));
    }
    // No more pieces than bytes, so none is empty.
    const auto parts = static_cast<qsizetype>(std::clamp<qsizetype>(f.split_parts, 1, reply.size()));
    qint64 due = since_start_.elapsed() + std::max(0, f.reply_delay_ms);
    // Keeps the queue sorted by due time, which lets pump_writes() look at the front only. If the
    // last piece is due at 140 ms, a reply due at 120 ms moves to 140.
    if (!writes_.empty())
        due = std::max(due, writes_.back().due_ms); // one reply after the other
    qsizetype from = 0;
    for (qsizetype k = 0; k < parts; ++k) {
        // Cutting at multiples of the size spreads the remainder and ends exactly at the last
        // byte: 10 bytes in 3 parts are cut at 3, 6 and 10.
        const qsizetype to = reply.size() * (k + 1) / parts;
        writes_.push_back({due, reply.mid(from, to - from)});
        from = to;
        due += std::max(0, f.split_gap_ms);
    }
    pump_writes();
}

void sim_serial_bus::pump_writes()
{
    while (!writes_.empty() && is_running()) {
        // With nothing left to wait for, pieces go out in this same call; otherwise the timer
        // calls back for the front piece and the rest stay behind it.
        const qint64 wait = writes_.front().due_ms - since_start_.elapsed();
        if (wait > 0) {
            write_timer_.start(static_cast<int>(wait));
            return;
        }
        const QByteArray bytes = writes_.front().bytes;
        // Removed before sending, so a line whose send() leads straight back here does not find
        // the same piece again.
        writes_.pop_front();
        line_->send(bytes);
    }
}
