// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/meter_models.h"

#include <QString>

#include <vector>

// One known meter. Sug: its model's type code (comm/meter_models.h).
// IDP: bus address as decimal text, or dotted IPv4.
struct meter_entry {
    meter_type Sug = meter_types::s1;
    QString Desc;
    QString IDP;

    friend bool operator==(const meter_entry&, const meter_entry&) = default;
};

// Element 0 is always the placeholder that stands for "no meter".
using meter_list = std::vector<meter_entry>;

inline const QString none_text = QStringLiteral("(none)");

meter_entry placeholder_meter();

// No meter is selected when the address is empty or "(none)".
bool meter_is_selected(const meter_entry& meter);
