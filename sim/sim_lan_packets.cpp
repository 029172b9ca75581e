// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_lan_packets.h"

#include <QtEndian>


namespace {

// total_size must be at least 92, since the four bytes at 88 are written without a bounds check.
QByteArray header(std::int16_t message_code, qsizetype total_size, const QDateTime& clock)
{
    QByteArray packet(total_size, '\0');
    sim_lan_write_int16(packet, 2, message_code);
    sim_lan_write_int16(packet, 4, sim_lan_header_size);
    // Whole seconds since midnight: 01:00:05.900 gives 3605.
    const qint32 time_of_day = clock.time().msecsSinceStartOfDay() / 1000;
    qToLittleEndian(time_of_day, packet.data() + 88);
    return packet;
}

} // namespace

std::int16_t sim_lan_read_int16(const QByteArray& bytes, int offset)
{
    // In a clock packet of 134 bytes the last offset that can be read is 132, where the year is.
    if (offset < 0 || offset + 2 > bytes.size())
        return 0;
    return qFromLittleEndian<std::int16_t>(bytes.constData() + offset);
}

// A write that does not fit entirely is skipped and leaves the packet unchanged.
void sim_lan_write_int16(QByteArray& bytes, int offset, std::int16_t value)
{
    if (offset >= 0 && offset + 2 <= bytes.size())
        qToLittleEndian(value, bytes.data() + offset);
}

std::optional<int> sim_lan_message_code(const QByteArray& datagram)
{
    if (datagram.size() < sim_lan_header_size)
        return std::nullopt;
    return sim_lan_read_int16(datagram, 2);
}

std::array<int, sim_quantity_count> sim_lan_requested_codes(const QByteArray& values_request)
{
    std::array<int, sim_quantity_count> codes{};
    for (int i = 0; i < sim_quantity_count; ++i) {
        const int at = sim_lan_values_offset + 4 * i;
        // The halves travel as they are, without the minus one of the serial echo: 2 and 44 give 2
        // * 128 + 44 = 300. Pairs beyond the end of a short request read as code 0.
        codes[static_cast<std::size_t>(i)] =
            sim_lan_read_int16(values_request, at) * 128 + sim_lan_read_int16(values_request, at + 2);
    }
    return codes;
}

QByteArray sim_lan_build_values_reply(const std::array<float, sim_quantity_count>& values, const QDateTime& clock)
{
    QByteArray packet = header(sim_lan_values_reply, sim_lan_values_size, clock);
    // The last float takes up bytes 284 to 287, well inside the packet, so these writes need no
    // check.
    for (int i = 0; i < sim_quantity_count; ++i)
        qToLittleEndian(values[static_cast<std::size_t>(i)], packet.data() + sim_lan_values_offset + 4 * i);
    return packet;
}

QByteArray sim_lan_build_clock_packet(std::int16_t message_code, const QDateTime& clock)
{
    QByteArray packet = header(message_code, sim_lan_clock_size, clock);
    sim_lan_write_int16(packet, 96, 18);
    const QDate date = clock.date();
    const QTime time = clock.time();
    const auto field = [](int v) { return static_cast<std::int16_t>(v); };
    sim_lan_write_int16(packet, 120, field(time.second()));
    sim_lan_write_int16(packet, 122, field(time.minute()));
    sim_lan_write_int16(packet, 124, field(time.hour()));
    sim_lan_write_int16(packet, 126, field(date.dayOfWeek() % 7 + 1)); // 1 = Sunday
    sim_lan_write_int16(packet, 128, field(date.day()));
    sim_lan_write_int16(packet, 130, field(date.month()));
    sim_lan_write_int16(packet, 132, field(date.year() % 100));
    return packet;
}

std::optional<QDateTime> sim_lan_clock_from_write(const QByteArray& clock_write)
{
    if (clock_write.size() < sim_lan_clock_size)
        return std::nullopt;
    const int raw_year = sim_lan_read_int16(clock_write, 132);
    // Only 0..99 is moved into this century: 24 becomes 2024, while 2024 stays as sent.
    const int year = raw_year >= 0 && raw_year < 100 ? 2000 + raw_year : raw_year;
    const QDate date(year, sim_lan_read_int16(clock_write, 130), sim_lan_read_int16(clock_write, 128));
    const QTime time(sim_lan_read_int16(clock_write, 124), sim_lan_read_int16(clock_write, 122),
                     sim_lan_read_int16(clock_write, 120));
    // QDate accepts negative years, so they have to be refused separately.
    if (!date.isValid() || !time.isValid() || year < 1)
        return std::nullopt;
    return QDateTime(date, time);
}

QByteArray sim_lan_build_discovery_reply(quint32 ipv4)
{
    QByteArray packet(sim_lan_discovery_reply_size, '\0');
    qToBigEndian(ipv4, packet.data() + 6); // first octet first
    sim_lan_write_int16(packet, 102, 12);
    return packet;
}

bool sim_lan_is_discovery_request(const QByteArray& datagram)
{
    // The size is compared first, so that both bytes exist when they are read; a longer datagram
    // with the same start is not a discovery.
    return datagram.size() == 2 && datagram[0] == 0x61 && datagram[1] == 0x00;
}
