// SPDX-License-Identifier: GPL-3.0-or-later
// The site screen on the fakes: every meter of the list in a row, polled in
// turn, the selected one in full; its menu entry, its double click, and what
// the window does when it ends on it. The meters' side comes from the
// simulator's own encoders.
#include "app/window_fixture.h"
#include "base/wine.h"

#include "display/site_screen.h"
#include "display/values_table_screen.h"
#include "sim_frame_codec.h"
#include "sim_lan_packets.h"
#include "sim_value_model.h"

#include <QAccessible>
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <functional>

namespace {

const QString lan_meter = QStringLiteral("127.0.0.20");

QTableWidget* site_table(Form_main_window& w)
{
    return w.findChild<QTableWidget*>(QStringLiteral("Table_site"));
}

QString site_text(Form_main_window& w, int row, int column)
{
    const QTableWidgetItem* item = site_table(w)->item(row, column);
    return item ? item->text() : QString();
}

// What the meter's cell says below its description.
QString meter_detail(Form_main_window& w, int row)
{
    return site_text(w, row, 0).section(u'\n', 1);
}

// The column of a shown quantity.
int column_of(int quantity)
{
    const auto at = std::find(site_quantities.begin(), site_quantities.end(), quantity);
    return site_leading_columns + static_cast<int>(at - site_quantities.begin());
}

QByteArray lan_reply(float first_value)
{
    std::array<float, sim_quantity_count> values{};
    values[0] = first_value;
    return sim_lan_build_values_reply(values, QDateTime(QDate(2026, 12, 20), QTime(14, 5, 31)));
}

} // namespace

class test_window_site_screen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void the_view_menu_has_it_with_its_own_shortcut();
    void every_meter_fills_its_row_and_the_selected_one_its_table();
    void the_selected_meter_stays_fresh_for_its_trend_and_log();
    void another_meter_chosen_on_the_site_is_read_in_full();
    void double_click_chooses_the_meter_and_shows_its_table();
    void enter_chooses_the_meter_and_the_selected_one_is_marked();
    void every_column_shows_at_the_window_size_as_it_opens();
    void ending_on_the_site_writes_no_trend();
    void its_captions_are_translated();

private:
    // Answers every bus request written while the window runs for `frames`
    // frames more; the value of a reply is value_of(address, request code).
    void answer_bus(Form_main_window& w, std::size_t frames, const std::function<double(int, int)>& value_of,
                    const std::function<void()>& after_tick = {});
    std::unique_ptr<window_fixture> f_;
    std::size_t answered_ = 0;
};

void test_window_site_screen::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void test_window_site_screen::init()
{
    f_ = std::make_unique<window_fixture>();
    answered_ = 0;
    QVERIFY(f_->root.isValid());
    f_->write_settings_file(f_->file().bytes());
}

void test_window_site_screen::cleanup()
{
    f_.reset();
}

void test_window_site_screen::answer_bus(Form_main_window& w, std::size_t frames,
                                         const std::function<double(int, int)>& value_of,
                                         const std::function<void()>& after_tick)
{
    const std::size_t wanted = f_->serial.written().size() + frames;
    for (int guard = 0; guard < 10000; ++guard) {
        // Every request gets its reply before the next tick takes it.
        if (f_->serial.written().size() > answered_) {
            answered_ = f_->serial.written().size();
            const QByteArray request = f_->serial.written().back();
            const auto high = static_cast<std::uint8_t>(request[5]);
            const auto low = static_cast<std::uint8_t>(request[6]);
            // The meters here are on the first segment.
            int address = 1;
            while (sim_address_byte(address) != static_cast<std::uint8_t>(request[1]) && address < 31)
                ++address;
            f_->serial.feed_input(sim_value_reply(static_cast<std::uint8_t>(request[1]), high, low,
                                                  sim_encode_packed_decimal(
                                                      value_of(address, sim_request_code_from_echo(high, low)))));
        }
        if (f_->serial.written().size() >= wanted)
            break;
        f_->monotonic.advance(ui(w).Timer_serial->interval() / 1000.0);
        w.Timer_serial_Timer();
        if (after_tick)
            after_tick();
    }
    QCOMPARE(f_->serial.written().size(), wanted);
}

void test_window_site_screen::the_view_menu_has_it_with_its_own_shortcut()
{
    auto& w = f_->start();
    auto* view = w.findChild<QMenu*>(QStringLiteral("menuitem_view"));
    auto* site = w.findChild<QAction*>(QStringLiteral("menuitem_site"));
    QVERIFY(view && site);
    QVERIFY(view->actions().contains(site));
    QCOMPARE(site->text(), QStringLiteral("Site"));
    QCOMPARE(site->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F8));
    QVERIFY(site->isVisible());
    for (const QAction* other : w.findChildren<QAction*>()) {
        if (other != site)
            QVERIFY2(other->shortcut() != site->shortcut(), qPrintable(other->objectName()));
    }
    site->trigger();
    QCOMPARE(w.current_screen(), 8);
    QVERIFY(!w.findChild<QGroupBox*>(QStringLiteral("Frame_site"))->isHidden());
    // A row per meter of the list, the placeholder left out.
    QCOMPARE(site_table(w)->rowCount(), 4);
    QCOMPARE(site_table(w)->columnCount(), site_column_count);
    // The meter's cell: its description, then its model, link and last reply.
    QCOMPARE(site_text(w, 0, 0), QStringLiteral("5-Zarvik-S1\nZarvik-S1 \u00b7 Serial 5 \u00b7 ???"));
    QCOMPARE(meter_detail(w, 3), QStringLiteral("Zarvik-N4 \u00b7 LAN ") + lan_meter + QStringLiteral(" \u00b7 ???"));
}

void test_window_site_screen::every_meter_fills_its_row_and_the_selected_one_its_table()
{
    auto& w = f_->start(); // meter 7, first channel, selected
    QCOMPARE(w.current_meter().IDP, QStringLiteral("7"));
    w.show_site();
    // The LAN meter is asked at once on an endpoint bound for the whole screen.
    QCOMPARE(f_->udp.sent().back().host, lan_meter);
    QCOMPARE(ui(w).Timer_ethernet->interval(), 2000);

    // The selected meter's 40 after every 9 requests to the others: meter 5's
    // round, then the second channel's, go on after it.
    const auto value_of = [](int address, int code) {
        return address == 5 ? 231.5 : code > 2000 ? 228.0 : 229.0;
    };
    QCOMPARE(f_->serial.written().size(), std::size_t{1});
    answer_bus(w, 9 + 40 + 9 + 40 + 9 - 1, value_of);
    std::map<int, int> per_address;
    for (const QByteArray& frame : f_->serial.written())
        ++per_address[static_cast<std::uint8_t>(frame[1])];
    QCOMPARE(per_address[sim_address_byte(5)], 10 + 7);
    QCOMPARE(per_address[sim_address_byte(7)], 80 + 10);

    // The selected meter's values reach its table, its trend and its log as on any screen.
    QCOMPARE(ui(w).table->lblData[0]->text(), QStringLiteral("229.00"));
    for (const parameter_entry& entry : w.catalogue())
        QVERIFY(!parameter_is_stale(entry, f_->monotonic.seconds()));
    QCOMPARE(site_text(w, 0, column_of(0)), QStringLiteral("231.50"));
    QCOMPARE(site_text(w, 1, column_of(0)), QStringLiteral("229.00"));
    QCOMPARE(site_text(w, 2, column_of(0)), QStringLiteral("228.00"));
    // Power and energy in thousandths, as the table shows them.
    QCOMPARE(site_text(w, 1, column_of(31)), QStringLiteral("00.23"));
    QCOMPARE(site_text(w, 3, column_of(0)), QStringLiteral("???"));

    f_->udp.inject_datagram(lan_reply(230.25f), lan_meter, 28674);
    QCOMPARE(site_text(w, 3, column_of(0)), QStringLiteral("230.25"));
    QVERIFY(meter_detail(w, 3).endsWith(QStringLiteral(" 0:00")));
    // Not the selected meter: its values stay out of the table.
    QCOMPARE(ui(w).table->lblData[0]->text(), QStringLiteral("229.00"));

    // The LAN meter silent for its next turn: its values show "???", its age goes on.
    f_->monotonic.advance(2);
    w.Timer_ethernet_Timer();
    f_->monotonic.advance(2);
    w.Timer_ethernet_Timer();
    QCOMPARE(site_text(w, 3, column_of(0)), QStringLiteral("???"));
    QVERIFY(meter_detail(w, 3).endsWith(QStringLiteral(" 0:04")));

    // The selected meter's next round under way: its row keeps the last
    // round's values until this one is over.
    answer_bus(w, 9 + 5, value_of);
    QCOMPARE(site_text(w, 1, column_of(0)), QStringLiteral("229.00"));
    QCOMPARE(site_text(w, 1, column_of(31)), QStringLiteral("00.23"));
}

void test_window_site_screen::the_selected_meter_stays_fresh_for_its_trend_and_log()
{
    // Four bus meters and a LAN meter; the second channel of meter 7 selected.
    settings_file_text file = f_->file();
    file.records << QStringLiteral("9,  3, 9-Zarvik-N4");
    file.active = 3;
    f_->write_settings_file(file.bytes());
    auto& w = f_->start();
    QCOMPARE(w.current_meter().Sug, 2);
    w.show_site();
    double fresh_since = -1;
    int samples_checked = 0;
    bool stale_seen = false;
    answer_bus(w, 400, [](int, int) { return 1.0; }, [&] {
        const double now = f_->monotonic.seconds();
        const bool all_came = std::all_of(w.catalogue().begin(), w.catalogue().end(), [&](const parameter_entry& e) {
            return !parameter_is_stale(e, now);
        });
        if (fresh_since < 0 && all_came)
            fresh_since = now;
        if (fresh_since < 0)
            return;
        // Fresh until the reply to the request just sent comes: at once
        // here, within 0.1 s at 4800 baud (a reply is taken as it arrives).
        for (const parameter_entry& entry : w.catalogue())
            stale_seen = stale_seen || parameter_is_stale(entry, now + 0.1);
        ++samples_checked;
    });
    QVERIFY(samples_checked > 300);
    QVERIFY(!stale_seen);
    // The trend takes its samples as on any screen.
    w.Timer_update_graph_Timer();
    QCOMPARE(graph_data_get(w.trend(), 0)[1], 1.0f);
    // Every other bus meter had its turns.
    for (int row : {0, 1, 4})
        QCOMPARE(site_text(w, row, column_of(0)), QStringLiteral("01.00"));
}

void test_window_site_screen::another_meter_chosen_on_the_site_is_read_in_full()
{
    auto& w = f_->start();
    w.show_site();
    f_->monotonic.advance(1);
    const std::size_t before = f_->serial.written().size();
    ui(w).List_zarviks->setCurrentRow(1); // 5-Zarvik-S1
    QCOMPARE(w.current_meter().IDP, QStringLiteral("5"));
    QCOMPARE(w.current_screen(), 8);
    answer_bus(w, 41, [](int, int) { return 1.0; });
    // Meter 5 comes first in the list: all 40 quantities, in catalogue order.
    for (std::size_t k = 0; k < 40; ++k) {
        const QByteArray& frame = f_->serial.written()[before + k];
        QCOMPARE(static_cast<std::uint8_t>(frame[1]), sim_address_byte(5));
        QCOMPARE(sim_request_code_from_echo(static_cast<std::uint8_t>(frame[5]), static_cast<std::uint8_t>(frame[6])),
                 sim_request_codes[k]);
    }
    QCOMPARE(static_cast<std::uint8_t>(f_->serial.written().back()[1]), sim_address_byte(7));
}

void test_window_site_screen::double_click_chooses_the_meter_and_shows_its_table()
{
    auto& w = f_->start();
    w.show_site();
    ui(w).table->lblData[3]->setText(QStringLiteral("42.00"));
    emit site_table(w)->cellDoubleClicked(0, 2);
    QCOMPARE(w.current_meter().IDP, QStringLiteral("5"));
    QCOMPARE(f_->selected_row(), 1);
    QCOMPARE(w.current_screen(), 0);
    QCOMPARE(ui(w).table->lblData[3]->text(), QStringLiteral("???"));
    // Meter 5 alone from its first quantity, as the table polls it.
    QCOMPARE(w.com_mode(), 2);
    QVERIFY(!w.poller().polls_every_meter());
    f_->monotonic.advance(0.21);
    w.Timer_serial_Timer();
    QCOMPARE(static_cast<std::uint8_t>(f_->serial.written().back()[1]), sim_address_byte(5));
    QCOMPARE(w.polling().poll_index, 1);

    // The LAN meter's row: polled alone every 0.5 s on an endpoint bound per request.
    w.show_site();
    emit site_table(w)->cellDoubleClicked(3, 0);
    QCOMPARE(w.current_meter().IDP, lan_meter);
    QCOMPARE(w.current_screen(), 0);
    QVERIFY(!ui(w).Timer_serial->isActive());
    QVERIFY(ui(w).Timer_ethernet->isActive());
    QCOMPARE(ui(w).Timer_ethernet->interval(), 500);
    f_->udp.clear_calls();
    w.Timer_ethernet_Timer();
    QVERIFY(f_->udp.calls().contains(QStringLiteral("close")));
    QCOMPARE(f_->udp.sent().back().host, lan_meter);
}

void test_window_site_screen::enter_chooses_the_meter_and_the_selected_one_is_marked()
{
    auto& w = f_->start(); // meter 7, first channel, selected
    w.show_site();
    QTableWidget* table = site_table(w);
    // The row headers name the meters, for a screen reader.
    QCOMPARE(table->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("5-Zarvik-S1"));
    QCOMPARE(table->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("7-Zarvik-S2A"));
    // The selected meter's row is marked and says so; no other.
    for (int row = 0; row < table->rowCount(); ++row) {
        const bool selected = row == 1;
        const QString spoken = table->item(row, 0)->data(Qt::AccessibleTextRole).toString();
        QCOMPARE(spoken.contains(QStringLiteral(", selected, ")), selected);
        QVERIFY2(spoken.startsWith(table->model()->headerData(row, Qt::Vertical).toString()), qPrintable(spoken));
        QCOMPARE(table->item(row, 0)->font().bold(), selected);
        QCOMPARE(table->item(row, column_of(0))->background().style() != Qt::NoBrush, selected);
    }
    QVERIFY(table->item(0, 0)->toolTip().contains(QStringLiteral("Zarvik-S1 \u00b7 Serial 5")));
    // What a screen reader is told of a value cell: its row's header names the meter.
    w.show();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(table);
    QAccessibleTableInterface* cells = accessible ? accessible->tableInterface() : nullptr;
    QVERIFY(cells);
    QAccessibleInterface* value_cell = cells->cellAt(1, column_of(0));
    QAccessibleInterface* meter_cell = cells->cellAt(1, 0);
    QAccessibleTableCellInterface* value_in_table = value_cell ? value_cell->tableCellInterface() : nullptr;
    QVERIFY(value_in_table && meter_cell);
    // Qt makes the header cells for the caller, who hands them back to be deleted.
    const QList<QAccessibleInterface*> headers = value_in_table->rowHeaderCells();
    const QStringList header_names = [&headers] {
        QStringList names;
        for (QAccessibleInterface* header : headers) {
            names << header->text(QAccessible::Name);
            QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(header));
        }
        return names;
    }();
    QCOMPARE(header_names, QStringList{QStringLiteral("7-Zarvik-S2A")});
    QVERIFY2(meter_cell->text(QAccessible::Name).contains(QStringLiteral("selected")),
             qPrintable(meter_cell->text(QAccessible::Name)));

    // Down to the first meter and Enter: as a double click.
    table->setFocus();
    table->setCurrentCell(1, 0);
    QTest::keyClick(table, Qt::Key_Up);
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(w.current_meter().IDP, QStringLiteral("5"));
    QCOMPARE(w.current_screen(), 0);
    // Back on the site, the mark has moved with the selection; Enter on the keypad too.
    w.show_site();
    QVERIFY(table->item(0, 0)->font().bold());
    QVERIFY(!table->item(1, 0)->font().bold());
    table->setCurrentCell(3, 0);
    QTest::keyClick(table, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(w.current_meter().IDP, lan_meter);
}

void test_window_site_screen::every_column_shows_at_the_window_size_as_it_opens()
{
    auto& w = f_->start();
    w.show();
    w.show_site();
    // Values as wide as a site gives: three digits before the point.
    answer_bus(w, 9 + 40 + 9, [](int, int) { return 999.99; });
    f_->udp.inject_datagram(lan_reply(230.25f), lan_meter, 28674);
    QTableWidget* table = site_table(w);
    // The view's own measure of what a column or row needs.
    const QAbstractItemView* view = table;
    QTRY_VERIFY(table->viewport()->width() > 0);
    int columns_width = 0;
    for (int c = 0; c < table->columnCount(); ++c) {
        columns_width += table->columnWidth(c);
        // No value is cut (as wide as the view needs for it), no caption's
        // word either (captions wrap).
        if (c >= site_leading_columns)
            QVERIFY2(view->sizeHintForColumn(c) <= table->columnWidth(c), qPrintable(site_text(w, 0, c)));
        for (const QString& word : table->horizontalHeaderItem(c)->text().split(u' '))
            QVERIFY2(table->horizontalHeader()->fontMetrics().horizontalAdvance(word) < table->columnWidth(c),
                     qPrintable(word));
    }
    QString widths;
    for (int c = 0; c < table->columnCount(); ++c)
        widths += QStringLiteral(" %1").arg(table->columnWidth(c));
    QVERIFY2(columns_width <= table->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2:%3").arg(columns_width).arg(table->viewport()->width()).arg(widths)));
    // Wine's table keeps a scroll step of one where the columns fit (not
    // seen on Linux; real Windows untried): the widths above are checked there.
    if (!running_under_wine())
        QTRY_COMPARE(table->horizontalScrollBar()->maximum(), 0);
    // The meter's lines show whole.
    for (int r = 0; r < table->rowCount(); ++r)
        QVERIFY(table->rowHeight(r) >= view->sizeHintForRow(r));
}

void test_window_site_screen::ending_on_the_site_writes_no_trend()
{
    settings_file_text file = f_->file();
    file.trend = QStringLiteral("True");
    f_->write_settings_file(file.bytes());
    auto& w = f_->start();
    QCOMPARE(w.current_screen(), 2);
    w.show_site();
    w.close();
    QVERIFY(f_->read_file(f_->settings_path()).contains("view trend, False\r\n"));
    QVERIFY(!ui(w).Timer_serial->isActive());
    QVERIFY(!ui(w).Timer_ethernet->isActive());

    f_->window.reset();
    QCOMPARE(f_->start().current_screen(), 0);
}

void test_window_site_screen::its_captions_are_translated()
{
    QVERIFY(QFile::copy(QStringLiteral(ZARVIK_HEBREW_PO), f_->program_folder + QStringLiteral("/Hebrew.po")));
    auto& w = f_->start();
    w.show_site();
    w.findChild<QPushButton*>(QStringLiteral("Command_set_language_hebrew"))->click();
    QCOMPARE(w.findChild<QGroupBox*>(QStringLiteral("Frame_site"))->title(), QStringLiteral("אתר"));
    QCOMPARE(w.findChild<QAction*>(QStringLiteral("menuitem_site"))->text(), QStringLiteral("אתר"));
    QCOMPARE(site_table(w)->horizontalHeaderItem(0)->text(), QStringLiteral("מונה"));
    QVERIFY2(meter_detail(w, 0).contains(QStringLiteral("טורי 5")), qPrintable(meter_detail(w, 0)));
    QVERIFY(meter_detail(w, 3).contains(QStringLiteral("רשת ") + lan_meter));
    QVERIFY(site_table(w)->item(1, 0)->data(Qt::AccessibleTextRole).toString().contains(QStringLiteral("נבחר")));
}

QTEST_MAIN(test_window_site_screen)
#include "test_window_site_screen.moc"
