// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_lan_meters.h"

#include "sim_lan_packets.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>

namespace {

// An address with no IPv4 form leaves ok false and counts as not loopback.
bool is_loopback_v4(const QHostAddress& address)
{
    bool ok = false;
    const quint32 ip = address.toIPv4Address(&ok);
    return ok && (ip >> 24) == 127;
}

bool is_bindable_meter_address(quint32 ip)
{
    return (ip >> 24) == 127 && ip != 0x7F000000u && ip != 0x7FFFFFFFu;
}

} // namespace

sim_lan_meters::sim_lan_meters(const sim_lan_options& options, QObject* parent)
    : QObject(parent), options_(options), random_(options.seed), reply_delay_ms_(options.reply_delay_ms),
      drop_share_(options.drop_share)
{
    if (options.freeze_at)
        time_.freeze_at(*options.freeze_at);
    bool ok = false;
    const quint32 first = options.first_address.toIPv4Address(&ok);
    for (int i = 0; ok && i < options.count; ++i) {
        const quint32 ip = first + static_cast<quint32>(i);
        meters_.push_back({QHostAddress(ip), sim_value_model((quint64{options.seed} << 32) ^ ip),
                           sim_meter_clock(time_, options.clock_start)});
        meters_.back().clock.set_drift(options.clock_drift_seconds_per_hour);
        meters_.back().clock.set_refuses_setting(options.clocks_refuse_setting);
    }
}

sim_lan_meters::~sim_lan_meters()
{
    // The sockets are children of this object and would otherwise live until the QObject base is
    // destroyed, after meters_, to which their handlers refer, is gone.
    stop();
}

// All or nothing, apart from the meters' own discovery sockets, which may be missing: when a
// request socket or the responder cannot be bound, stop removes what was already set up. Calling
// it while running changes nothing and returns true.
bool sim_lan_meters::start()
{
    if (running_)
        return true;
    error_.clear();
    bool ok = false;
    const quint32 first = options_.first_address.toIPv4Address(&ok);
    if (!ok || options_.count < 0 || !is_bindable_meter_address(first)
        || !is_bindable_meter_address(first + static_cast<quint32>(std::max(0, options_.count - 1)))
        || first + static_cast<quint32>(std::max(0, options_.count - 1)) < first) {
        error_ = QStringLiteral("meter addresses must be loopback addresses (127.0.0.1 to 127.255.255.254)");
        return false;
    }
    if (options_.answer_discovery && !is_loopback_v4(options_.discovery_address)) {
        error_ = QStringLiteral("the discovery responder listens on loopback only");
        return false;
    }

    for (meter& m : meters_) {
        m.requests = new QUdpSocket(this);
        if (!m.requests->bind(m.address, options_.request_port, QUdpSocket::DontShareAddress)) {
            // The text must be put together before stop, which deletes the socket that holds the
            // error.
            error_ = QStringLiteral("cannot bind %1:%2: %3")
                         .arg(m.address.toString())
                         .arg(options_.request_port)
                         .arg(m.requests->errorString());
            stop();
            return false;
        }
        connect(m.requests, &QUdpSocket::readyRead, this, [this, &m] { read_requests(m); });
        if (options_.answer_discovery) {
            // Discovery replies leave from the meter's own address and the
            // discovery port, like those of a real meter. Without that socket
            // they still go out, from the responder.
            m.discovery = new QUdpSocket(this);
            if (m.discovery->bind(m.address, options_.discovery_port, QUdpSocket::DontShareAddress)) {
                // Also answers a discovery sent straight to this meter.
                connect(m.discovery, &QUdpSocket::readyRead, this, [this, &m] { read_discovery(m.discovery, &m); });
            } else {
                // The null pointer is what tells answer_discovery to send from the responder
                // instead.
                delete m.discovery;
                m.discovery = nullptr;
            }
        }
    }
    if (options_.answer_discovery) {
        responder_ = new QUdpSocket(this);
        // Bound as shared, unlike the meters' sockets, so that other programs that also share the
        // port can listen on this address.
        if (!responder_->bind(options_.discovery_address, options_.discovery_port,
                              QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
            error_ = QStringLiteral("cannot bind %1:%2: %3")
                         .arg(options_.discovery_address.toString())
                         .arg(options_.discovery_port)
                         .arg(responder_->errorString());
            stop();
            return false;
        }
        connect(responder_, &QUdpSocket::readyRead, this, [this] { read_discovery(responder_, nullptr); });
    }
    running_ = true;
    return true;
}

// Also works on a half-finished start, since deleting a null pointer does nothing. Models, clocks
// and error_ stay as they are: start relies on the error text surviving, and a later start goes on
// with the same clocks.
void sim_lan_meters::stop()
{
    for (meter& m : meters_) {
        delete m.requests;
        delete m.discovery;
        m.requests = m.discovery = nullptr;
    }
    delete responder_;
    responder_ = nullptr;
    running_ = false;
}

QList<QHostAddress> sim_lan_meters::addresses() const
{
    QList<QHostAddress> result;
    for (const meter& m : meters_)
        result.append(m.address);
    return result;
}

const sim_lan_meters::meter* sim_lan_meters::find(const QHostAddress& address) const
{
    for (const meter& m : meters_)
        if (m.address.isEqual(address, QHostAddress::ConvertV4MappedToIPv4))
            return &m;
    return nullptr;
}

// Asks for the model time on each call, so the values of one reply can belong to slightly
// different moments unless the time is frozen.
float sim_lan_meters::value_for_code(const meter& m, int code) const
{
    const std::optional<int> index = sim_quantity_index(code);
    if (!index)
        return 0.0f; // a quantity this meter does not measure
    return static_cast<float>(m.model.values_at(time_.now_seconds())[static_cast<std::size_t>(*index)]);
}

std::optional<std::array<float, sim_quantity_count>> sim_lan_meters::values(const QHostAddress& address) const
{
    const meter* m = find(address);
    if (!m)
        return std::nullopt;
    std::array<float, sim_quantity_count> result{};
    // Takes the same route as a network request that asks for the standard codes in index order.
    for (int i = 0; i < sim_quantity_count; ++i)
        result[static_cast<std::size_t>(i)] = value_for_code(*m, sim_request_codes[static_cast<std::size_t>(i)]);
    return result;
}

std::optional<QDateTime> sim_lan_meters::meter_clock(const QHostAddress& address) const
{
    const meter* m = find(address);
    if (!m)
        return std::nullopt;
    return m->clock.now();
}

bool sim_lan_meters::set_meter_clock(const QHostAddress& address, const QDateTime& moment)
{
    // The cast only removes the const that find adds; meters_ itself is not const here.
    auto* m = const_cast<meter*>(find(address));
    if (!m || !moment.isValid())
        return false;
    m->clock.set(moment);
    return true;
}

bool sim_lan_meters::set_clock_faults(const QHostAddress& address, double drift_seconds_per_hour, bool refuses_setting)
{
    auto* m = const_cast<meter*>(find(address));
    if (!m)
        return false;
    m->clock.set_drift(drift_seconds_per_hour);
    m->clock.set_refuses_setting(refuses_setting);
    return true;
}

void sim_lan_meters::read_requests(meter& m)
{
    while (m.requests && m.requests->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m.requests->receiveDatagram();
        if (!is_loopback_v4(datagram.senderAddress()) || datagram.senderPort() <= 0)
            continue;
        const QByteArray data = datagram.data();
        const std::optional<int> code = sim_lan_message_code(data);
        QByteArray reply;
        if (code == sim_lan_values_request && data.size() >= sim_lan_values_offset + 4 * sim_quantity_count) {
            std::array<float, sim_quantity_count> values{};
            const auto codes = sim_lan_requested_codes(data);
            for (std::size_t i = 0; i < codes.size(); ++i)
                values[i] = value_for_code(m, codes[i]);
            reply = sim_lan_build_values_reply(values, m.clock.now());
        } else if (code == sim_lan_clock_read) {
            reply = sim_lan_build_clock_packet(sim_lan_clock_reply, m.clock.now());
        } else if (code == sim_lan_clock_write && data.size() >= sim_lan_clock_size) {
            // Impossible fields leave the clock alone; the reply shows that.
            if (const std::optional<QDateTime> moment = sim_lan_clock_from_write(data))
                m.clock.take_setting(*moment);
            reply = sim_lan_build_clock_packet(sim_lan_clock_written, m.clock.now());
        }
        if (reply.isEmpty())
            continue;
        emit request_answered(m.address, *code);
        send(m.requests, reply, datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()));
    }
}

void sim_lan_meters::read_discovery(QUdpSocket* socket, const meter* only)
{
    while (socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!is_loopback_v4(datagram.senderAddress()) || datagram.senderPort() <= 0
            || !sim_lan_is_discovery_request(datagram.data()))
            continue;
        answer_discovery(datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()), only);
    }
}

// The signal comes once per discovery, however many meters reply. A broadcast to three meters
// leads to three datagrams, and each can be lost on its own.
void sim_lan_meters::answer_discovery(const QHostAddress& client, quint16 client_port, const meter* only)
{
    emit discovery_answered(client, client_port);
    for (const meter& m : meters_) {
        if (only && only != &m)
            continue;
        QUdpSocket* from = m.discovery ? m.discovery : responder_;
        send(from, sim_lan_build_discovery_reply(m.address.toIPv4Address()), client, client_port);
    }
}

void sim_lan_meters::send(QUdpSocket* socket, const QByteArray& data, const QHostAddress& to, quint16 port)
{
    // Never anywhere but loopback, whatever arrived.
    if (!socket || !is_loopback_v4(to))
        return;
    // The number drawn is at least 0 and below 1, so a share of 1 drops every reply and 0.25 about
    // one in four. With a share of 0 nothing is drawn, and the seeded sequence does not advance.
    if (drop_share_ > 0 && random_.generateDouble() < drop_share_)
        return;
    // Not makeReply(): that would leave from 127.0.0.1 instead of the
    // meter's own address.
    if (reply_delay_ms_ <= 0) {
        socket->writeDatagram(data, to, port);
        return;
    }
    // The socket is also the timer's context object: if stop deletes it first, the call is
    // cancelled and the pointer is not used. Data and address are captured by value because the
    // caller's copies are gone by then.
    QTimer::singleShot(reply_delay_ms_, socket, [socket, data, to, port] { socket->writeDatagram(data, to, port); });
}
