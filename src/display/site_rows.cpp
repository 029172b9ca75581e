// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/site_rows.h"

#include "base/value_text.h"

#include <algorithm>
#include <cmath>

// The type and address together are the key, so a meter whose address was edited counts as new and
// starts from the list's own entry. Meters missing from the list are dropped, and two list entries
// with the same key each get a copy of the first match.
std::vector<site_meter> site_meters_of(const std::vector<site_meter>& before, const std::vector<site_meter>& list)
{
    std::vector<site_meter> rows;
    rows.reserve(list.size());
    for (const site_meter& meter : list) {
        const auto known = std::find_if(before.begin(), before.end(), [&](const site_meter& m) {
            return m.type == meter.type && m.address == meter.address;
        });
        site_meter row = known == before.end() ? meter : *known;
        // The description is no part of the key: a renamed meter keeps its values and shows its
        // new name.
        row.desc = meter.desc;
        rows.push_back(std::move(row));
    }
    return rows;
}

void site_take_round(site_meter& meter, const parameter_catalogue& round)
{
    // The two catalogues are matched by index, so both must hold the quantities in the same order.
    for (std::size_t i = 0; i < round.size(); ++i) {
        if (round[i].updated_at <= parameter_never_updated) {
            // Only the time is reset and the old number stays in the entry, so readers must check
            // updated_at before they use a value.
            meter.values[i].updated_at = parameter_never_updated;
            continue;
        }
        meter.values[i] = round[i];
        // The maximum keeps the reply time from going back; a round without any answer leaves it
        // as it was.
        meter.last_reply_at = std::max(meter.last_reply_at, round[i].updated_at);
    }
}

// last_reply_at stays, so the age in the row goes on growing while its quantities show as unknown.
void site_take_unanswered(site_meter& meter)
{
    for (parameter_entry& entry : meter.values)
        entry.updated_at = parameter_never_updated;
}

QString site_age_text(double seconds, const QLocale& locale)
{
    // A reply later than `now` would give a negative age; it counts as 0. Fractions are cut: 7.9
    // gives 0:07.
    const auto whole = static_cast<qlonglong>(std::floor(std::max(seconds, 0.0)));
    const qlonglong hours = whole / 3600;
    // For 7500 seconds: 2 hours, 125 % 60 = 5 minutes and 0 seconds, shown as 2:05:00.
    const qlonglong minutes = whole / 60 % 60;
    const qlonglong secs = whole % 60;
    // Padded with the locale's own zero, so that both digits come from the same script.
    const auto two = [&](qlonglong n) { return n < 10 ? locale.zeroDigit() + locale.toString(n) : locale.toString(n); };
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(locale.toString(hours), two(minutes), two(secs));
    return QStringLiteral("%1:%2").arg(locale.toString(minutes), two(secs));
}

namespace {

QString link_text(const site_meter& meter, const site_words& words)
{
    return (is_lan_meter(meter.type) ? words.lan : words.serial) + u' ' + meter.address;
}

QString age_or_none(const site_meter& meter, double now, const QLocale& locale)
{
    // Without this check the age would be counted from the marker for "never".
    return meter.last_reply_at > parameter_never_updated ? site_age_text(now - meter.last_reply_at, locale)
                                                         : QString::fromLatin1(no_value_text);
}

} // namespace

QString site_meter_detail(const site_meter& meter, double now, const site_words& words, const QLocale& locale)
{
    return QStringList{meter_model_name(meter.type), link_text(meter, words), age_or_none(meter, now, locale)}.join(
        QStringLiteral(" \u00b7 "));
}

QStringList site_row_texts(const site_meter& meter, double now, const site_words& words, const QLocale& locale)
{
    const QString no_value = QString::fromLatin1(no_value_text);
    // One text for the leading column, then one per quantity: the count must equal
    // site_column_count.
    QStringList texts{meter.desc + u'\n' + site_meter_detail(meter, now, words, locale)};
    for (const int index : site_quantities) {
        const parameter_entry& entry = meter.values[static_cast<std::size_t>(index)];
        texts << (entry.updated_at <= parameter_never_updated ? no_value
                                                              : format_table_value(parameter_shown_value(entry), locale));
    }
    return texts;
}

QString site_meter_tooltip(const site_meter& meter, double now, const site_words& words, const QLocale& locale)
{
    return QStringList{meter.desc, meter_model_name(meter.type) + QStringLiteral(" \u00b7 ") + link_text(meter, words),
                       words.last_reply + QStringLiteral(": ") + age_or_none(meter, now, locale)}
        .join(u'\n');
}

QString site_meter_spoken(const site_meter& meter, bool selected, double now, const site_words& words,
                          const QLocale& locale)
{
    QStringList parts{meter.desc};
    if (selected)
        parts << words.selected;
    parts << meter_model_name(meter.type) << link_text(meter, words)
          << words.last_reply + u' ' + age_or_none(meter, now, locale);
    return parts.join(QStringLiteral(", "));
}
