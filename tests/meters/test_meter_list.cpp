// SPDX-License-Identifier: GPL-3.0-or-later
// The meter list: the type rule of find, add/update/refuse, remove, clear.
#include "meters/meter_list.h"

#include <QTest>

// Checks finding, adding, removing and clearing on a meter_list, mostly as tables of cases. Qt
// Test runs a slot ending in _data first, then the slot without that ending once per row, which
// reads its columns by name through QFETCH; the types declared here travel in those columns. Lists
// built by with() carry a placeholder at element 0, so real meters begin at index 1. The add,
// remove and clear tests compare the whole list as text through describe(), while recorder catches
// the messages an add sends.
Q_DECLARE_METATYPE(meter_list)
Q_DECLARE_METATYPE(meter_entry)
Q_DECLARE_METATYPE(meter_add_result)

namespace {

meter_entry meter(const char* idp, qint32 sug, const char* desc = "")
{
    // The braces fill the members in their declared order, type first and address last, so the
    // parameters are rearranged here. Desc and IDP are both QString, so swapping them would still
    // compile.
    return meter_entry{sug, QString::fromLatin1(desc), QString::fromLatin1(idp)};
}

meter_list with(std::initializer_list<meter_entry> entries)
{
    meter_list list{placeholder_meter()};
    list.insert(list.end(), entries);
    return list;
}

QString describe(const meter_list& list)
{
    // Comparing rows as text lets a failing case print the lists, and makes order count. The
    // placeholder gets a row too, so a change to element 0 shows up.
    QStringList rows;
    for (const auto& m : list)
        rows << QStringLiteral("%1|%2|%3").arg(m.IDP).arg(m.Sug).arg(m.Desc);
    return rows.join(QLatin1String("; "));
}

// Adds that report through a recorder.
struct recorder {
    QStringList told;
    // The returned sink keeps a pointer to this recorder, so the recorder must outlive it and must
    // not be moved meanwhile. Repeated texts are all kept, so a message sent twice is noticed.
    message_sink sink()
    {
        return [this](const QString& text) { told << text; };
    }
};

} // namespace

class test_meter_list : public QObject {
    Q_OBJECT
private slots:
    void find_data();
    void find();
    void add_data();
    void add();
    void remove_data();
    void remove();
    void clear_leaves_the_placeholder();
    void a_full_list_takes_no_more_data();
    void a_full_list_takes_no_more();
};

void test_meter_list::find_data()
{
    QTest::addColumn<meter_list>("list");
    QTest::addColumn<meter_entry>("probe");
    QTest::addColumn<int>("expected");

    // With nothing behind the placeholder, a search gives -1 even for the placeholder's own
    // address. The first add therefore appends instead of overwriting element 0.
    const meter_list placeholder_only = with({});
    QTest::newRow("placeholder only, (none) probe") << placeholder_only << meter("(none)", 0) << -1;
    QTest::newRow("placeholder only, any probe") << placeholder_only << meter("5", 0) << -1;

    const meter_list one = with({meter("5", 0)});
    // Once a meter is there the placeholder is compared too.
    QTest::newRow("(none) finds the placeholder") << one << meter("(none)", 0) << 0;
    QTest::newRow("same address") << one << meter("5", 0) << 1;
    QTest::newRow("exact text, no trimming") << one << meter(" 5", 0) << -1;
    QTest::newRow("other address") << one << meter("6", 0) << -1;
    // A half accepts an S1 at its address. That match is what lets an add notice the conflict and
    // refuse, instead of appending a half beside the S1.
    QTest::newRow("S2A probe matches an S1") << one << meter("5", 1) << 1;
    QTest::newRow("S2B probe matches an S1") << one << meter("5", 2) << 1;

    // Expected indices count the placeholder: "9" is 1, the S2A is 2 and the S2B is 3. Probes of
    // type 0 and 4 take the first entry at the address whatever its type, hence 2 for both.
    const meter_list halves = with({meter("9", 0), meter("7", 1), meter("7", 2)});
    QTest::newRow("S2A finds its half") << halves << meter("7", 1) << 2;
    QTest::newRow("S2B skips the S2A") << halves << meter("7", 2) << 3;
    QTest::newRow("S1 finds the first at the address") << halves << meter("7", 0) << 2;
    QTest::newRow("LAN N4 finds the first at the address") << halves << meter("7", 4) << 2;

    // The halves exclude each other in both directions, so one channel is never taken for the
    // other.
    const meter_list only_b = with({meter("7", 2)});
    QTest::newRow("S2A never matches an S2B") << only_b << meter("7", 1) << -1;
    const meter_list only_a = with({meter("7", 1)});
    QTest::newRow("S2B never matches an S2A") << only_a << meter("7", 2) << -1;
    // A match does not mean equal types: the stored 3 is found by a 4, and add then has to compare
    // the types itself.
    const meter_list bus_n4 = with({meter("12", 3)});
    QTest::newRow("type 4 matches a bus N4") << bus_n4 << meter("12", 4) << 1;
}

void test_meter_list::find()
{
    QFETCH(meter_list, list);
    QFETCH(meter_entry, probe);
    QFETCH(int, expected);
    QCOMPARE(meter_list_find(list, probe), expected);
}

void test_meter_list::add_data()
{
    QTest::addColumn<meter_list>("list");
    QTest::addColumn<meter_entry>("entry");
    QTest::addColumn<meter_list>("expected");
    QTest::addColumn<bool>("refused");

    QTest::newRow("first add appends, even (none)")
        << with({}) << meter("(none)", 0, "x") << with({meter("(none)", 0, "x")}) << false;
    QTest::newRow("append at a new address")
        << with({meter("5", 0, "a")}) << meter("6", 3, "b") << with({meter("5", 0, "a"), meter("6", 3, "b")})
        << false;
    // The search gives index 1 and the types agree, so the entry is replaced where it stands and
    // "6" keeps its position.
    QTest::newRow("same address and type updates in place")
        << with({meter("5", 0, "a"), meter("6", 0, "b")}) << meter("5", 0, "new")
        << with({meter("5", 0, "new"), meter("6", 0, "b")}) << false;
    // The expected list is spelled out without with(), because here element 0 itself changes:
    // "(none)" is found at index 0 and both types are 0.
    QTest::newRow("the placeholder can be overwritten once a meter is there")
        << with({meter("5", 0, "a")}) << meter("(none)", 0, "x")
        << meter_list{meter("(none)", 0, "x"), meter("5", 0, "a")} << false;
    // The S2A probe passes over the S2B, so the new half goes to the end. Entries stay in order of
    // arrival, not sorted by channel.
    QTest::newRow("S2A beside an S2B appends")
        << with({meter("7", 2, "b")}) << meter("7", 1, "a") << with({meter("7", 2, "b"), meter("7", 1, "a")})
        << false;
    // Type 0 finds the S2A first; 0 against 1 is a type change, so both halves must stay
    // untouched.
    QTest::newRow("S1 over a two-channel meter is refused")
        << with({meter("7", 1, "a"), meter("7", 2, "b")}) << meter("7", 0, "s1")
        << with({meter("7", 1, "a"), meter("7", 2, "b")}) << true;
    QTest::newRow("LAN N4 over a bus N4 is refused")
        << with({meter("12", 3, "n")}) << meter("12", 4, "lan") << with({meter("12", 3, "n")}) << true;
    QTest::newRow("S2A over an S1 is refused")
        << with({meter("7", 0, "s1")}) << meter("7", 1, "a") << with({meter("7", 0, "s1")}) << true;
}

void test_meter_list::add()
{
    QFETCH(meter_list, list);
    QFETCH(meter_entry, entry);
    QFETCH(meter_list, expected);
    QFETCH(bool, refused);

    recorder messages;
    meter_list_add(list, entry, messages.sink());
    QCOMPARE(describe(list), describe(expected));
    // Whole lists are compared: a refusal reports exactly once, and an append or update stays
    // silent.
    QCOMPARE(messages.told, refused ? QStringList{type_change_message} : QStringList{});
    // The comparison above uses the constant itself and would pass with any wording, so the text
    // is pinned here.
    if (refused)
        QCOMPARE(type_change_message,
                 QStringLiteral("can't change meter type, remove the old meter definitions from the list first"));
}

void test_meter_list::a_full_list_takes_no_more_data()
{
    // The number of real meters before the add, without the placeholder.
    QTest::addColumn<int>("held");
    QTest::addColumn<meter_entry>("entry");
    QTest::addColumn<meter_add_result>("result");

    QTest::newRow("the 1000th is taken") << 999 << meter("1", 0) << meter_add_result::added;
    QTest::newRow("the 1001st is refused") << 1000 << meter("1", 0) << meter_add_result::refused_full;
    QTest::newRow("a meter already there is still updated") << 1000 << meter("s1-7", 0) << meter_add_result::updated;
    // Both halves of a two-channel meter or neither.
    QTest::newRow("an S2A without room for its S2B") << 999 << meter("1", 1) << meter_add_result::refused_full;
    QTest::newRow("an S2B without room for its S2A") << 999 << meter("1", 2) << meter_add_result::refused_full;
    // A new half needs two places: 998 + 2 = 1000 still fits, while 999 + 2 = 1001 does not,
    // although only one entry is added now.
    QTest::newRow("an S2A with room for both") << 998 << meter("1", 1) << meter_add_result::added;
    // "two" is already held as an S2A, so its S2B needs a single place: 999 + 1 = 1000.
    QTest::newRow("the S2B of an S2A there") << 999 << meter("two", 2) << meter_add_result::added;
}

void test_meter_list::a_full_list_takes_no_more()
{
    QFETCH(int, held);
    QFETCH(meter_entry, entry);
    QFETCH(meter_add_result, result);
    meter_list list{placeholder_meter()};
    list.push_back(meter("two", 1));
    list.push_back(meter("s1-7", 0));
    // Counting starts at the 2 meters already held, so 999 adds m2 to m998, which is 997 more. The
    // "m" names keep the filler clear of the probed addresses.
    for (int i = static_cast<int>(list.size()) - 1; i < held; ++i)
        list.push_back(meter_entry{3, QString(), QStringLiteral("m%1").arg(i)});
    QCOMPARE(static_cast<int>(list.size()) - 1, held);

    recorder messages;
    QCOMPARE(meter_list_add(list, entry, messages.sink()), result);
    const bool refused = result == meter_add_result::refused_full;
    // Only an added entry makes the list longer; an update or a refusal leaves the count as it
    // was.
    QCOMPARE(static_cast<int>(list.size()) - 1, held + (result == meter_add_result::added ? 1 : 0));
    QCOMPARE(messages.told, refused ? QStringList{list_full_message} : QStringList{});
}

void test_meter_list::remove_data()
{
    QTest::addColumn<meter_list>("list");
    QTest::addColumn<meter_entry>("probe");
    QTest::addColumn<meter_list>("expected");

    const meter_list three = with({meter("1", 0), meter("2", 0), meter("3", 0)});
    QTest::newRow("middle moves the rest down") << three << meter("2", 0) << with({meter("1", 0), meter("3", 0)});
    QTest::newRow("last only shrinks") << three << meter("3", 0) << with({meter("1", 0), meter("2", 0)});
    QTest::newRow("no match changes nothing") << three << meter("4", 0) << three;
    QTest::newRow("S2A probe leaves an S2B") << with({meter("7", 2)}) << meter("7", 1) << with({meter("7", 2)});
    QTest::newRow("S2B probe takes only its half")
        << with({meter("7", 1), meter("7", 2)}) << meter("7", 2) << with({meter("7", 1)});
    QTest::newRow("type 4 probe removes a bus N4") << with({meter("12", 3)}) << meter("12", 4) << with({});
    // One call removes one entry: the type 0 probe matches the S2A first, and the S2B stays.
    QTest::newRow("first of two at one address")
        << with({meter("7", 1), meter("7", 2)}) << meter("7", 0) << with({meter("7", 2)});
    // The placeholder must survive: element 0 is always there.
    QTest::newRow("(none) never removes the placeholder") << with({meter("5", 0)}) << meter("(none)", 0)
                                                          << with({meter("5", 0)});
    QTest::newRow("placeholder only") << with({}) << meter("(none)", 0) << with({});
}

void test_meter_list::remove()
{
    QFETCH(meter_list, list);
    QFETCH(meter_entry, probe);
    QFETCH(meter_list, expected);
    // Once a meter is present, a search for "(none)" gives 0, so remove has to treat index 0 like
    // no match.
    meter_list_remove(list, probe);
    QCOMPARE(describe(list), describe(expected));
}

void test_meter_list::clear_leaves_the_placeholder()
{
    meter_list list = with({meter("5", 0, "a"), meter("10.0.0.7", 4, "b")});
    meter_list_clear(list);
    QCOMPARE(describe(list), QStringLiteral("(none)|0|(none)"));
    // This list lacks even the placeholder, so clear has to put one in; cutting the list down to
    // its first element would not be enough.
    meter_list empty;
    meter_list_clear(empty);
    QCOMPARE(describe(empty), QStringLiteral("(none)|0|(none)"));
}

// Runs the tests without an application object, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(test_meter_list)
#include "test_meter_list.moc"
