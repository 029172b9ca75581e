// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/report_document.h"

#include "history/history_plot.h"
#include "history/history_plot_painter.h"
#include "history/report_captions.h"
#include "logs/axis_ticks.h"
#include "logs/log_quantities.h"
#include "logs/min_max_pyramid.h"

#include <QBuffer>
#include <QDate>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

// Without Qt's PDF writer only the page plan is left.
#if QT_CONFIG(pdf)
namespace {

// A4 at this resolution is 992 x 1403 dots: the History window's plot sizes
// (axis room, legend) read as they do on a screen.
constexpr int dots_per_inch = 120;
// In dots: 56 at 120 per inch is about 12 mm. The page layout itself is set up with zero margins,
// so this is the one margin the text and plots get.
constexpr double margin = 56;
// Height in dots of one plot. A graph row holds two of them, so a change here counts twice in the
// row height and alters how many rows fit on a page.
constexpr double plot_height = 190;
// The figures take at most this many pages of a log; the graphs the rest.
constexpr int most_text_pages = 2;
// Week tables listed whole up to this many weeks; beyond, the failing ones.
constexpr std::size_t weeks_listed_whole = 8;
// Up to 31 days the energy table has a line per day; from 32 on the days are added up by week.
constexpr std::size_t days_listed = 31;

const std::array<QString, 3> phase_names = {QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3")};
const std::array<QString, 3> line_names = {QStringLiteral("L12"), QStringLiteral("L23"), QStringLiteral("L31")};
// As the trend draws its phases; then the band, the power and the demand.
const std::array<QColor, 3> phase_colours = {QColor(0xFF, 0x00, 0x00), QColor(0x00, 0x80, 0x00),
                                             QColor(0x00, 0x00, 0x80)};
const QColor band_colour(0x90, 0x90, 0x90);
const QColor power_colour(0xE0, 0x80, 0x00);
const QColor demand_colour(0x00, 0x00, 0x00);

// Turns captions, numbers and times into text for the report's language. It keeps a reference to
// the setup, which therefore has to outlive it.
class captions {
public:
    // Figures in tables read better without group separators.
    explicit captions(const report_setup& setup) : setup_(setup), locale_(setup.locale)
    {
        // Set on the copy only. Dates and times are formatted with the setup's own locale, which
        // keeps its options.
        locale_.setNumberOptions(QLocale::OmitGroupSeparator);
    }
    QString operator()(const char* caption) const
    {
        const QString text = QString::fromUtf8(caption);
        return setup_.translate ? setup_.translate(text) : text;
    }
    QString number(double value, int decimals) const
    {
        // A value that is not finite prints as the same question marks as an unknown energy, so a
        // NaN never shows up as a figure.
        return std::isfinite(value) ? locale_.toString(value, 'f', decimals) : QStringLiteral("???");
    }
    QString time(double t) const { return wall_clock_text(t, setup_.locale); }
    QString date(std::int64_t day) const
    {
        // Days are counted from 1 January 1970 as day 0, so 31 gives 1 February 1970.
        return setup_.locale.toString(QDate(1970, 1, 1).addDays(day), QLocale::ShortFormat);
    }

private:
    const report_setup& setup_;
    QLocale locale_;
};

// The unit is picked before rounding: 5400 s gives "1.5 h", while 3599 s is still below an hour
// and gives "60 min".
QString duration_text(double seconds, const captions& say)
{
    if (seconds >= 3600)
        return say.number(seconds / 3600, 1) + QStringLiteral(" h");
    if (seconds >= 60)
        return say.number(seconds / 60, 0) + QStringLiteral(" min");
    return say.number(seconds, 0) + QStringLiteral(" s");
}

// Writes lines down a page and turns to the next, a log's pages counted.
class page_writer {
public:
    // The page's size is read once, here, so resolution and page layout must be set on the writer
    // before this is constructed. Positions are in dots from the page's top left corner.
    page_writer(QPagedPaintDevice& writer, QPainter& painter, Qt::LayoutDirection direction)
        : writer_(writer), painter_(painter), direction_(direction)
    {
        const QRect page = writer.pageLayout().paintRectPixels(writer.logicalDpiX());
        width_ = page.width() - 2 * margin;
        bottom_ = page.height() - margin;
        y_ = margin;
    }

    double width() const { return width_; }
    int pages() const { return pages_; }
    double y() const { return y_; }
    void skip(double height) { y_ += height; }
    // A block that ends exactly on the bottom margin still fits.
    bool room_for(double height) const { return y_ + height <= bottom_; }

    // A new log starts on a new page, which is its first.
    void start_log(bool first_of_all)
    {
        // The writer already has an open page when painting starts; turning it for the first log
        // would leave a blank sheet in front.
        if (!first_of_all)
            writer_.newPage();
        pages_ = 1;
        y_ = margin;
    }
    // Returns false and changes nothing when the log has used up its pages. The limit counts from
    // the log's own first page, not from the start of the PDF.
    bool turn_page(int page_limit)
    {
        if (pages_ >= page_limit)
            return false;
        writer_.newPage();
        ++pages_;
        y_ = margin;
        return true;
    }

    // A wrapped paragraph; left out when it does not fit in the pages allowed.
    void paragraph(const QString& text, const QFont& font, int page_limit, double space_after = 0)
    {
        painter_.setFont(font);
        // Absolute: the painter's direction would mirror the alignment once more.
        const int flags =
            Qt::TextWordWrap | Qt::AlignAbsolute | (direction_ == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        // Measured in a box far taller than a page, so that the wrapped height comes out whole;
        // only the width limits the text.
        const QRectF needed = painter_.boundingRect(QRectF(0, 0, width_, 10000), flags, text);
        if (!room_for(needed.height()) && !turn_page(page_limit))
            return;
        painter_.drawText(QRectF(margin, y_, width_, needed.height()), flags, text);
        // Advanced only after drawing: a paragraph that was left out takes no space, and a shorter
        // one after it may still be printed.
        y_ += needed.height() + space_after;
    }

    // Cells at fractions of the width (mirrored right to left).
    void row(const QStringList& cells, const std::vector<double>& columns, const QFont& font, int page_limit)
    {
        painter_.setFont(font);
        // Measured for the writer and not for the screen, so the point size is converted at the
        // PDF's resolution and the lines do not overlap.
        const double height = QFontMetricsF(font, &writer_).lineSpacing();
        if (!room_for(height) && !turn_page(page_limit))
            return;
        for (qsizetype k = 0; k < cells.size() && std::size_t(k) < columns.size(); ++k) {
            const double from = columns[std::size_t(k)];
            // A column ends where the next one starts, the last at the full width. Cells beyond
            // the number of columns are not drawn.
            const double to = std::size_t(k + 1) < columns.size() ? columns[std::size_t(k + 1)] : 1.0;
            QRectF cell(margin + from * width_, y_, (to - from) * width_, height);
            int align = k == 0 ? Qt::AlignLeft : Qt::AlignRight;
            // Mirrors the cell about the middle of the text area: with columns 0, 0.25, 0.5 and
            // 0.75 the second cell spans 0.25 to 0.5 and moves to 0.5 to 0.75. The first column,
            // which holds labels, then aligns right and the figures left.
            if (direction_ == Qt::RightToLeft) {
                cell.moveLeft(margin + (1 - to) * width_);
                align = k == 0 ? Qt::AlignRight : Qt::AlignLeft;
            }
            painter_.drawText(cell, align | Qt::AlignAbsolute | Qt::AlignVCenter, cells[k]);
        }
        y_ += height;
    }

private:
    QPagedPaintDevice& writer_;
    QPainter& painter_;
    Qt::LayoutDirection direction_;
    double width_ = 0;
    double bottom_ = 0;
    double y_ = 0;
    int pages_ = 0;
};

struct fonts {
    QFont title;
    QFont heading;
    QFont body;
    QFont plot;
};

// Order matters: the heading is copied from the body and the title from the heading, so the title
// is bold as well. The plot font is built from the default and stays regular.
fonts report_fonts()
{
    fonts f;
    f.body.setPointSizeF(8.5);
    f.heading = f.body;
    f.heading.setBold(true);
    f.heading.setPointSizeF(10);
    f.title = f.heading;
    f.title.setPointSizeF(14);
    f.plot.setPointSizeF(7);
    return f;
}

// What goes on the figures' pages of one log; what would not fit in them is left out.
class figures_text {
public:
    // Both references are kept, so the page writer and fonts must outlive this. Every call passes
    // the figures' page limit down, where text that no longer fits is skipped without an error.
    figures_text(page_writer& page, const fonts& f) : page_(page), f_(f) {}

    void heading(const QString& text) { page_.paragraph(text, f_.heading, most_text_pages, 2); }
    void line(const QString& text) { page_.paragraph(text, f_.body, most_text_pages); }
    void row(const QStringList& cells, const std::vector<double>& columns)
    {
        page_.row(cells, columns, f_.body, most_text_pages);
    }
    void gap() { page_.skip(6); }

private:
    page_writer& page_;
    const fonts& f_;
};

// Percentages are made here: missing_share is a fraction, so 0.0125 is printed as 1.25.
void write_coverage(figures_text& out, const report_figures& r, const captions& say)
{
    const log_coverage& c = r.coverage;
    out.line(say(report_caption::period).arg(say.time(c.first_time), say.time(c.last_time)));
    out.line(say(report_caption::lines).arg(QString::number(qulonglong(c.lines)), say.number(c.interval, 0)));
    out.line(say(report_caption::gaps).arg(QString::number(qulonglong(c.gaps)), duration_text(c.gap_seconds, say)));
    out.line(say(report_caption::missing).arg(say.number(100 * c.missing_share, 2)));
}

void write_energy(figures_text& out, const report_figures& r, const captions& say)
{
    out.gap();
    out.heading(say(report_caption::energy));
    // A label column and four for the counters: the three phases, then the total. A column added
    // to the table needs a start here too, or its cells are not drawn.
    const std::vector<double> columns{0, 0.4, 0.55, 0.7, 0.85};
    out.row({QString(), phase_names[0], phase_names[1], phase_names[2], say(report_caption::total)}, columns);
    const std::array<const char*, energy_counter_kinds> kinds = {report_caption::real_energy,
                                                                 report_caption::reactive_energy,
                                                                 report_caption::apparent_energy};
    for (std::size_t kind = 0; kind < energy_counter_kinds; ++kind) {
        QStringList cells{say(kinds[kind])};
        for (const energy_used_result& used : r.energy.counters[kind])
            cells << (used.known() ? say.number(used.used, 2) : QStringLiteral("???"));
        out.row(cells, columns);
    }
    // A counter that went back gets a line of its own below the table, naming the kind and the
    // phase or total, with the number of parts its figure was put together from.
    for (std::size_t kind = 0; kind < energy_counter_kinds; ++kind)
        for (std::size_t phase = 0; phase < 4; ++phase)
            if (const energy_used_result& used = r.energy.counters[kind][phase]; used.went_back)
                out.line(say(report_caption::went_back)
                             .arg(say(kinds[kind]) + QLatin1Char(' ') +
                                      (phase == total_phase ? say(report_caption::total) : phase_names[phase]),
                                  QString::number(qulonglong(used.parts))));

    // Per day, or per week when the days would not make a small table.
    const bool by_week = r.energy.days.size() > days_listed;
    // Keyed by day number, or by the first day of the week, so the map both merges the days of a
    // week and keeps the rows in date order.
    std::map<std::int64_t, std::array<double, energy_counter_kinds>> rows;
    for (const energy_day& day : r.energy.days) {
        // The zeros go in only when the key is new; further days of the same week find the
        // existing row and add to it.
        auto& into = rows.try_emplace(by_week ? week_start_of(day.day) : day.day, std::array<double, 3>{0, 0, 0}).first->second;
        for (std::size_t kind = 0; kind < energy_counter_kinds; ++kind)
            into[kind] += day.totals[kind].known() ? day.totals[kind].used : 0;
    }
    out.gap();
    out.heading(say(by_week ? report_caption::per_week : report_caption::per_day));
    const std::vector<double> day_columns{0, 0.25, 0.5, 0.75};
    out.row({by_week ? QString() : say(report_caption::day), say(kinds[0]), say(kinds[1]), say(kinds[2])},
            day_columns);
    // The key is a day number in both cases; by week it is the week's first day, which the caption
    // then names.
    for (const auto& [day, used] : rows) {
        const QString when = by_week ? say(report_caption::week_of).arg(say.date(day)) : say.date(day);
        out.row({when, say.number(used[0], 2), say.number(used[1], 2), say.number(used[2], 2)}, day_columns);
    }
}

// Ranks are the positions in demand.highest, counted from 1. Nothing is sorted here, so the list
// has to arrive in the order it should be read.
void write_demand(figures_text& out, const report_figures& r, const captions& say)
{
    out.gap();
    out.heading(say(report_caption::demand));
    out.line(say(report_caption::demand_windows)
                 .arg(QString::number(qulonglong(r.demand.valid_windows)), QString::number(qulonglong(r.demand.windows))));
    for (std::size_t k = 0; k < r.demand.highest.size(); ++k) {
        const demand_window& w = r.demand.highest[k];
        out.line(say(report_caption::demand_row)
                     .arg(QString::number(k + 1), say.number(w.mean_power, 2), say.time(w.start),
                          say.number(w.mean_power_factor, 2)));
    }
}

// Serves both the phase and the line voltages; heading and names tell them apart. First come the
// spans, counts and verdict of the whole log, then the verdicts by week.
void write_voltages(figures_text& out, const voltage_figures& v, const char* heading,
                    const std::array<QString, 3>& names, const captions& say, const caption_translation& translate,
                    const QLocale& locale)
{
    out.gap();
    out.heading(say(heading).arg(say.number(v.nominal, 1)));
    for (std::size_t p = 0; p < 3; ++p) {
        const reading_span& s = v.readings[p];
        // Without readings there is no least, greatest or mean to print. Only the span line is
        // replaced: the counts below are still written for this phase.
        if (s.readings == 0) {
            out.line(names[p] + QStringLiteral(": ") + say(report_caption::no_readings));
            continue;
        }
        out.line(say(report_caption::voltage_span)
                     .arg(names[p], say.number(s.least, 1), say.number(s.greatest, 1), say.number(s.mean, 1)));
    }
    for (std::size_t p = 0; p < 3; ++p) {
        const limit_count& c = v.whole[p];
        out.line(say(report_caption::voltage_counts)
                     .arg(names[p], QString::number(qulonglong(c.n)), QString::number(qulonglong(c.n1)),
                          QString::number(qulonglong(c.n2))));
    }
    out.line(voltage_verdict(v.whole, names, locale, translate));
    // The worst mean is given just for the phases that fail, to show when and by how much; a phase
    // that passes adds no line.
    for (std::size_t p = 0; p < 3; ++p)
        if (!v.whole[p].passes())
            out.line(say(report_caption::worst_mean)
                         .arg(names[p], say.number(v.whole[p].worst_mean, 1), say.time(v.whole[p].worst_start)));
    bool left_out = false;
    for (const voltage_week& week : v.weeks) {
        // One failing phase is enough to make the week a failing one, which keeps it in a
        // shortened list.
        const bool passes = std::all_of(week.phases.begin(), week.phases.end(), [](const limit_count& c) { return c.passes(); });
        // With 8 weeks each one is listed. With 9, of which 7 pass, the two failing weeks are
        // listed and a single closing line stands for the rest.
        if (v.weeks.size() > weeks_listed_whole && passes) {
            left_out = true;
            continue;
        }
        out.line(say(report_caption::week_of).arg(say.date(week.first_day)) + QStringLiteral(": ") +
                 voltage_verdict(week.phases, names, locale, translate));
    }
    if (left_out)
        out.line(say(report_caption::other_weeks));
}

void write_unbalance_and_frequency(figures_text& out, const report_figures& r, const captions& say)
{
    out.gap();
    out.heading(say(report_caption::unbalance));
    const unbalance_figures& u = r.unbalance;
    // With no means there is neither a greatest value nor a percentile, and no verdict on the
    // limit either. The frequency section below is written all the same.
    if (u.n == 0) {
        out.line(say(quality_caption::no_means));
    } else {
        out.line(say(report_caption::unbalance_figures)
                     .arg(QString::number(qulonglong(u.n)), say.number(u.greatest, 2), say.time(u.greatest_start),
                          say.number(u.percentile_95, 2)));
        out.line(say(u.within_limit() ? report_caption::unbalance_within : report_caption::unbalance_fails));
    }
    out.gap();
    const frequency_figures& f = r.frequency;
    out.heading(say(report_caption::frequency).arg(say.number(f.nominal, 0)));
    if (f.readings == 0) {
        out.line(say(report_caption::no_readings));
        // Leaving early is enough because frequency is the last section; anything added after it
        // would be skipped for a log without frequency readings.
        return;
    }
    out.line(say(report_caption::frequency_span).arg(say.number(f.least, 2), say.number(f.greatest, 2)));
    // The shares are fractions of 1, turned into percent for the text.
    out.line(say(report_caption::frequency_narrow).arg(say.number(100 * f.share_within_1, 2)));
    out.line(say(report_caption::frequency_wide).arg(say.number(100 * f.share_within_4_6, 2)));
}

// The lines a curve of a constant or of window means is drawn from.
log_data band_log(double from, double to, double high, double low)
{
    log_data band;
    // Two points at the ends of the range are enough for a level line. Column 0 is the upper limit
    // and column 1 the lower; write_graphs picks them by these numbers.
    band.times = {from, to};
    band.values[0] = {float(high), float(high)};
    band.values[1] = {float(low), float(low)};
    band.segment_starts = {0};
    mark_log_gaps(band);
    return band;
}

// Each valid window as a flat step; a window missing breaks the curve.
log_data demand_log(const std::vector<window_mean>& windows)
{
    log_data demand;
    for (const window_mean& w : windows) {
        // The window follows when it starts exactly where the last one ended. The shared time is
        // then in the log twice, with the old and the new mean, which draws the vertical edge of
        // the step.
        const bool follows = !demand.times.empty() && demand.times.back() == w.start;
        demand.times.push_back(w.start);
        demand.times.push_back(w.start + demand_window_seconds);
        demand.values[0].push_back(float(w.mean));
        demand.values[0].push_back(float(w.mean));
        // Of the two points of a window only the first can have a gap before it; the second closes
        // the flat piece and must stay joined to it.
        demand.gap_before.push_back(!follows);
        demand.gap_before.push_back(false);
    }
    if (!demand.times.empty())
        demand.segment_starts = {0};
    // The first window never follows another and so was marked above, but there is nothing before
    // it to be apart from.
    if (!demand.gap_before.empty())
        demand.gap_before.front() = false;
    return demand;
}

// Holds the log by reference, and the plot series point into the pyramids and the demand curve. It
// has to stay alive and in place until the plots are painted.
struct log_graphs {
    const log_data& data;
    std::array<min_max_pyramid, 4> pyramids; // v1, v2, v3, total active power
    log_data demand;
};

void draw_plot(QPainter& painter, const std::vector<history_series>& series, const time_range& range, QPointF at,
               QSizeF size, const QFont& font, const QLocale& locale)
{
    // The plot is laid out from its own corner at 0, 0, so the painter is moved there; restoring
    // brings back the page's origin and font for the text that follows.
    painter.save();
    painter.translate(at);
    painter.setFont(font);
    // Label widths are taken for the device that is painted on, so the room the layout leaves for
    // them matches what is printed.
    const QFontMetricsF metrics(font, painter.device());
    const history_plot plot = build_history_plot(series, {range, {}}, size, locale,
                                                 [&](const QString& text) { return metrics.horizontalAdvance(text); });
    paint_history_plot(painter, plot);
    painter.restore();
}

// Draws each stretch of time as a heading with two plots below it, the voltages with their band
// and then the power with its demand. Rows go on until the log's pages are used up.
void write_graphs(page_writer& page, QPainter& painter, log_graphs& g, const fonts& f, const captions& say,
                  const report_setup& setup)
{
    // The 16 is the sum of the gaps skipped after the plots, 4 and 12. Change them together, or
    // the count of rows per page no longer matches what is drawn.
    const double row_height = QFontMetricsF(f.heading, painter.device()).lineSpacing() + 2 * plot_height + 16;
    const QString graphs_heading = say(report_caption::voltage_graph) + QStringLiteral("; ") + say(report_caption::power_graph);
    // Graphs start on a fresh page even when the figures left room on theirs. The limit is that of
    // the whole log, so the pages used for figures are taken off.
    if (!page.turn_page(report_pages_per_log))
        return;
    page.paragraph(graphs_heading, f.heading, report_pages_per_log, 6);
    std::size_t per_page = 0;
    // Counted after the heading is written, so the space it takes is already gone. Later pages
    // repeat that heading and therefore hold as many rows.
    while (page.room_for(double(per_page + 1) * row_height))
        ++per_page;
    // The current page is still to be filled, hence the 1: on page 3 of a limit of 5 there are
    // three pages left, 3, 4 and 5.
    const std::size_t pages_left = std::size_t(report_pages_per_log - page.pages() + 1);
    // At least one row is asked for, since a maximum of 0 would give an empty plan.
    const auto rows = report_graph_rows(g.data.first_time(), g.data.last_time(), std::max<std::size_t>(1, per_page * pages_left));

    const QString volt = log_quantity_unit(0);
    const QString kilowatt = log_quantity_unit(active_power_total_column);
    std::vector<history_series> voltages;
    for (std::size_t p = 0; p < 3; ++p)
        voltages.push_back({{&g.data, p, &g.pyramids[p]}, volt, phase_colours[p], log_quantity_name(p)});
    // Two curves in one plot from two logs: the power as logged, with its pyramid, and the few
    // points of the demand steps, drawn without one.
    const std::vector<history_series> power{
        {{&g.data, active_power_total_column, &g.pyramids[3]}, kilowatt, power_colour,
         log_quantity_name(active_power_total_column)},
        {{&g.demand, 0, nullptr}, kilowatt, demand_colour, say(report_caption::demand_curve)}};

    // The rows have the same length, so the first one settles the kind of label for them all.
    const bool week_rows = !rows.empty() && rows.front().span() > seconds_per_day;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // Tested for the whole row before its date is written, so that the date does not end up
        // alone at the foot of a page or the two plots on different pages.
        if (!page.room_for(row_height)) {
            if (!page.turn_page(report_pages_per_log))
                return;
            page.paragraph(graphs_heading, f.heading, report_pages_per_log, 6);
        }
        const time_range& range = rows[k];
        const QString when = week_rows ? say(report_caption::week_of).arg(say.date(day_of(range.from)))
                                       : say.date(day_of(range.from));
        page.paragraph(when, f.heading, report_pages_per_log);
        const QSizeF size(page.width(), plot_height);
        // The band across this row: a curve needs a line in its range.
        const log_data band = band_log(range.from, range.to, 1.1 * setup.nominal.voltage, 0.9 * setup.nominal.voltage);
        // A fresh copy for each row, because the two series added point to the band of this row,
        // which is gone after the pass. At a nominal 230 V the lines lie at 253 V and 207 V.
        std::vector<history_series> with_band = voltages;
        with_band.push_back({{&band, 0, nullptr}, volt, band_colour, say(report_caption::band_high)});
        with_band.push_back({{&band, 1, nullptr}, volt, band_colour, say(report_caption::band_low)});
        draw_plot(painter, with_band, range, QPointF(margin, page.y()), size, f.plot, setup.locale);
        page.skip(plot_height + 4);
        draw_plot(painter, power, range, QPointF(margin, page.y()), size, f.plot, setup.locale);
        page.skip(plot_height + 12);
    }
}

QByteArray xmp_metadata(const QString& title, const QString& subject, const QString& creator)
{
    // Log names may hold characters such as & or <, which would break the XML if put in as they
    // are.
    const auto escaped = [](const QString& text) { return text.toHtmlEscaped(); };
    // The texts are filled in by one arg call with three arguments: a "%2" within a title is then
    // left alone, where chained calls would replace it. The creator is used twice, as tool and as
    // producer.
    const QString xmp =
        QStringLiteral("<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                       "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
                       "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
                       "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
                       "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>\n"
                       "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>\n"
                       "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>%2</rdf:li></rdf:Alt></dc:description>\n"
                       "<xmp:CreatorTool>%3</xmp:CreatorTool>\n"
                       "<pdf:Producer>%3</pdf:Producer>\n"
                       "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>")
            .arg(escaped(title), escaped(subject), escaped(creator));
    return xmp.toUtf8();
}

// Qt 6.4's writer has no subject: the Info dictionary is written again with
// one, as an incremental update (the new object, an xref of it, a trailer
// pointing back to the first). Without the pieces it expects, the PDF stays
// as it was (the subject is in its XMP metadata anyway).
QByteArray with_info_subject(const QByteArray& pdf, const QString& subject)
{
    // Searched from the end, as the last trailer of a PDF is the one in force. The text between it
    // and startxref is where the object numbers are looked up.
    const qsizetype trailer_at = pdf.lastIndexOf("trailer");
    const qsizetype startxref_at = pdf.lastIndexOf("startxref");
    if (trailer_at < 0 || startxref_at < trailer_at)
        return pdf;
    const QString trailer = QString::fromLatin1(pdf.mid(trailer_at, startxref_at - trailer_at));
    const QString tail = QString::fromLatin1(pdf.mid(startxref_at));
    const auto size = QRegularExpression(QStringLiteral("/Size (\\d+)")).match(trailer);
    const auto info = QRegularExpression(QStringLiteral("/Info (\\d+) 0 R")).match(trailer);
    const auto root = QRegularExpression(QStringLiteral("/Root (\\d+) 0 R")).match(trailer);
    const auto previous = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)")).match(tail);
    if (!size.hasMatch() || !info.hasMatch() || !root.hasMatch() || !previous.hasMatch())
        return pdf;
    // The line break in front makes the number match whole: without it, looking for object 1 would
    // also hit "11 0 obj".
    const QByteArray object_start = "\n" + info.captured(1).toLatin1() + " 0 obj\n<<\n";
    const qsizetype body_at = pdf.indexOf(object_start);
    const qsizetype body_end = body_at < 0 ? -1 : pdf.indexOf("\n>>\nendobj", body_at);
    if (body_at < 0 || body_end < 0)
        return pdf;
    const qsizetype body_from = body_at + object_start.size();

    // UTF-16 in hex, high byte first, after the byte order mark: "L1" becomes FEFF004C0031.
    // Written this way, brackets and backslashes need no escaping, and characters outside the
    // basic plane go in as their two surrogates.
    QByteArray hex = "FEFF";
    for (const QChar unit : subject)
        hex += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0').toUpper();
    // The bytes written so far are copied unchanged and only added to, since the first xref table
    // holds offsets into them.
    QByteArray out = pdf;
    if (!out.endsWith('\n'))
        out += '\n';
    // Taken after the line break is added and before the object is, so it is the exact offset of
    // the object's number, as the xref entry needs.
    const qsizetype object_at = out.size();
    // The object keeps its number and its old entries and gains the subject. Readers take this
    // later version because the new xref is consulted first.
    out += info.captured(1).toLatin1() + " 0 obj\n<<\n" + pdf.mid(body_from, body_end - body_from) + "\n/Subject <" +
           hex + ">\n>>\nendobj\n";
    const qsizetype xref_at = out.size();
    // An xref of one object. Its entry has a fixed width of 20 bytes, hence the padding to ten
    // digits: offset 12345 is written as 0000012345, and the space before the line break belongs
    // to it.
    out += "xref\n" + info.captured(1).toLatin1() + " 1\n" +
           QByteArray::number(qlonglong(object_at)).rightJustified(10, '0') + " 00000 n \n";
    // The size stays as it was because no new object number is used. /Prev leads to the first
    // table, where the other objects are still found.
    out += "trailer\n<<\n/Size " + size.captured(1).toLatin1() + "\n/Info " + info.captured(1).toLatin1() +
           " 0 R\n/Root " + root.captured(1).toLatin1() + " 0 R\n/Prev " + previous.captured(1).toLatin1() +
           "\n>>\nstartxref\n" + QByteArray::number(qlonglong(xref_at)) + "\n%%EOF\n";
    return out;
}

} // namespace
#endif

// Splits the log's time into rows of equal length that begin at the start of a day. A log touching
// up to 7 days gets a row per day, a longer one whole weeks, and either is made coarser until at
// most max_rows remain.
std::vector<time_range> report_graph_rows(double first, double last, std::size_t max_rows)
{
    std::vector<time_range> rows;
    // Put as a negation so that NaN in either time gives no rows too, which a plain last < first
    // would let through.
    if (!(last >= first) || max_rows == 0)
        return rows;
    const std::int64_t first_day = day_of(first);
    const std::int64_t last_day = day_of(last);
    std::int64_t start = first_day;
    std::int64_t days_a_row = 1;
    // Calendar days are counted, both ends included: a log from late on day 10 to early on day 12
    // counts as three.
    if (last_day - first_day + 1 > 7) {
        start = week_start_of(first_day);
        const std::int64_t weeks = (last_day - start) / 7 + 1;
        // Rounded up to whole weeks: 10 weeks in at most 4 rows give (10 + 3) / 4 = 3 weeks a row,
        // so 21 days and four rows.
        days_a_row = 7 * ((weeks + std::int64_t(max_rows) - 1) / std::int64_t(max_rows));
    } else if (std::size_t(last_day - first_day + 1) > max_rows) {
        // The same rounding up for days: 5 days in at most 2 rows give (4 + 2) / 2 = 3 days a row.
        days_a_row = (last_day - first_day + std::int64_t(max_rows)) / std::int64_t(max_rows);
    }
    // The last row keeps its full length and may reach past the end of the log, and a weekly first
    // row may begin before it. All rows thus have the same time scale.
    for (std::int64_t day = start; day <= last_day; day += days_a_row)
        rows.push_back({double(day) * seconds_per_day, double(day + days_a_row) * seconds_per_day});
    return rows;
}

// Lets a caller find out beforehand whether this build can write a report; where it cannot,
// report_pdf returns an empty array.
bool report_pdf_available()
{
    return QT_CONFIG(pdf);
}

// Builds the whole PDF in memory, log after log, and returns its bytes, or an empty array when
// painting cannot start. Each log's data pointer is followed without a check and must not be null.
QByteArray report_pdf(const std::vector<report_log>& logs, const report_setup& setup)
{
#if !QT_CONFIG(pdf)
    Q_UNUSED(logs);
    Q_UNUSED(setup);
    return {};
#else
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const captions say(setup);
    QPdfWriter writer(&buffer);
    // Resolution and layout come before the page writer, which reads the page's size in these dots
    // when it is made.
    writer.setResolution(dots_per_inch);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));

    QStringList names;
    QStringList periods;
    for (const report_log& log : logs) {
        names << log.data->name;
        periods << log.data->name + QStringLiteral(": ") + say.time(log.data->first_time()) + QStringLiteral(" – ") +
                       say.time(log.data->last_time());
    }
    const QString title = say(report_caption::title).arg(names.join(QStringLiteral(", ")));
    const QString creator = QStringLiteral("ZarvikReader ") + setup.version;
    const QString subject = periods.join(QStringLiteral("; "));
    writer.setTitle(title);
    writer.setCreator(creator);
    writer.setDocumentXmpMetadata(xmp_metadata(title, subject, creator));

    QPainter painter;
    if (!painter.begin(&writer))
        return {};
    const Qt::LayoutDirection direction = setup.locale.textDirection();
    painter.setLayoutDirection(direction);
    const fonts f = report_fonts();
    page_writer page(writer, painter, direction);
    for (std::size_t k = 0; k < logs.size(); ++k) {
        const log_data& data = *logs[k].data;
        // Worked out once per log and shared by the sections below, so the figures in the text
        // come from the same nominal values as the band in the graphs.
        const report_figures figures = report_figures_of(data, setup.nominal);
        page.start_log(k == 0);
        // A limit of one page keeps the title, the file and the statement together on the log's
        // first page; none of them can turn it.
        page.paragraph(say(report_caption::title).arg(data.name), f.title, 1, 4);
        page.paragraph(logs[k].file, f.body, 1, 4);
        page.paragraph(say(report_caption::statement), f.body, 1, 8);
        figures_text out(page, f);
        write_coverage(out, figures, say);
        write_energy(out, figures, say);
        write_demand(out, figures, say);
        write_voltages(out, figures.phase_voltages, report_caption::phase_voltages, phase_names, say, setup.translate,
                       setup.locale);
        write_voltages(out, figures.line_voltages, report_caption::line_voltages, line_names, say, setup.translate,
                       setup.locale);
        write_unbalance_and_frequency(out, figures, say);

        // The pyramids must be given in this order: write_graphs takes the first three for the
        // phases and the fourth for the total power. The demand curve uses the interval found with
        // the coverage.
        log_graphs graphs{data,
                          {min_max_pyramid(data.values[0]), min_max_pyramid(data.values[1]),
                           min_max_pyramid(data.values[2]), min_max_pyramid(data.values[active_power_total_column])},
                          demand_log(demand_windows(data, figures.coverage.interval))};
        write_graphs(page, painter, graphs, f, say, setup);
    }
    // Ending the painter is what completes the PDF. The trailer and xref that with_info_subject
    // looks for are not in the bytes before that.
    painter.end();
    buffer.close();
    return with_info_subject(bytes, subject);
#endif
}
