// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/traffic_log.h"

#include "comm/lan_packets.h"
#include "comm/serial_codes.h"
#include "comm/serial_frame.h"
#include "comm/serial_replies.h"
#include "logs/csv_log.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// The size is compared first, so the marker is read only from a datagram of the full length.
bool is_discovery_reply(const QByteArray& datagram)
{
    return datagram.size() == lan_discovery_reply_size
        && lan_read_int16(datagram, lan_discovery_marker_offset) == lan_discovery_valid_marker;
}

// Needs the whole datagram: describe_traffic later works from these fields, since the bytes kept
// may end before them.
lan_traffic_fields lan_fields_of(const QByteArray& datagram)
{
    lan_traffic_fields fields;
    fields.code = lan_read_int16(datagram, lan_code_offset);
    fields.header = lan_read_int16(datagram, lan_code_offset + 2);
    fields.discovery_reply = is_discovery_reply(datagram);
    for (std::size_t i = 0; i < fields.discovered.size(); ++i) {
        // The address is taken byte by byte; a byte past the end of a short datagram becomes 0
        // instead of being read.
        const qsizetype at = lan_discovery_address_offset + static_cast<qsizetype>(i);
        fields.discovered[i] = at < datagram.size() ? static_cast<quint8>(datagram[at]) : 0;
    }
    // The clock fields are two bytes wide and lie next to each other, so field 3 starts 6 bytes
    // after the first.
    for (std::size_t i = 0; i < fields.clock.size(); ++i)
        fields.clock[i] = lan_read_int16(datagram, lan_clock_fields_offset + 2 * static_cast<qsizetype>(i));
    for (std::size_t i = 0; i < fields.first_values.size(); ++i)
        fields.first_values[i] = lan_read_float(datagram, lan_value_offset(i));
    return fields;
}

} // namespace

kept_traffic keep_traffic(const traffic_event& event)
{
    kept_traffic kept;
    kept.when_ms = event.when_ms;
    kept.direction = event.direction;
    kept.link = event.link;
    kept.verdict = event.verdict;
    kept.bus_address = event.bus_address;
    kept.peer = event.peer;
    // A deep copy: left() would share the whole buffer the bytes lie in.
    const qsizetype kept_size = std::min(event.bytes.size(), kept_traffic::most_bytes);
    kept.bytes = QByteArray(event.bytes.constData(), kept_size);
    // The full size is kept beside the bytes: a size above bytes.size() is how later code knows
    // that something was cut.
    kept.size = event.bytes.size();
    // Read from the event's bytes, not from the shortened copy. For other links `lan` stays unset,
    // and describe_traffic and meaning() tell LAN from serial by that.
    if (event.link == traffic_link::lan)
        kept.lan = lan_fields_of(event.bytes);
    return kept;
}

// peers_ holds the peer names met lately, so that many events of one peer can share a single
// string.
void traffic_log::record(const traffic_event& event)
{
    kept_traffic kept = keep_traffic(event);
    const auto known = std::find(peers_.begin(), peers_.end(), kept.peer);
    if (known != peers_.end()) {
        // The texts are equal; taking the stored one shares its buffer and lets this event's own
        // copy go.
        kept.peer = *known;
    } else {
        // Rotating the reversed range by one moves the last name to the front, where the new one
        // replaces it: A, B, C becomes C, A, B and then N, A, B. A name found again is not moved,
        // so the one that goes is the one added first, not the one unused for longest.
        std::rotate(peers_.rbegin(), peers_.rbegin() + 1, peers_.rend());
        peers_.front() = kept.peer;
    }
    keep(std::move(kept));
}

// A note shares the ring with the traffic and has no bytes. describe_traffic recognises it by its
// text not being empty, so the text must not be empty.
void traffic_log::note(qint64 when_ms, const QString& text)
{
    kept_traffic kept;
    kept.when_ms = when_ms;
    kept.note = text;
    keep(std::move(kept));
}

// The events form a ring: the vector grows up to capacity, then each new event takes the place of
// the oldest. recorded_ also counts those already overwritten.
void traffic_log::keep(kept_traffic kept)
{
    ++recorded_;
    if (events_.size() < capacity) {
        events_.push_back(std::move(kept));
        return;
    }
    // With room for three and a, b, c stored, d goes into slot 0 and oldest_ becomes 1, so at(0)
    // is then b.
    events_[oldest_] = std::move(kept);
    oldest_ = (oldest_ + 1) % capacity;
}

void traffic_log::clear()
{
    events_.clear();
    // keep() moves oldest_ only when the ring is full, so a value left over here would make at()
    // start in the middle of the refilled events.
    oldest_ = 0;
    recorded_ = 0;
}

// Index 0 is the oldest event. The log must not be empty, as the remainder is taken by its size,
// and the index must be below that size, or it wraps round to another event. Until the ring is
// full oldest_ is 0 and the index is the plain position.
const kept_traffic& traffic_log::at(std::size_t index) const
{
    return events_[(oldest_ + index) % events_.size()];
}

// The index is also a catalogue index, so the log's columns must keep the catalogue's order. An
// index past the last column gives an empty text.
QString quantity_name(std::size_t index)
{
    // The log's column names, after "date" and "time": one home for them.
    static const QStringList names = csv_log_header().split(QStringLiteral(", ")).mid(2);
    return index < static_cast<std::size_t>(names.size()) ? names.at(static_cast<qsizetype>(index)) : QString();
}

namespace {

constexpr qsizetype longest_hex = 32; // a serial frame is far shorter; anything longer is cut

// An offset past the end reads as 0, so the decoders below can test a byte of a short frame
// without checking its size first. The offset must not be negative.
quint8 byte_at(const QByteArray& bytes, qsizetype offset)
{
    return offset < bytes.size() ? static_cast<quint8>(bytes[offset]) : 0;
}

// Longer than at_most: the first bytes and how many there were.
QString hex_text(const kept_traffic& event, qsizetype at_most)
{
    const QString hex = QString::fromLatin1(event.bytes.left(at_most).toHex(' ').toUpper());
    // Compared with the size as received: event.bytes may already be cut, and its own length would
    // hide that.
    if (event.size <= at_most)
        return hex;
    return hex + QStringLiteral(" \u2026 (%1 bytes)").arg(event.size);
}

QString number_text(float value)
{
    // Seven significant digits hide the noise of widening a float to double: 0.1f prints as 0.1,
    // not as 0.1000000015.
    return QString::number(static_cast<double>(value), 'g', 7);
}

QString shown_value_text(const parameter_catalogue& catalogue, int index, float raw)
{
    // A copy, so that the catalogue keeps its own value; the entry is needed because
    // parameter_shown_value takes the whole entry, not a bare number.
    parameter_entry entry = catalogue[static_cast<std::size_t>(index)];
    entry.current_value = raw;
    return quantity_name(static_cast<std::size_t>(index)) + QStringLiteral(" = ")
        + number_text(parameter_shown_value(entry));
}

// An address byte stands for one address in each of the three bus segments;
// the segment lines, where they work, pick one of them.
QString addresses_text(quint8 byte, int selected_address)
{
    // A known address is taken as it is, without comparing it with the byte; zero or less means
    // that the byte has to be resolved.
    if (selected_address > 0)
        return QStringLiteral("address %1").arg(selected_address);
    QStringList addresses;
    // The byte is turned back by trying every bus address, so the mapping itself is written only
    // in address_byte.
    for (int address = serial_first_address; address <= serial_last_bus_address; ++address) {
        if (address_byte(address) == byte)
            addresses << QString::number(address);
    }
    if (addresses.isEmpty())
        return QStringLiteral("no bus address");
    if (addresses.size() == 1)
        return QStringLiteral("address ") + addresses.first();
    // The last one is taken off to stand after "or": three matches a, b and c read "address a, b
    // or c".
    const QString last = addresses.takeLast();
    return QStringLiteral("address ") + addresses.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

QString quantity_for_code(long code, const parameter_catalogue& catalogue)
{
    // Each entry is tried with its own code and with the second channel's before the next one, so
    // the first entry that fits in either way gives the name.
    for (std::size_t index = 0; index < catalogue.size(); ++index) {
        // Rounded to a whole number, so that the codes can be compared exactly.
        const long own = std::lround(catalogue[index].request_code);
        if (own == code)
            return quantity_name(index);
        if (own + second_channel_code_offset == code)
            return quantity_name(index) + QStringLiteral(" (second channel)");
    }
    return QStringLiteral("code %1").arg(code);
}

QString serial_request_meaning(const kept_traffic& event, const parameter_catalogue& catalogue)
{
    const QByteArray& frame = event.bytes;
    // The tests below look at bytes up to offset 4, so five is the least that can be told apart.
    if (frame.size() < 5)
        return QStringLiteral("too short");
    const QString to = addresses_text(byte_at(frame, 1), event.bus_address);
    const quint8 command = byte_at(frame, 3);
    if (command == serial_command_identify)
        return QStringLiteral("identify, ") + to;
    // The requested code lies in bytes 5 and 6; a read shorter than 8 bytes is not decoded as a
    // value request.
    if (command == serial_command_read && byte_at(frame, 4) == serial_read_value && frame.size() >= 8) {
        const long code = join_request_code(parts_of_echo({byte_at(frame, 5), byte_at(frame, 6)}));
        return QStringLiteral("read ") + quantity_for_code(code, catalogue) + QStringLiteral(", ") + to;
    }
    if (command == serial_command_read && byte_at(frame, 4) == serial_read_clock)
        return QStringLiteral("read clock, ") + to;
    if (command == serial_command_write && byte_at(frame, 4) == serial_write_clock)
        return QStringLiteral("set clock, ") + to;
    return QStringLiteral("command %1, ").arg(command, 2, 16, QLatin1Char('0')).toUpper() + to;
}

QString clock_text(const meter_clock& clock)
{
    // Two is the least width, not the most: 7 becomes 07, while a year of four digits is printed
    // whole.
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("clock %1:%2:%3 %4/%5/%6")
        .arg(two(clock.hour), two(clock.min), two(clock.sec), two(clock.day_of_month), two(clock.month),
             two(clock.year));
}

// No reply is longer than the bytes kept, so what was cut is no reply.
QString serial_reply_meaning(const QByteArray& frame, const parameter_catalogue& catalogue)
{
    // Identify replies have a parser of their own, so they are picked out before the frame goes to
    // the one for values and clocks.
    if (byte_at(frame, 2) == serial_command_identify) {
        const auto reply = serial_parse_identify_reply(frame, 0);
        if (!reply)
            return QStringLiteral("identify reply of an unknown type");
        QStringList models;
        // The description is taken to start with the address and one separator; skipping both
        // leaves the model's name.
        for (const found_meter& meter : std::get<serial_identify_reply>(*reply).meters)
            models << meter.desc.mid(meter.idp.size() + 1);
        return QStringLiteral("identify reply: ") + models.join(QStringLiteral(" + "));
    }
    // One parser covers value and clock replies, and the kind it found decides the text. The
    // catalogue lets it name the quantity by index.
    const auto reply = serial_parse_value_reply(frame, catalogue);
    if (!reply)
        return QStringLiteral("reply not understood");
    if (const auto* value = std::get_if<serial_value_reply>(&*reply))
        return shown_value_text(catalogue, value->parameter_index, value->value);
    if (const auto* clock = std::get_if<serial_clock_reply>(&*reply))
        return clock_text(clock->clock);
    return QStringLiteral("reply not understood");
}

QString lan_clock_text(const lan_traffic_fields& fields)
{
    meter_clock clock;
    clock.sec = fields.clock[0];
    clock.min = fields.clock[1];
    clock.hour = fields.clock[2];
    // Field 3 is passed over: the date starts at field 4.
    clock.day_of_month = fields.clock[4];
    clock.month = fields.clock[5];
    clock.year = fields.clock[6];
    return clock_text(clock);
}

QString lan_meaning(const kept_traffic& event, const lan_traffic_fields& fields,
                    const parameter_catalogue& catalogue)
{
    // Equal sizes prove that nothing was cut, so the comparison covers the whole datagram and not
    // just its beginning.
    if (event.size == event.bytes.size() && event.bytes == lan_discovery_datagram())
        return QStringLiteral("discovery");
    // Tested before the message code, and for received datagrams only; a sent one of the same form
    // is described by its code.
    if (event.direction == traffic_direction::received && fields.discovery_reply) {
        QStringList octets;
        for (const quint8 octet : fields.discovered)
            octets << QString::number(octet);
        return QStringLiteral("discovery reply: meter ") + octets.join(QLatin1Char('.'));
    }
    switch (fields.code) {
    case lan_code_values_request: return QStringLiteral("values request");
    case lan_code_clock_read: return QStringLiteral("clock read request");
    case lan_code_clock_write: return QStringLiteral("set ") + lan_clock_text(fields);
    case lan_code_clock_read_reply:
    case lan_code_clock_write_reply: return lan_clock_text(fields);
    case lan_code_values_reply: {
        QStringList values;
        // The place in first_values serves as the catalogue index, so the two must run in the same
        // order from the start.
        for (std::size_t i = 0; i < fields.first_values.size(); ++i)
            values << shown_value_text(catalogue, static_cast<int>(i), fields.first_values[i]);
        return QStringLiteral("values: ") + values.join(QStringLiteral(", ")) + QStringLiteral(", \u2026");
    }
    default: return QStringLiteral("message code %1").arg(fields.code);
    }
}

// The header fields instead of a wall of hex.
QString lan_bytes_text(const kept_traffic& event, const lan_traffic_fields& fields)
{
    // Too short for a whole header, so there are no header fields to show and the bytes are given
    // instead.
    if (event.size < lan_header_size)
        return hex_text(event, longest_hex);
    return QStringLiteral("[code %1, header %2, %3 bytes]").arg(fields.code).arg(fields.header).arg(event.size);
}

// An empty text means that the content is still worth decoding. Without a default case, the
// compiler can warn when a new verdict is not handled here.
QString verdict_text(traffic_verdict verdict)
{
    switch (verdict) {
    case traffic_verdict::bad_checksum: return QStringLiteral("bad checksum");
    case traffic_verdict::not_for_this_meter: return QStringLiteral("not for this meter");
    case traffic_verdict::too_short: return QStringLiteral("too short");
    case traffic_verdict::from_another_sender: return QStringLiteral("from another sender");
    case traffic_verdict::none:
    case traffic_verdict::accepted:
    case traffic_verdict::not_expected: break;
    }
    return {};
}

QString meaning(const kept_traffic& event, const parameter_catalogue& catalogue)
{
    // A refused message is described by its verdict alone; its content is not decoded.
    if (const QString refused = verdict_text(event.verdict); !refused.isEmpty())
        return refused;
    QString text;
    if (event.lan)
        text = lan_meaning(event, *event.lan, catalogue);
    else if (event.direction == traffic_direction::sent)
        text = serial_request_meaning(event, catalogue);
    else
        text = serial_reply_meaning(event.bytes, catalogue);
    // Such a message is still decoded, so the line tells both what came and that it came at the
    // wrong moment.
    if (event.verdict == traffic_verdict::not_expected)
        text = QStringLiteral("not expected now: ") + text;
    return text;
}

} // namespace

QString describe_traffic(const kept_traffic& event, const parameter_catalogue& catalogue)
{
    const QString when = QDateTime::fromMSecsSinceEpoch(event.when_ms).toString(QStringLiteral("hh:mm:ss.zzz"));
    // Notes end here: they have no direction, link or bytes to describe.
    if (!event.note.isEmpty())
        return when + QStringLiteral("  ") + event.note;
    const QString direction = event.direction == traffic_direction::sent ? QStringLiteral("TX") : QStringLiteral("RX");
    const QString bytes = event.lan ? lan_bytes_text(event, *event.lan) : hex_text(event, longest_hex);
    return QStringList{when, direction, event.lan ? QStringLiteral("LAN") : QStringLiteral("serial"), event.peer, bytes,
                       meaning(event, catalogue)}
        .join(QStringLiteral("  "));
}

// Goes through keep_traffic so that a live event reads just like the same event taken from the
// log, cut bytes included.
QString describe_traffic(const traffic_event& event, const parameter_catalogue& catalogue)
{
    return describe_traffic(keep_traffic(event), catalogue);
}
