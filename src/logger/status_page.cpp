// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/status_page.h"

#include "logger/meters_api.h"
#include "logger/quantity_kinds.h"
#include "logger/reading_json.h"

#include <QFile>
#include <QLocale>
#include <QUrl>

namespace {

// Renders the HTML pages of the meters from one set of logger figures. Small helpers build cells
// and rows, the two page functions join them into content and links, and page() puts these into a
// skeleton read from the program's resources. The data- attributes on rows and cells name the
// meter, field or quantity they show. Meter texts are escaped where they enter the HTML, so a text
// must pass through escaped() exactly once. A resource that cannot be opened counts as empty.
QByteArray resource(const char* name)
{
    QFile file(QStringLiteral(":/zarvik-logger/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray escaped(const QString& text)
{
    // Quotes are escaped too, so the result also fits inside a double-quoted attribute.
    return text.toHtmlEscaped().toUtf8();
}

// The columns of the page of every meter that show a quantity.
struct value_column {
    // Index into meter_metrics::values, also written to the cell as data-q.
    std::size_t quantity;
    const char* caption;
};
// Header and rows both loop over this table, so a column added here appears in both. Captions go
// into the page unescaped and must be valid HTML as they stand.
constexpr value_column overview_columns[] = {
    {0, "V L1 (V)"}, {1, "V L2 (V)"}, {2, "V L3 (V)"}, {6, "I L1 (A)"}, {7, "I L2 (A)"}, {8, "I L3 (A)"},
    {12, "P total (kW)"}, {24, "PF total"}, {25, "f (Hz)"}, {31, "Energy total (kWh)"},
};

// The unit changes at 90 s and at 90 min, not at 60, so small counts keep some precision: 89 s
// stays "89 s", 90 s rounds to "2 min", 5399 s is "90 min" and 5400 s becomes "2 h". A meter
// without a reading gets a dash.
QByteArray age_text(const meter_metrics& m, const QDateTime& now)
{
    const std::optional<double> age = reading_age_seconds(m, unix_seconds(now));
    if (!age)
        return QByteArrayLiteral("\u2014");
    if (*age < 90)
        return QByteArray::number(qRound(*age)) + " s";
    if (*age < 5400)
        return QByteArray::number(qRound(*age / 60)) + " min";
    return QByteArray::number(qRound(*age / 3600)) + " h";
}

// Old means no reading at all, or one more than two intervals back: above 120 s for an interval of
// 60. The floor of 1 s keeps an interval of 0 from marking nearly every reading old.
bool is_old(const meter_metrics& m, const logger_figures& figures)
{
    const std::optional<double> age = reading_age_seconds(m, unix_seconds(figures.now));
    return !age || *age > 2 * std::max(1.0, figures.interval_seconds);
}

// Leaves the row open; the caller adds the cells and the closing tag. The meter is identified by
// its level, the same text its page and API paths are made from, not by its description.
QByteArray row_start(const meter_metrics& m, const logger_figures& figures)
{
    return "<tr data-meter=\"" + escaped(m.level) + "\" data-status=\"" + escaped(meter_status_text(m, figures.port))
        + '"' + (is_old(m, figures) ? " class=\"old\"" : "") + '>';
}

// A missing value still gets its cell, so the columns stay aligned; the number is written in the
// program's default locale.
QByteArray value_cell(const meter_metrics& m, std::size_t quantity)
{
    return "<td class=\"n\" data-q=\"" + QByteArray::number(quantity) + "\">"
        + escaped(shown_value_text(m.values[quantity], QLocale())) + "</td>";
}

// The text goes in as it is, so the caller escapes it first. Without a css_class the attribute is
// left out altogether.
QByteArray field_cell(const char* field, const QByteArray& text, const char* css_class = nullptr)
{
    return QByteArray("<td") + (css_class ? QByteArray(" class=\"") + css_class + '"' : QByteArray()) + " data-f=\""
        + field + "\">" + text + "</td>";
}

// Fills the {{name}} fields of the skeleton in a single pass. The title is plain text and is
// escaped here, while api, content and links must arrive ready for HTML.
QByteArray page(const logger_figures& figures, const QString& title, const QByteArray& api, const QByteArray& content,
                const QByteArray& links)
{
    // Read on the first call and kept until the program ends, so later pages cost no resource
    // reads. An empty skeleton gives an empty page.
    static const QByteArray skeleton = resource("page.html");
    static const QByteArray css = resource("page.css");
    static const QByteArray script = resource("page.js");
    const std::pair<QByteArray, QByteArray> fields[] = {
        {"title", escaped(title)},
        {"heading", escaped(title)},
        {"api", api},
        {"interval", QByteArray::number(figures.interval_seconds)},
        {"time", escaped(figures.now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))},
        {"version", escaped(figures.version)},
        {"links", links},
        {"css", css},
        {"script", script},
        {"content", content},
    };
    // Only the skeleton's own fields are filled: a meter's text that looks
    // like one stays text.
    QByteArray out;
    // The extra 1000 bytes are room for the short fields, not a limit; the array grows if they
    // need more.
    out.reserve(skeleton.size() + css.size() + script.size() + content.size() + 1000);
    qsizetype at = 0;
    while (at < skeleton.size()) {
        const qsizetype open = skeleton.indexOf("{{", at);
        // An opening without a closing pair ends the search: the rest of the skeleton is copied
        // unchanged.
        const qsizetype close = open < 0 ? -1 : skeleton.indexOf("}}", open);
        if (close < 0) {
            out += skeleton.mid(at);
            break;
        }
        out += skeleton.mid(at, open - at);
        const QByteArray name = skeleton.mid(open + 2, close - open - 2);
        // A name that matches no field adds nothing, so its placeholder vanishes from the page.
        for (const auto& [field, value] : fields) {
            if (field == name)
                out += value;
        }
        at = close + 2;
    }
    return out;
}

} // namespace

QByteArray meter_page_path(const meter_metrics& meter)
{
    // The encoding covers slashes too, so a level always stays a single path segment.
    return "/meter/" + QUrl::toPercentEncoding(meter.level);
}

QByteArray meter_api_path(const meter_metrics& meter)
{
    return "/api/meters/" + QUrl::toPercentEncoding(meter.level);
}

QByteArray status_page_html(const logger_figures& figures)
{
    QByteArray table = "<div class=\"wide\"><table>\n<thead><tr><th>Meter</th><th>Model</th><th>Address</th>"
                       "<th>Status</th><th>Age</th>";
    for (const value_column& column : overview_columns)
        table += QByteArray("<th>") + column.caption + "</th>";
    table += "</tr></thead>\n<tbody>\n";
    // Rows follow the order of figures.meters, the same order that Previous and Next use on the
    // single pages.
    for (const meter_metrics& m : figures.meters) {
        table += row_start(m, figures) + "<td><a href=\"" + meter_page_path(m) + "\">" + escaped(m.meter)
            + "</a></td><td>" + escaped(m.model) + "</td><td>" + escaped(m.address) + "</td>"
            + field_cell("status", escaped(meter_status_text(m, figures.port)), "status")
            + field_cell("age_s", age_text(m, figures.now), "n");
        for (const value_column& column : overview_columns)
            table += value_cell(m, column.quantity);
        table += "</tr>\n";
    }
    table += "</tbody></table></div>";
    return page(figures, QStringLiteral("zarvik-logger: %1 meter(s)").arg(figures.meters.size()), "/api/meters", table,
                "<a href=\"/api/meters\">JSON</a><a href=\"/metrics\">Metrics</a>");
}

QByteArray meter_page_html(const logger_figures& figures, std::size_t meter)
{
    // at() throws std::out_of_range for an index past the end, before anything is built; the plain
    // indexing of the neighbours below relies on this check.
    const meter_metrics& m = figures.meters.at(meter);
    // Both tables carry data-meter, because the field cells sit in the first and the value cells
    // in the second. An empty clock_check is shown as "not checked".
    QByteArray content = "<table data-meter=\"" + escaped(m.level) + "\">\n<tbody>\n<tr><th>Model</th><td>"
        + escaped(m.model) + "</td></tr>\n<tr><th>Address</th><td>" + escaped(m.address) + "</td></tr>\n<tr><th>Status</th>"
        + field_cell("status", escaped(meter_status_text(m, figures.port)), "status") + "</tr>\n<tr><th>Age</th>"
        + field_cell("age_s", age_text(m, figures.now)) + "</tr>\n<tr><th>Requests</th>"
        + field_cell("requests", QByteArray::number(m.requests), "n") + "</tr>\n<tr><th>Replies</th>"
        + field_cell("replies", QByteArray::number(m.replies), "n") + "</tr>\n<tr><th>Misses</th>"
        + field_cell("misses", QByteArray::number(m.misses), "n") + "</tr>\n<tr><th>Clock</th>"
        + field_cell("clock_check", m.clock_check.isEmpty() ? QByteArrayLiteral("not checked") : escaped(m.clock_check))
        + "</tr>\n</tbody></table>\n<h2>Values</h2>\n<div class=\"wide\"><table>\n<thead><tr><th>Quantity</th>"
          "<th>Value</th><th>Unit</th></tr></thead>\n<tbody data-meter=\""
        + escaped(m.level) + "\">\n";
    for (std::size_t i = 0; i < parameter_count; ++i) {
        const quantity_description& q = describe_quantity(i);
        content += "<tr><th>" + escaped(q.name) + "</th>" + value_cell(m, i) + "<td>" + escaped(q.unit) + "</td></tr>\n";
    }
    content += "</tbody></table></div>";
    QByteArray links = "<a href=\"/\">All meters</a>";
    // The first meter has no Previous and the last no Next. Comparing meter + 1 with the size
    // avoids subtracting from an unsigned number.
    if (meter > 0)
        links += "<a href=\"" + meter_page_path(figures.meters[meter - 1]) + "\">Previous</a>";
    if (meter + 1 < figures.meters.size())
        links += "<a href=\"" + meter_page_path(figures.meters[meter + 1]) + "\">Next</a>";
    links += "<a href=\"" + meter_api_path(m) + "\">JSON</a><a href=\"/metrics\">Metrics</a>";
    // The name is passed unescaped because page() escapes titles itself.
    return page(figures, m.meter, meter_api_path(m), content, links);
}
