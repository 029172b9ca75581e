// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/site_screen.h"

#include "display/value_text.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QVBoxLayout>

#include <iterator>

namespace {

const char* const column_captions[] = {
    "Meter", "Model", "Link", "Last reply", "V L1", "V L2", "V L3", "I L1", "I L2", "I L3",
    "P total (KW)", "PF total", "Frequency (Hz)", "Real energy (KWh)",
};
static_assert(std::size(column_captions) == static_cast<std::size_t>(site_column_count));

QLabel* hidden_caption(QWidget* parent, const QString& name, const char* text)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(name);
    label->hide();
    return label;
}

} // namespace

site_screen::site_screen(QWidget* parent) : QGroupBox(QStringLiteral("Site"), parent)
{
    setObjectName(QStringLiteral("Frame_site"));
    for (int c = 0; c < site_column_count; ++c)
        column_captions_.push_back(hidden_caption(this, QStringLiteral("Label_site_column(%1)").arg(c), column_captions[c]));
    word_serial_ = hidden_caption(this, QStringLiteral("Label_site_serial"), "Serial");
    word_lan_ = hidden_caption(this, QStringLiteral("Label_site_lan"), "LAN");

    Table_site = new QTableWidget(0, site_column_count, this);
    Table_site->setObjectName(QStringLiteral("Table_site"));
    Table_site->setAccessibleName(QStringLiteral("Meters of the site"));
    Table_site->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table_site->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table_site->setSelectionMode(QAbstractItemView::SingleSelection);
    Table_site->verticalHeader()->hide();
    // Sized to the texts when rows come or captions change, not on every
    // value: measuring every cell again for each new value costs more than
    // the values themselves.
    Table_site->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Table_site);
    refresh_captions();
    connect(Table_site, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { emit meter_chosen(row); });
}

site_words site_screen::words() const
{
    return {word_serial_->text(), word_lan_->text()};
}

void site_screen::refresh_captions()
{
    QStringList headers;
    for (const QLabel* caption : column_captions_)
        headers << caption->text();
    Table_site->setHorizontalHeaderLabels(headers);
    Table_site->resizeColumnsToContents();
}

void site_screen::show_meters(const std::vector<site_meter>& meters, double now)
{
    const QLocale locale;
    const site_words texts_of = words();
    const bool rows_changed = Table_site->rowCount() != static_cast<int>(meters.size());
    if (rows_changed)
        Table_site->setRowCount(static_cast<int>(meters.size()));
    bool first_values = false;
    for (int r = 0; r < static_cast<int>(meters.size()); ++r) {
        const QStringList texts = site_row_texts(meters[static_cast<std::size_t>(r)], now, texts_of, locale);
        for (int c = 0; c < static_cast<int>(texts.size()); ++c) {
            QTableWidgetItem* item = Table_site->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                if (c >= site_leading_columns)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                Table_site->setItem(r, c, item);
            }
            if (item->text() != texts[c]) {
                // The first reading of a value is the widest change a column sees.
                first_values = first_values || item->text() == QLatin1String(no_value_text);
                item->setText(texts[c]);
            }
        }
    }
    if (rows_changed || first_values)
        Table_site->resizeColumnsToContents();
}
