// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/port/qt_udp_endpoint.h"

#include "base/ipv4_text.h"

#include <QNetworkInterface>
#include <QNetworkProxy>

#include <algorithm>
#include <limits>

namespace {

// Enough for any burst of replies the program provokes; a flood beyond it is
// left in the socket and taken on the next readyRead.
constexpr std::size_t max_queued_arrivals = 64;

QString dotted_ipv4(const QHostAddress& address)
{
    bool ok = false;
    const quint32 ipv4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(ipv4).toString() : address.toString();
}

// No datagram goes to (or is bound at) an address of the lenient forms.
std::optional<QHostAddress> parse_ipv4(const QString& text)
{
    const std::optional<quint32> address = strict_ipv4(text);
    if (!address)
        return std::nullopt;
    return QHostAddress(*address);
}

} // namespace

qt_udp_endpoint::qt_udp_endpoint(QObject* parent)
    : udp_endpoint(parent)
{
    // Meters are reached directly. Without this every bind asks the system's
    // proxy settings first, on a thread of Qt's pool.
    socket_.setProxy(QNetworkProxy::NoProxy);
    connect(&socket_, &QUdpSocket::readyRead, this, [this] {
        take_arrivals();
        offer_arrivals();
    });
}

// Unread arrivals go too, so none from the old binding is offered after a new one. The remote host
// and port stay set.
void qt_udp_endpoint::close()
{
    socket_.abort();
    arrivals_.clear();
}

void qt_udp_endpoint::set_remote_host(const QString& address)
{
    remote_host_ = address.trimmed();
}

void qt_udp_endpoint::set_remote_port(quint16 port)
{
    remote_port_ = port;
}

bool qt_udp_endpoint::bind(const QString& local_address)
{
    QHostAddress address(QHostAddress::AnyIPv4);
    if (!local_address.trimmed().isEmpty()) {
        const auto parsed = parse_ipv4(local_address);
        if (!parsed)
            return false;
        address = *parsed;
    }
    if (socket_.state() != QAbstractSocket::UnconnectedState)
        close();
    // Qt turns SO_BROADCAST on for every UDP socket it creates, which the
    // discovery broadcast needs.
    if (!socket_.bind(address, 0))
        return false;
    apply_receive_buffer_size();
    return true;
}

void qt_udp_endpoint::set_receive_buffer_size(qint64 bytes)
{
    receive_buffer_wanted_ = bytes;
    apply_receive_buffer_size();
}

qint64 qt_udp_endpoint::receive_buffer_size() const
{
    if (socket_.state() != QAbstractSocket::BoundState)
        return 0;
    // Only asks the system; Qt's signature is not const.
    return const_cast<QUdpSocket&>(socket_).socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toLongLong();
}

void qt_udp_endpoint::apply_receive_buffer_size()
{
    // Linux grants twice the size asked (half of it for its own bookkeeping)
    // and reports that; what it gives is capped by net.core.rmem_max.
    if (receive_buffer_wanted_ <= 0 || socket_.state() != QAbstractSocket::BoundState
        || receive_buffer_size() >= receive_buffer_wanted_)
        return;
    socket_.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                            static_cast<int>(std::min<qint64>(receive_buffer_wanted_, std::numeric_limits<int>::max())));
}

bool qt_udp_endpoint::send(const QByteArray& datagram)
{
    // The host text is checked here and not when it is set, so a bad address shows up as a failed
    // send.
    const auto remote = parse_ipv4(remote_host_);
    if (!remote || remote_port_ == 0)
        return false;
    if (socket_.state() != QAbstractSocket::BoundState && !bind(QString()))
        return false;
    return socket_.writeDatagram(datagram, *remote, remote_port_) == datagram.size();
}

std::vector<bool> qt_udp_endpoint::send_each(const std::vector<outgoing_datagram>& datagrams)
{
#if defined(ZARVIK_DATAGRAM_BATCH)
    if (datagrams.empty())
        return {};
    std::vector<bool> sent(datagrams.size(), false);
    remote_host_ = datagrams.back().remote_host.trimmed();
    if (remote_port_ == 0 || (socket_.state() != QAbstractSocket::BoundState && !bind(QString())))
        return sent;
    // What send() would refuse is left out; the rest go in as few calls as
    // the system takes them.
    std::vector<datagram_to_send> valid;
    std::vector<std::size_t> place;
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
        if (const auto address = strict_ipv4(datagrams[i].remote_host)) {
            valid.push_back({*address, &datagrams[i].data});
            place.push_back(i);
        }
    }
    const int fd = static_cast<int>(socket_.socketDescriptor());
    std::size_t next = 0;
    while (next < valid.size()) {
        const std::size_t went = datagram_batch::send(fd, valid, next, remote_port_);
        for (std::size_t i = next; i < next + went; ++i)
            sent[place[i]] = true;
        next += went;
        if (next < valid.size()) {
            // The one the system refused is tried alone, as send() would,
            // so that its result is its own; the rest go on after it.
            sent[place[next]] = socket_.writeDatagram(*valid[next].data, QHostAddress(valid[next].ipv4), remote_port_)
                == valid[next].data->size();
            ++next;
        }
    }
    return sent;
#else
    return udp_endpoint::send_each(datagrams);
#endif
}

bool qt_udp_endpoint::has_pending_datagram() const
{
    return !arrivals_.empty();
}

// -1 means nothing is queued, because 0 is the size of a valid empty datagram.
qint64 qt_udp_endpoint::pending_datagram_size() const
{
    return arrivals_.empty() ? -1 : arrivals_.front().data.size();
}

quint16 qt_udp_endpoint::pending_sender_port() const
{
    return arrivals_.empty() ? 0 : arrivals_.front().sender_port;
}

udp_datagram qt_udp_endpoint::read_datagram()
{
    if (arrivals_.empty())
        return {};
    udp_datagram datagram = std::move(arrivals_.front());
    arrivals_.pop_front();
    // Tells offer_arrivals that the handler took the datagram it was offered.
    ++reads_;
    return datagram;
}

// Without a reported address, the first non-loopback IPv4 address on an interface that is up and
// running wins, in the order the system lists them; empty when there is none.
QString qt_udp_endpoint::local_address() const
{
    if (!reported_local_address_.isEmpty())
        return reported_local_address_;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = interface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback())
                return ip.toString();
        }
    }
    return {};
}

quint16 qt_udp_endpoint::bound_port() const
{
    return socket_.state() == QAbstractSocket::BoundState ? socket_.localPort() : 0;
}

void qt_udp_endpoint::take_arrivals()
{
#if defined(ZARVIK_DATAGRAM_BATCH)
    // The first through the socket, which arms its notice again for the next
    // arrival; whatever came with it in as few calls as the batch takes.
    if (arrivals_.size() >= max_queued_arrivals || !take_one_arrival())
        return;
    const int fd = static_cast<int>(socket_.socketDescriptor());
    while (arrivals_.size() < max_queued_arrivals) {
        const std::size_t most = max_queued_arrivals - arrivals_.size();
        if (batch_.receive(fd, most, arrivals_) < std::min(most, batch_slots))
            break; // the socket is empty
    }
#else
    while (arrivals_.size() < max_queued_arrivals && socket_.hasPendingDatagrams())
        if (!take_one_arrival())
            break;
#endif
}

bool qt_udp_endpoint::take_one_arrival()
{
    // Into a buffer that holds any datagram: one read, without first asking
    // the system how large the next one is.
    QHostAddress sender;
    quint16 sender_port = 0;
    const qint64 size =
        socket_.readDatagram(receive_buffer_.data(), static_cast<qint64>(receive_buffer_.size()), &sender, &sender_port);
    if (size < 0)
        return false; // the read failed; try again on the next readyRead
    udp_datagram datagram;
    datagram.data = QByteArray(receive_buffer_.data(), size);
    datagram.sender_address = dotted_ipv4(sender);
    datagram.sender_port = sender_port;
    arrivals_.push_back(std::move(datagram));
    return true;
}

void qt_udp_endpoint::offer_arrivals()
{
    // Datagrams queued by a nested readyRead are picked up by the outer loop, which runs until the
    // queue is empty.
    if (offering_)
        return; // a handler that spins the event loop must not nest offers
    offering_ = true;
    while (!arrivals_.empty()) {
        const quint64 reads_before = reads_;
        emit data_arrival(arrivals_.front().data.size());
        // Queue sizes would not tell whether a read happened, since new arrivals may join during
        // the signal. The empty check covers a handler that calls close().
        if (reads_ == reads_before && !arrivals_.empty())
            arrivals_.pop_front(); // nobody wanted it
    }
    offering_ = false;
}
