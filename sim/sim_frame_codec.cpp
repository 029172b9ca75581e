// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_frame_codec.h"

#include <algorithm>
#include <cmath>

namespace {

// Holds for 0 to 99 only, one decimal digit in each nibble: 23 becomes 0x23. Callers therefore
// split a mantissa into pairs of digits first.
std::uint8_t to_bcd(int two_digits)
{
    return static_cast<std::uint8_t>(((two_digits / 10) << 4) | (two_digits % 10));
}

int from_bcd(std::uint8_t byte)
{
    return (byte >> 4) * 10 + (byte & 0x0F);
}

// x * 10^e, dividing for negative e: powers of ten up to 1e22 are exact
// doubles, so 2345 * 10^-2 comes out as the double nearest 23.45.
double times_power_of_ten(double x, int e)
{
    const double power = std::pow(10.0, std::abs(e));
    return e < 0 ? x / power : x * power;
}

// Expects a frame with a spare byte at offset 1. The size is taken before the checksum is
// appended, which makes up for the address byte that is not counted: a 5-byte identify frame gets
// length 5 and ends up 6 bytes long.
QByteArray finish_reply(QByteArray frame)
{
    // Reply length byte: bytes from offset 1 to the end, checksum included.
    frame[1] = static_cast<char>(frame.size());
    frame.append(static_cast<char>(sim_frame_checksum(frame)));
    return frame;
}

constexpr int min_exponent = -30; // the reader turns anything beyond into 0
constexpr int max_exponent = 20;
constexpr std::int64_t max_mantissa = 999999;

} // namespace

std::uint8_t sim_address_byte(int address)
{
    // Address 5 gives 46, or 0x2E. The low three bits always come out as 110, which is what
    // next_frame() looks for in a request.
    return static_cast<std::uint8_t>((address * 8 + 6) & 0xFF);
}

std::uint8_t sim_frame_checksum(QByteArrayView bytes_before_checksum)
{
    unsigned sum = 0;
    for (char c : bytes_before_checksum)
        sum += static_cast<std::uint8_t>(c);
    // Chosen so that a whole frame sums to 2 modulo 256: bytes adding up to 0x10 get 0xF2. Run
    // over a frame with its checksum, the same formula gives 0, which sim_frame_sum_ok() tests.
    return static_cast<std::uint8_t>((2u - sum) & 0xFFu);
}

bool sim_frame_sum_ok(QByteArrayView whole_frame)
{
    return !whole_frame.isEmpty() && sim_frame_checksum(whole_frame) == 0;
}

// The result is six BCD digits in three bytes, then a byte with the sign in bit 7 and the exponent
// below it. 23.45 starts as 234500 at exponent -4, is trimmed to 2345 at -2, and leaves as 00 23
// 45 7E.
sim_packed_decimal sim_encode_packed_decimal(double value)
{
    if (!std::isfinite(value)) {
        if (std::isnan(value))
            return {0, 0, 0, 0};
        value = value > 0 ? 1e300 : -1e300; // saturates below
    }
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    std::int64_t mantissa = 0;
    int exponent = 0;
    if (magnitude > 0) {
        // Six digits: the leading digit lands in the 10^5 place.
        exponent = static_cast<int>(std::floor(std::log10(magnitude))) - 5;
        // At the lower bound digits are lost instead: 1e-40 rounds to mantissa 0 and is sent as
        // zero.
        exponent = std::clamp(exponent, min_exponent, max_exponent);
        mantissa = std::llround(times_power_of_ten(magnitude, -exponent));
        if (mantissa > max_mantissa && exponent < max_exponent) {
            // log10 was a hair low, or rounding carried into a seventh digit.
            ++exponent;
            // Scaled again from the magnitude, so rounding happens once. 999999.6 first gives
            // 1000000 at exponent 0, then 100000 at 1, which the loop below trims to 1 at 6.
            mantissa = std::llround(times_power_of_ten(magnitude, -exponent));
        }
        mantissa = std::min(mantissa, max_mantissa);
        while (mantissa != 0 && mantissa % 10 == 0 && exponent < max_exponent) {
            mantissa /= 10;
            ++exponent;
        }
        if (mantissa == 0)
            exponent = 0;
    }
    // Negative exponents are stored as 128 + e: -2 becomes 126 and -30 becomes 98, clear of the
    // positive ones, which end at 20.
    const int exponent_field = exponent < 0 ? exponent + 128 : exponent;
    return {to_bcd(static_cast<int>(mantissa / 10000)), to_bcd(static_cast<int>(mantissa / 100 % 100)),
            to_bcd(static_cast<int>(mantissa % 100)),
            static_cast<std::uint8_t>(((negative && mantissa != 0) ? 0x80 : 0x00) | exponent_field)};
}

double sim_packed_decimal_value(const sim_packed_decimal& bytes)
{
    const std::int64_t mantissa = from_bcd(bytes[0]) * 10000 + from_bcd(bytes[1]) * 100 + from_bcd(bytes[2]);
    const int field = bytes[3] & 0x7F;
    // Splits at the largest exponent the encoder produces, not at half the range: 20 stays 20,
    // while 126 reads as -2.
    const int exponent = field <= max_exponent ? field : field - 128;
    const double magnitude = times_power_of_ten(static_cast<double>(mantissa), exponent);
    return (bytes[3] & 0x80) ? -magnitude : magnitude;
}

QByteArray sim_identify_reply(std::uint8_t address_byte, std::uint8_t type1, std::uint8_t type2)
{
    QByteArray frame;
    frame.append(static_cast<char>(address_byte)).append('\0');
    frame.append(static_cast<char>(0xEA)).append(static_cast<char>(type1)).append(static_cast<char>(type2));
    return finish_reply(frame);
}

QByteArray sim_value_reply(std::uint8_t address_byte, std::uint8_t echoed_high, std::uint8_t echoed_low,
                           const sim_packed_decimal& value)
{
    QByteArray frame;
    frame.append(static_cast<char>(address_byte)).append('\0');
    frame.append(static_cast<char>(0xFE)).append(static_cast<char>(0x04));
    frame.append(static_cast<char>(echoed_high)).append(static_cast<char>(echoed_low));
    for (std::uint8_t b : value)
        frame.append(static_cast<char>(b));
    return finish_reply(frame);
}

QByteArray sim_clock_reply(std::uint8_t address_byte, const QDateTime& clock)
{
    const QDate date = clock.date();
    const QTime time = clock.time();
    // Sunday, 7 in Qt, becomes 1 and Saturday becomes 7.
    const int sunday_first = date.dayOfWeek() % 7 + 1; // Qt counts Monday as 1
    QByteArray frame;
    frame.append(static_cast<char>(address_byte)).append('\0');
    frame.append(static_cast<char>(0xFE)).append(static_cast<char>(0x0D));
    // The fields are plain binary, not BCD: minute 45 goes out as 0x2D. From the minute on, the
    // order is the one sim_clock_from_set_request() reads.
    for (int field : {sunday_first, time.minute(), time.hour(), date.day(), date.month(), time.second(),
                      date.year() % 100})
        frame.append(static_cast<char>(field));
    return finish_reply(frame);
}

int sim_request_code_from_echo(std::uint8_t echoed_high, std::uint8_t echoed_low)
{
    // Each echoed byte is one less than its part of the code, with wrap-around: 0x00 and 0x09 give
    // 1 * 128 + 10 = 138, and 0xFF stands for 0 in either place.
    const int high = (echoed_high + 1) % 128;
    const int low = (echoed_low + 1) % 256;
    return high * 128 + low;
}

std::optional<QDateTime> sim_clock_from_set_request(QByteArrayView frame)
{
    if (frame.size() < 13)
        return std::nullopt;
    const auto at = [&](int offset) { return static_cast<int>(static_cast<std::uint8_t>(frame[offset])); };
    const int year = at(11) < 100 ? 2000 + at(11) : at(11);
    const QDate date(year, at(9), at(8));
    const QTime time(at(7), at(6), at(10));
    // Fields that form no real date or time, such as 30 February, give no clock at all.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

void sim_request_scanner::append(QByteArrayView bytes)
{
    buffer_.append(bytes);
}

void sim_request_scanner::drop_first_byte()
{
    if (!buffer_.isEmpty())
        buffer_.remove(0, 1);
}

// Gives one request per call, so a caller repeats it until nothing comes back. Partial frames stay
// buffered for the next append().
std::optional<QByteArray> sim_request_scanner::next_frame()
{
    for (;;) {
        // A request starts with a zero byte; without one, nothing buffered can begin a frame.
        const qsizetype start = buffer_.indexOf('\0');
        if (start < 0) {
            buffer_.clear();
            return std::nullopt;
        }
        buffer_.remove(0, start);
        if (buffer_.size() < 3)
            return std::nullopt;
        const auto address_byte = static_cast<std::uint8_t>(buffer_[1]);
        const int length = static_cast<std::uint8_t>(buffer_[2]);
        // The zero has to go before trying again, or the search would find the same spot forever.
        if ((address_byte & 0x07) != 0x06 || length < 3 || length > max_length_byte) {
            drop_first_byte(); // not a frame start
            continue;
        }
        // The length byte leaves out two bytes of the frame: length 3 means 5 bytes in all.
        const int size = length + 2;
        if (buffer_.size() < size)
            return std::nullopt;
        QByteArray frame = buffer_.first(size);
        if (!sim_frame_sum_ok(frame)) {
            ++bad_checksums_;
            drop_first_byte(); // a frame may start inside the damaged one
            continue;
        }
        buffer_.remove(0, size);
        return frame;
    }
}
