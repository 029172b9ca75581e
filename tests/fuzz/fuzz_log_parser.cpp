// SPDX-License-Identifier: GPL-3.0-or-later
// A CSV log read back, whatever the file holds: nothing is fatal, the
// columns stay as long as the times, segments begin where the time goes back
// and never go back inside, and the bytes read in two pieces (cut where the
// first input byte says) give exactly what they give whole, and so do the
// columns kept by a reading that keeps only some. The plot's decimation then
// runs over every column read.

#include "fuzz/fuzz_support.h"
#include "logs/log_decimation.h"
#include "logs/log_parser.h"

#include <cmath>

namespace {

bool same_floats(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

void check_shape(const log_data& data)
{
    const std::size_t n = data.size();
    FUZZ_CHECK(data.counts.lines == n);
    for (const auto& column : data.values)
        FUZZ_CHECK(column.size() == n);
    FUZZ_CHECK(data.gap_before.size() == n);
    FUZZ_CHECK(data.segment_starts.empty() == (n == 0));
    if (n == 0)
        return;
    FUZZ_CHECK(data.segment_starts.front() == 0);
    FUZZ_CHECK(data.counts.time_back_lines == data.segment_starts.size() - 1);
    for (std::size_t k = 0; k < data.segment_starts.size(); ++k) {
        const std::size_t begin = data.segment_begin(k);
        const std::size_t end = data.segment_end(k);
        FUZZ_CHECK(begin < end && end <= n);
        for (std::size_t i = begin + 1; i < end; ++i)
            FUZZ_CHECK(data.times[i] >= data.times[i - 1]);
        if (k > 0)
            FUZZ_CHECK(data.times[begin] < data.times[begin - 1] && data.gap_before[begin]);
    }
    FUZZ_CHECK(data.first_time() <= data.last_time());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_input input(data, size);
    const std::size_t cut_at = input.byte();
    const exact_bytes bytes(input.rest());
    const QByteArray text = bytes.view();

    log_parser whole_parser(QStringLiteral("whole"), text.size());
    whole_parser.feed(text);
    const log_data whole = whole_parser.finish();
    check_shape(whole);

    const qsizetype cut = std::min<qsizetype>(qsizetype(cut_at), text.size());
    log_parser pieces_parser(QStringLiteral("whole"));
    pieces_parser.feed(QByteArrayView(text.constData(), cut));
    pieces_parser.feed(QByteArrayView(text.constData() + cut, text.size() - cut));
    const log_data pieces = pieces_parser.finish();
    FUZZ_CHECK(pieces.counts == whole.counts);
    FUZZ_CHECK(pieces.times == whole.times && pieces.segment_starts == whole.segment_starts);
    for (std::size_t q = 0; q < whole.values.size(); ++q)
        FUZZ_CHECK(same_floats(pieces.values[q], whole.values[q]));

    // Every seventh column from one the cut byte picks.
    log_columns some;
    for (std::size_t q = cut_at % 7; q < parameter_count; q += 7)
        some.set(q);
    log_parser some_parser(QStringLiteral("whole"), text.size(), true, some);
    some_parser.feed(text);
    const log_data kept = some_parser.finish();
    FUZZ_CHECK(kept.counts == whole.counts && kept.times == whole.times);
    for (std::size_t q = 0; q < whole.values.size(); ++q)
        FUZZ_CHECK(some[q] ? kept.holds(q) && same_floats(kept.values[q], whole.values[q])
                           : kept.values[q].empty() && (!kept.holds(q) || whole.size() == 0));

    if (whole.size() == 0)
        return 0;
    const time_range all{whole.first_time(), whole.last_time() + 1};
    for (std::size_t q = 0; q < whole.values.size(); ++q) {
        const min_max_pyramid pyramid(whole.values[q]);
        for (const log_column_view& view : {log_column_view{&whole, q, &pyramid}, log_column_view{&whole, q, nullptr}}) {
            for (const auto& line : decimate_column(view, all, 7))
                for (const QPointF& p : line)
                    FUZZ_CHECK(std::isfinite(p.x()));
            column_span_in(view, all);
        }
    }
    return 0;
}
