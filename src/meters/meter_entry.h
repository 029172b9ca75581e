#pragma once

#include <QString>

#include <vector>

// One known meter. Sug: type code (0 S1, 1 S2A, 2 S2B, 3 N4 on the bus,
// 4 N4 on the LAN). IDP: bus address as decimal text, or dotted IPv4.
struct meter_entry {
    qint32 Sug = 0;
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

// The row texts of the type combo box, indexed by type code 0..3
// (code 4 shares the "Zarvik-N4" row with code 3).
QString model_name_for_type(int sug);
