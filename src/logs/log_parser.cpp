// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/log_parser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr float missing = std::numeric_limits<float>::quiet_NaN();
// "1/1/2026,0:0:0" and ",0" for every value.
constexpr std::size_t shortest_whole_line = 14 + 2 * parameter_count;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

void trim(const char*& begin, const char*& end)
{
    while (begin < end && is_blank(*begin))
        ++begin;
    while (end > begin && is_blank(end[-1]))
        --end;
}

// Days since 1 Jan 1970 of a civil date (proleptic Gregorian).
std::int64_t days_from_civil(int year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int year_of_era = year - era * 400;
    const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return std::int64_t(era) * 146097 + day_of_era - 719468;
}

// Up to three numbers of 1 to max_digits digits (the last exactly last_digits
// when that is set), separated by 1 to 3 bytes that are neither digits nor
// commas: "21/12/2026", "21.12.2026", "10:05:00", "10.05.00". A multi-byte
// separator of an 8-bit or UTF-8 locale passes too.
struct three_numbers {
    std::array<int, 3> n{};
    const char* first_separator = nullptr;
    std::size_t separator_length = 0;
};

bool read_three(const char* begin, const char* end, int last_digits, three_numbers& out)
{
    const char* p = begin;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            const char* separator = p;
            while (p < end && !is_digit(*p) && *p != ',' && p - separator < 4)
                ++p;
            const std::size_t length = std::size_t(p - separator);
            if (length == 0 || length > 3)
                return false;
            if (k == 1) {
                out.first_separator = separator;
                out.separator_length = length;
            }
        }
        const char* digits = p;
        int value = 0;
        while (p < end && is_digit(*p) && p - digits < 4) {
            value = value * 10 + (*p - '0');
            ++p;
        }
        const auto count = p - digits;
        const bool last = k == 2;
        if (count == 0 || (last && last_digits > 0 && count != last_digits) || (!last && count > 2))
            return false;
        out.n[std::size_t(k)] = value;
    }
    return p == end;
}

constexpr std::array<double, 23> powers_of_ten = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The log's number texts ("230.5", ".98", "-1.25", "1.234568E+07") quickly;
// anything else (NaN, Inf, long mantissas) through from_chars.
bool read_number(const char* begin, const char* end, float& out)
{
    const char* p = begin;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t mantissa = 0;
    int digits = 0;
    int exponent = 0;
    bool any = false;
    for (; p < end && is_digit(*p); ++p, any = true)
        if (digits < 18) {
            mantissa = mantissa * 10 + std::uint64_t(*p - '0');
            digits += mantissa != 0 ? 1 : 0;
        } else {
            ++exponent;
        }
    if (p < end && *p == '.') {
        for (++p; p < end && is_digit(*p); ++p, any = true)
            if (digits < 18) {
                mantissa = mantissa * 10 + std::uint64_t(*p - '0');
                digits += mantissa != 0 ? 1 : 0;
                --exponent;
            }
    }
    if (!any)
        return false;
    if (p < end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool exponent_negative = false;
        if (p < end && (*p == '-' || *p == '+')) {
            exponent_negative = *p == '-';
            ++p;
        }
        int written = 0;
        bool exponent_digits = false;
        for (; p < end && is_digit(*p) && written < 10000; ++p, exponent_digits = true)
            written = written * 10 + (*p - '0');
        if (!exponent_digits)
            return false;
        exponent += exponent_negative ? -written : written;
    }
    if (p != end)
        return false;
    double value = double(mantissa);
    if (exponent != 0) {
        if (std::abs(exponent) < int(powers_of_ten.size()))
            value = exponent > 0 ? value * powers_of_ten[std::size_t(exponent)]
                                 : value / powers_of_ten[std::size_t(-exponent)];
        else
            value *= std::pow(10.0, exponent);
    }
    out = float(negative ? -value : value);
    return true;
}

bool read_value(const char* begin, const char* end, float& out)
{
    if (read_number(begin, end, out))
        return true;
    double value = 0;
    const auto [rest, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || rest != end)
        return false;
    out = float(value);
    return true;
}

bool is_missing_marker(const char* begin, const char* end)
{
    return end - begin == 3 && std::memcmp(begin, "???", 3) == 0;
}

// The start of a date at the end of the field [begin, end), when the field
// ends with one ("...2321/12/2026": a torn value with the next line glued
// on). The longest date wins, as the log writes two-digit days and months.
const char* date_at_end(const char* begin, const char* end)
{
    for (std::ptrdiff_t length = 10; length >= 8; --length) {
        if (end - begin < length)
            continue;
        three_numbers date;
        if (read_three(end - length, end, 4, date))
            return end - length;
    }
    return nullptr;
}

// A time, or a time with the next line's date glued on (a line of only a
// date and a time, torn after it).
bool is_time_field(const char* begin, const char* end)
{
    trim(begin, end);
    three_numbers time;
    if (read_three(begin, end, 0, time))
        return true;
    const char* date = date_at_end(begin, end);
    return date && date > begin && read_three(begin, date, 0, time);
}

const char* find_comma(const char* begin, const char* end)
{
    return begin < end ? static_cast<const char*>(std::memchr(begin, ',', std::size_t(end - begin))) : nullptr;
}

bool is_word(const char* begin, const char* end, const char* word)
{
    trim(begin, end);
    const auto length = std::ptrdiff_t(std::strlen(word));
    return end - begin == length && std::memcmp(begin, word, std::size_t(length)) == 0;
}

// Where a line glued onto the end of the field [begin, end) begins, given the
// field after it: a date followed by a time, or the header's "date" followed
// by "time". Nothing when the field ends with neither.
const char* glued_line_start(const char* begin, const char* end, const char* next, const char* next_end)
{
    if (const char* date = date_at_end(begin, end); date && is_time_field(next, next_end))
        return date;
    if (end - begin >= 4 && std::memcmp(end - 4, "date", 4) == 0 && is_word(next, next_end, "time"))
        return end - 4;
    return nullptr;
}

} // namespace

log_parser::log_parser(QString name, qint64 expected_bytes, bool at_file_start, log_columns columns)
    : expected_bytes_(expected_bytes), first_line_(at_file_start)
{
    data_.name = std::move(name);
    data_.held = columns;
}

void log_parser::reserve_for(std::size_t bytes_of_one_line)
{
    reserved_ = true;
    // A short first line (torn, or the start of something else) does not
    // make a large file look like millions of lines.
    bytes_of_one_line = std::max(bytes_of_one_line, shortest_whole_line);
    if (expected_bytes_ <= 0 || bytes_of_one_line == 0)
        return;
    // A little more than the first line suggests: later lines are as long or
    // a character shorter, and growing a column doubles it.
    const auto lines = std::size_t(double(expected_bytes_) / double(bytes_of_one_line) * 1.05) + 16;
    data_.times.reserve(lines);
    for (std::size_t q = 0; q < data_.values.size(); ++q)
        if (data_.held[q])
            data_.values[q].reserve(lines);
}

void log_parser::feed(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* line_end = p;
        while (line_end < end && *line_end != '\n' && *line_end != '\r')
            ++line_end;
        const bool line_ends_here = line_end < end;
        if (skipping_long_line_) {
            // Counted when it grew too long; its rest is not kept.
            skipping_long_line_ = !line_ends_here;
        } else if (pending_.size() + (line_end - p) > log_most_line_bytes) {
            ++data_.counts.unreadable_lines;
            first_line_ = false;
            pending_.clear();
            pending_.squeeze();
            skipping_long_line_ = !line_ends_here;
        } else if (!line_ends_here) {
            pending_.append(p, end - p);
        } else if (!pending_.isEmpty()) {
            pending_.append(p, line_end - p);
            take_line(pending_.constData(), pending_.constData() + pending_.size());
            pending_.clear();
        } else {
            take_line(p, line_end);
        }
        p = line_end + 1;
    }
}

log_data log_parser::finish()
{
    if (!pending_.isEmpty()) {
        take_line(pending_.constData(), pending_.constData() + pending_.size());
        pending_.clear();
    }
    skipping_long_line_ = false;
    mark_log_gaps(data_);
    return std::move(data_);
}

void log_parser::take_line(const char* begin, const char* end)
{
    if (first_line_ && end - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0)
        begin += 3;
    first_line_ = false;
    trim(begin, end);
    // A line whose end was lost runs on into the next one: where a field ends
    // with a date (or "date") and the field after it is a time (or "time"),
    // the next line begins. One pass over the fields, each looked at twice
    // at most, so the work follows the line's length.
    const char* piece = begin;
    const char* field = begin;
    const char* field_end = find_comma(field, end);
    while (field_end) {
        const char* next = field_end + 1;
        const char* next_end = find_comma(next, end);
        const char* tail_begin = field;
        const char* tail_end = field_end;
        trim(tail_begin, tail_end);
        const char* glued = glued_line_start(tail_begin, tail_end, next, next_end ? next_end : end);
        if (glued && glued != piece) {
            take_piece(piece, glued);
            piece = glued;
        }
        field = next;
        field_end = next_end;
    }
    take_piece(piece, end);
}

void log_parser::take_piece(const char* begin, const char* end)
{
    trim(begin, end);
    if (begin == end)
        return;
    if (end - begin >= 4 && std::memcmp(begin, "date", 4) == 0) {
        ++data_.counts.header_lines;
        return;
    }
    take_record(begin, end);
}

void log_parser::take_record(const char* begin, const char* end)
{
    const char* date_end = static_cast<const char*>(std::memchr(begin, ',', std::size_t(end - begin)));
    const char* time_end =
        date_end ? static_cast<const char*>(std::memchr(date_end + 1, ',', std::size_t(end - date_end - 1))) : nullptr;
    if (!time_end)
        time_end = end;
    three_numbers date, time;
    const char* date_begin = begin;
    const char* date_stop = date_end ? date_end : end;
    trim(date_begin, date_stop);
    const char* time_begin = date_end ? date_end + 1 : end;
    const char* time_stop = time_end;
    trim(time_begin, time_stop);
    const bool dated = date_end && read_three(date_begin, date_stop, 4, date) && read_three(time_begin, time_stop, 0, time);
    const auto [day, month, year] = date.n;
    const auto [hour, minute, second] = time.n;
    if (!dated || day < 1 || day > 31 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 60) {
        ++data_.counts.unreadable_lines;
        return;
    }
    if (!reserved_)
        reserve_for(std::size_t(end - begin) + 2);
    if (data_.times.empty()) {
        data_.date_separator = QString::fromLocal8Bit(date.first_separator, qsizetype(date.separator_length));
        data_.time_separator = QString::fromLocal8Bit(time.first_separator, qsizetype(time.separator_length));
    }

    const double when = double(days_from_civil(year, month, day)) * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
    if (data_.times.empty()) {
        data_.segment_starts.push_back(0);
    } else if (when < data_.times.back()) {
        ++data_.counts.time_back_lines;
        data_.segment_starts.push_back(data_.times.size());
    }
    data_.times.push_back(when);
    ++data_.counts.lines;

    const char* field = time_end < end ? time_end + 1 : nullptr;
    std::size_t index = 0;
    bool torn = false;
    for (; index < parameter_count; ++index) {
        if (!field) {
            torn = true;
            break;
        }
        const char* field_end = static_cast<const char*>(std::memchr(field, ',', std::size_t(end - field)));
        const bool last_field = !field_end;
        if (last_field && index + 1 < parameter_count) {
            // The line stops inside this field: its digits may be cut.
            torn = true;
            break;
        }
        if (last_field)
            field_end = end;
        const char* value_begin = field;
        const char* value_end = field_end;
        trim(value_begin, value_end);
        float value = missing;
        if (is_missing_marker(value_begin, value_end))
            ++data_.counts.missing_values;
        else if (!read_value(value_begin, value_end, value))
            ++data_.counts.bad_values;
        if (data_.held[index])
            data_.values[index].push_back(value);
        field = last_field ? nullptr : field_end + 1;
    }
    for (; index < parameter_count; ++index)
        if (data_.held[index])
            data_.values[index].push_back(missing);
    if (torn)
        ++data_.counts.torn_lines;
}
