// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rows of the whole-site view: what the site knows of each meter of the
// list, and the texts of its row. No widgets here.
#include "comm/meter_models.h"
#include "comm/parameter_catalogue.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>

// The quantities a row shows, in column order: V L1 to L3, I L1 to L3, total
// active power, total power factor, frequency, total real energy.
inline constexpr std::array<int, 10> site_quantities = {0, 1, 2, 6, 7, 8, 12, 24, 25, 31};

// The column before the quantities: the meter, its description over its
// model, link and the age of its last reply (so that every column fits the
// window's width).
inline constexpr int site_leading_columns = 1;
inline constexpr int site_column_count = site_leading_columns + static_cast<int>(site_quantities.size());

// What the site knows of one meter of the list. A bus meter among others
// comes round every so often, not every few seconds: a value shows as long as
// the meter's latest turn brought it, whatever its age (the row's age says
// how old it is).
struct site_meter {
    QString desc;
    meter_type type = meter_types::s1;
    QString address;                      // bus address in decimal, or dotted IPv4 address
    // The latest of each quantity with its time; parameter_never_updated
    // where the latest turn did not bring it.
    parameter_catalogue values = init_parameter_catalogue();
    double last_reply_at = parameter_never_updated; // monotonic seconds
};

// The words of a row, in the language of the captions.
struct site_words {
    QString serial = QStringLiteral("Serial");
    QString lan = QStringLiteral("LAN");
    QString last_reply = QStringLiteral("Last reply");
    QString selected = QStringLiteral("selected");
};

// One site_meter per meter of the list, in its order; what the site knew of
// a meter that stays (same address and type) is kept.
std::vector<site_meter> site_meters_of(const std::vector<site_meter>& before, const std::vector<site_meter>& list);

// The meter's turn brought these values: the quantities it answered (those
// not left at parameter_never_updated) replace what was known, the others
// are known no more. The newest of them is the meter's last reply.
void site_take_round(site_meter& meter, const parameter_catalogue& round);
// The meter's turn brought nothing.
void site_take_unanswered(site_meter& meter);

// "0:07", "12:30", "2:05:00": the time since the last reply, whole seconds.
QString site_age_text(double seconds, const QLocale& locale);

// Below the description: "Zarvik-S1 · Serial 5 · 0:07", the model, the link
// and the age of the last reply ("???" before any).
QString site_meter_detail(const site_meter& meter, double now, const site_words& words, const QLocale& locale);

// A row's texts at `now`: the meter (its description, a line break and its
// detail), then the shown quantities as the values table shows them, "???"
// where the latest turn did not bring one.
QStringList site_row_texts(const site_meter& meter, double now, const site_words& words, const QLocale& locale);

// What the meter's cell says in full (its tooltip), and to a screen reader,
// which also hears whether it is the meter selected in the list.
QString site_meter_tooltip(const site_meter& meter, double now, const site_words& words, const QLocale& locale);
QString site_meter_spoken(const site_meter& meter, bool selected, double now, const site_words& words,
                          const QLocale& locale);
