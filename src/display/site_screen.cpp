// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/site_screen.h"

#include "base/value_text.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

const char* const column_captions[] = {
    "Meter", "V L1", "V L2", "V L3", "I L1", "I L2", "I L3", "P total (KW)", "PF total", "Freq. (Hz)",
    "Real energy (KWh)",
};
static_assert(std::size(column_captions) == static_cast<std::size_t>(site_column_count));

QLabel* hidden_caption(QWidget* parent, const QString& name, const char* text)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(name);
    label->hide();
    return label;
}

// A value's room in its column beyond its text: the item view's margins
// and the grid line (a value that outgrows it sizes the columns again).
constexpr int cell_padding = 8;
// The meter's column is never narrower than this many average characters
// (its lines wrap, and its tooltip holds the whole text): room left for
// the values where a font runs wide.
constexpr int meter_column_characters = 5;

int widest_word(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest;
}

} // namespace

site_screen::site_screen(QWidget* parent) : QGroupBox(QStringLiteral("Site"), parent)
{
    setObjectName(QStringLiteral("Frame_site"));
    for (int c = 0; c < site_column_count; ++c)
        column_captions_.push_back(hidden_caption(this, QStringLiteral("Label_site_column(%1)").arg(c), column_captions[c]));
    word_serial_ = hidden_caption(this, QStringLiteral("Label_site_serial"), "Serial");
    word_lan_ = hidden_caption(this, QStringLiteral("Label_site_lan"), "LAN");
    word_last_reply_ = hidden_caption(this, QStringLiteral("Label_site_last_reply"), "Last reply");
    word_selected_ = hidden_caption(this, QStringLiteral("Label_site_selected"), "selected");

    Table_site = new QTableWidget(0, site_column_count, this);
    Table_site->setObjectName(QStringLiteral("Table_site"));
    Table_site->setAccessibleName(QStringLiteral("Meters of the site"));
    Table_site->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table_site->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table_site->setSelectionMode(QAbstractItemView::SingleSelection);
    Table_site->setWordWrap(true);
    // The row headers name the meters for a screen reader; the meter's
    // column shows them.
    Table_site->verticalHeader()->hide();
    // Sized when rows come, captions change or a value outgrows its column,
    // not on every value: measuring every cell again for each new value
    // costs more than the values themselves.
    Table_site->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Table_site->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    Table_site->installEventFilter(this);
    // A vertical scroll bar that comes or goes changes the room.
    Table_site->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    // Every pixel of the width goes to the columns.
    layout->setContentsMargins(2, layout->contentsMargins().top(), 2, 2);
    layout->addWidget(Table_site);
    refresh_captions();
    connect(Table_site, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { emit meter_chosen(row); });
}

site_words site_screen::words() const
{
    return {word_serial_->text(), word_lan_->text(), word_last_reply_->text(), word_selected_->text()};
}

bool site_screen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Table_site->viewport() && event->type() == QEvent::Resize && !fitting_)
        fit_columns();
    if (watched == Table_site && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Table_site->currentRow() >= 0) {
            emit meter_chosen(Table_site->currentRow());
            return true;
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

void site_screen::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    fit_columns();
}

void site_screen::refresh_captions()
{
    QStringList headers;
    for (const QLabel* caption : column_captions_)
        headers << caption->text();
    Table_site->setHorizontalHeaderLabels(headers);
    fit_columns();
}

void site_screen::fit_columns()
{
    if (fitting_)
        return;
    fitting_ = true;
    QHeaderView* header = Table_site->horizontalHeader();
    const QFontMetrics captions(header->font());
    const int caption_margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 1;
    std::vector<int> widths(static_cast<std::size_t>(site_column_count), 0);
    int values_width = 0;
    const QFontMetrics cells(Table_site->font());
    for (int c = site_leading_columns; c < site_column_count; ++c) {
        const QTableWidgetItem* caption = Table_site->horizontalHeaderItem(c);
        // What the view needs for its widest value (grid line included), and
        // no less than show_meters takes for enough.
        int widest_value = 0;
        for (int r = 0; r < Table_site->rowCount(); ++r) {
            if (const QTableWidgetItem* item = Table_site->item(r, c))
                widest_value = std::max(widest_value, cells.horizontalAdvance(item->text()) + cell_padding);
        }
        const int width = std::max({static_cast<const QAbstractItemView*>(Table_site)->sizeHintForColumn(c),
                                    widest_value,
                                    caption ? widest_word(captions, caption->text()) + caption_margin : 0});
        widths[static_cast<std::size_t>(c)] = width;
        values_width += width;
    }
    // The meter's column takes what the values leave, its lines wrapping.
    widths[0] = std::max(Table_site->viewport()->width() - values_width, cells.averageCharWidth() * meter_column_characters);
    int caption_height = 0;
    for (int c = 0; c < site_column_count; ++c) {
        const int width = widths[static_cast<std::size_t>(c)];
        Table_site->setColumnWidth(c, width);
        if (const QTableWidgetItem* caption = Table_site->horizontalHeaderItem(c)) {
            const QRect needed = captions.boundingRect(QRect(0, 0, width - caption_margin, 1000),
                                                       Qt::AlignCenter | Qt::TextWordWrap, caption->text());
            caption_height = std::max(caption_height, needed.height());
        }
    }
    header->setFixedHeight(caption_height + caption_margin);
    Table_site->resizeRowsToContents();
    fitting_ = false;
}

void site_screen::show_meters(const std::vector<site_meter>& meters, int selected_row, double now)
{
    const QLocale locale;
    const site_words texts_of = words();
    const bool rows_changed = Table_site->rowCount() != static_cast<int>(meters.size());
    const bool selection_changed = selected_row != selected_row_;
    selected_row_ = selected_row;
    if (rows_changed) {
        Table_site->setRowCount(static_cast<int>(meters.size()));
        meter_lengths_.assign(meters.size(), -1);
    }
    const QFontMetrics cells(Table_site->font());
    bool wider = false;
    QStringList row_names;
    for (int r = 0; r < static_cast<int>(meters.size()); ++r) {
        const site_meter& meter = meters[static_cast<std::size_t>(r)];
        row_names << meter.desc;
        const QStringList texts = site_row_texts(meter, now, texts_of, locale);
        for (int c = 0; c < static_cast<int>(texts.size()); ++c) {
            QTableWidgetItem* item = Table_site->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                if (c >= site_leading_columns)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                Table_site->setItem(r, c, item);
            }
            if (item->text() != texts[c]) {
                // Only a text wider than its column has room for sizes the
                // columns again.
                wider = wider
                    || (c >= site_leading_columns
                        && cells.horizontalAdvance(texts[c]) + cell_padding > Table_site->columnWidth(c));
                item->setText(texts[c]);
            }
        }
        // The meter's cell says it in full, and which is the selected meter.
        QTableWidgetItem* meter_cell = Table_site->item(r, 0);
        // A longer age may need one more line.
        if (meter_cell->text().size() != meter_lengths_[static_cast<std::size_t>(r)]) {
            meter_lengths_[static_cast<std::size_t>(r)] = meter_cell->text().size();
            Table_site->resizeRowToContents(r);
        }
        const bool selected = r == selected_row;
        meter_cell->setToolTip(site_meter_tooltip(meter, now, texts_of, locale));
        meter_cell->setData(Qt::AccessibleTextRole, site_meter_spoken(meter, selected, now, texts_of, locale));
        if (rows_changed || selection_changed) {
            // The row tinted, the meter's name in bold (its column wraps;
            // bold values would not fit theirs).
            QColor tint = palette().color(QPalette::Highlight);
            tint.setAlpha(48);
            for (int c = 0; c < Table_site->columnCount(); ++c)
                Table_site->item(r, c)->setBackground(selected ? QBrush(tint) : QBrush());
            QFont font = meter_cell->font();
            font.setBold(selected);
            meter_cell->setFont(font);
        }
    }
    const bool names_changed = row_names != row_names_;
    if (names_changed) {
        row_names_ = row_names;
        Table_site->setVerticalHeaderLabels(row_names);
    }
    if (rows_changed || names_changed || wider)
        fit_columns();
}
