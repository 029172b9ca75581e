// SPDX-License-Identifier: GPL-3.0-or-later
// Files handed from a new start of the reader to the one already running:
// the message both ends agree on, read as outside input (bounded, refused
// whole when it is not exactly ours), the socket's name, and the listener
// against well-behaved and misbehaving peers.
#include "app/hand_off_message.h"
#include "app/reader_hand_off.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <sys/stat.h>
#include <thread>

// Runs the message functions on bytes in memory first: round trips from writer to reader, tables
// of bytes with the expected verdict, limits, file checks and answers. Then it drives a live
// listener over local sockets, with the waiting sender on a second thread while this thread's
// event loop serves the listener. The socket names depend on the runtime folder set in
// initTestCase, which Qt Test calls before the other slots. The declaration here lets the reading
// state serve as a column type in the data tables.
Q_DECLARE_METATYPE(hand_off_reading::state)

namespace {

using state = hand_off_reading::state;

// Written out by hand, so that a change to the first line the writer emits fails
// paths_travel_unchanged.
const QByteArray header = "zarvik-reader open\n";

// Truncates a file that is already there. The destructor closes the file on return, so its bytes
// are on their way to the disk before the caller goes on.
bool make_file(const QString& path, const QByteArray& bytes = "date, time\r\n")
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

} // namespace

class test_reader_hand_off : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void paths_travel_unchanged_data();
    void paths_travel_unchanged();
    void messages_are_read_strictly_data();
    void messages_are_read_strictly();
    void many_files_go_in_bounded_messages();
    void only_existing_regular_files_are_opened();
    void answers_are_read_strictly_data();
    void answers_are_read_strictly();
    void one_name_per_settings_file_and_user();
    void files_reach_the_listener();
    void misbehaving_peers_are_dropped();

private:
    // A member rather than a local of initTestCase: the folder is removed when this object goes,
    // and the later slots create their sockets in it.
    QTemporaryDir runtime_;
};

void test_reader_hand_off::initTestCase()
{
    // The sockets go to a runtime folder of the test's own, apart from a
    // reader the user may be running.
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
}

void test_reader_hand_off::paths_travel_unchanged_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("plain") << QStringList{QStringLiteral("/logs/5-Zarvik-S1.csv")};
    // The %41 in this name has to come back as three characters and not as A, so the percent sign
    // must itself be encoded.
    QTest::newRow("blanks, commas, percent") << QStringList{QStringLiteral("/my logs/a, b %41.csv")};
    // Line feeds separate the paths in a message, so this one must travel encoded.
    QTest::newRow("line break in a name") << QStringList{QStringLiteral("/logs/two\nlines.csv")};
    QTest::newRow("not ASCII") << QStringList{QStringLiteral("/יומן/näme.csv"), QStringLiteral("C:\\Logs\\mö.csv")};
    // A repeated path is kept here; check_handed_files is what drops it on arrival.
    QTest::newRow("several, one twice")
        << QStringList{QStringLiteral("/a.csv"), QStringLiteral("/b.csv"), QStringLiteral("/a.csv")};
}

void test_reader_hand_off::paths_travel_unchanged()
{
    QFETCH(QStringList, paths);
    const auto messages = hand_off_messages(paths);
    QCOMPARE(messages.size(), std::size_t(1));
    QVERIFY(messages[0].startsWith(header));
    // One line feed ends the header, one ends each path and one makes the closing empty line: two
    // paths give 4.
    QCOMPARE(messages[0].count('\n'), paths.size() + 2);
    const hand_off_reading reading = read_hand_off_message(messages[0]);
    QCOMPARE(reading.result, state::complete);
    QCOMPARE(reading.paths, paths);
    // Every beginning of it asks for the rest.
    for (qsizetype cut : {qsizetype(0), qsizetype(5), header.size(), messages[0].size() - 1})
        QCOMPARE(read_hand_off_message(messages[0].first(cut)).result, state::incomplete);
}

void test_reader_hand_off::messages_are_read_strictly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<state>("expected");
    QTest::addColumn<QStringList>("paths");
    const QStringList none;
    QTest::newRow("one file") << header + "%2Ftmp%2Fa.csv\n\n" << state::complete << QStringList{"/tmp/a.csv"};
    QTest::newRow("lower-case hex") << header + "%2ftmp%2fa.csv\n\n" << state::complete << QStringList{"/tmp/a.csv"};
    QTest::newRow("another program") << QByteArray("GET / HTTP/1.1\r\n\r\n") << state::refused << none;
    // The blank stands where the header has its line feed. No further bytes could mend that, so
    // the verdict is refused and not incomplete.
    QTest::newRow("header without a line end") << QByteArray("zarvik-reader open ") << state::refused << none;
    QTest::newRow("no files") << header + "\n" << state::refused << none;
    QTest::newRow("more after the end") << header + "%2Fa\n\nx" << state::refused << none;
    // A connection carries one message: even a sound beginning of a second one spoils the first.
    QTest::newRow("second message after the end") << header + "%2Fa\n\n" + header << state::refused << none;
    QTest::newRow("unencoded slash") << header + "/tmp/a.csv\n\n" << state::refused << none;
    QTest::newRow("carriage return") << header + "%2Fa\r\n\n" << state::refused << none;
    QTest::newRow("bad hex") << header + "%2G\n\n" << state::refused << none;
    // The line feed ends the path before the escape has its second digit.
    QTest::newRow("percent cut at the line end") << header + "%2\n\n" << state::refused << none;
    QTest::newRow("NUL in a path") << header + "%2Fa%00b\n\n" << state::refused << none;
    QTest::newRow("not UTF-8") << header + "%2F%FF%FE.csv\n\n" << state::refused << none;
    // C3 opens a two-byte character, and the path ends before the second byte.
    QTest::newRow("half a UTF-8 character") << header + "%2F%C3\n\n" << state::refused << none;
    // The limit counts decoded bytes: each %41 is three bytes in the message but one A in the
    // path, so a line three times the limit still passes.
    QTest::newRow("path at the limit") << header + QByteArray("%41").repeated(hand_off_most_path_bytes) + "\n\n"
                                       << state::complete << QStringList{QString(hand_off_most_path_bytes, u'A')};
    QTest::newRow("path too long") << header + QByteArray("A").repeated(hand_off_most_path_bytes + 1) + "\n\n"
                                   << state::refused << none;
    QTest::newRow("too many files") << header + QByteArray("%2Fa\n").repeated(hand_off_most_files + 1) + "\n"
                                    << state::refused << none;
    // No line feed ever follows, so a reader that waited for one would gather bytes without end.
    // With the header in front the message is over the size limit.
    QTest::newRow("too long, never ending") << header + QByteArray("A").repeated(hand_off_most_bytes) << state::refused
                                            << none;
    // Nothing is wrong so far and the line end may still come, so the reader asks for more.
    QTest::newRow("a path still coming") << header + "%2Ftmp%2F" << state::incomplete << none;
}

void test_reader_hand_off::messages_are_read_strictly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(state, expected);
    QFETCH(QStringList, paths);
    const hand_off_reading reading = read_hand_off_message(bytes);
    QCOMPARE(reading.result, expected);
    // Refused and incomplete rows expect an empty list, so the sound paths of a bad message are
    // not handed out either.
    QCOMPARE(reading.paths, paths);
}

void test_reader_hand_off::many_files_go_in_bounded_messages()
{
    // By count: 600 short paths.
    QStringList short_paths;
    for (int i = 0; i < 600; ++i)
        short_paths << QStringLiteral("/logs/meter-%1.csv").arg(i);
    // By size: paths of 2000 two-byte characters, 12 000 bytes encoded.
    QStringList long_paths;
    // Each é is two bytes in UTF-8 and six once encoded, so a path comes to about 1990 * 6 = 11
    // 940 bytes and all 200 to about 2.4 million. The number at the end makes each path different,
    // so a swapped order shows.
    for (int i = 0; i < 200; ++i)
        long_paths << QStringLiteral("/") + QString(1990, u'é') + QString::number(i);
    // The slash makes it one byte longer than the limit.
    const QString too_long = QStringLiteral("/") + QString(hand_off_most_path_bytes, u'x');

    for (const QStringList& paths : {short_paths, long_paths}) {
        QStringList given = paths;
        // The next insertion moves this one from index 7 to 8. Both then stand between good paths,
        // so leaving them out must neither end a message early nor disturb the order.
        given.insert(7, too_long);
        given.insert(3, QString());
        QStringList travelled;
        const auto messages = hand_off_messages(given);
        // With three or more there is a middle message too, and each has to read as complete on
        // its own.
        QVERIFY(messages.size() >= 3);
        for (const QByteArray& message : messages) {
            QVERIFY(message.size() <= hand_off_most_bytes);
            const hand_off_reading reading = read_hand_off_message(message);
            QCOMPARE(reading.result, state::complete);
            QVERIFY(reading.paths.size() <= hand_off_most_files);
            travelled += reading.paths;
        }
        // In order; what could never be sent is left out.
        QCOMPARE(travelled, paths);
    }
    // No message at all, rather than a header without files, which the reader refuses.
    QVERIFY(hand_off_messages({too_long, QString()}).empty());
}

void test_reader_hand_off::only_existing_regular_files_are_opened()
{
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("5-Zarvik-S1.csv"));
    QVERIFY(make_file(log));
    const QString pipe = folder.filePath(QStringLiteral("pipe.csv"));
    // Opening a pipe that has no writer blocks, so a check that simply opened each file to try it
    // would hang here.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString link = folder.filePath(QStringLiteral("link.csv"));
    QVERIFY(QFile::link(log, link));
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder.csv")));

    const QString unreadable = folder.filePath(QStringLiteral("unreadable.csv"));
    QVERIFY(make_file(unreadable));
    // It exists and is a regular file, so readability is all that can turn it away.
    QVERIFY(QFile::setPermissions(unreadable, QFileDevice::WriteOwner));
    // Root reads it all the same.
    const bool can_read_anything = QFileInfo(unreadable).isReadable();

    // Named like the log that does exist in the folder, so it would be found if the check resolved
    // it against that folder.
    const QString relative = QStringLiteral("5-Zarvik-S1.csv");
    const QString gone = folder.filePath(QStringLiteral("gone.csv"));
    const QString subfolder = folder.filePath(QStringLiteral("folder.csv"));
    const QString device = QStringLiteral("/dev/zero");
    const handed_files checked = check_handed_files({
        relative,                                                 // the sender sends none
        gone,                                                     //
        subfolder,                                                //
        pipe,                                                     // would block a reader
        device,                                                   // a device without end
        log,                                                      //
        folder.filePath(QStringLiteral("x/../5-Zarvik-S1.csv")), // the same again
        link,                                                     // a link to a log is a log
        unreadable,
    });
    using why = hand_off_refusal::reason;
    // Refusals are expected in the order the files were handed in. The relative path counts as
    // missing.
    std::vector<hand_off_refusal> refused{
        {relative, why::missing}, {gone, why::missing},   {subfolder, why::not_a_file},
        {pipe, why::not_a_file},  {device, why::not_a_file},
    };
    // The x/../ spelling appears in neither list: a repeat is dropped without a refusal. No folder
    // x exists here, so it matches the log by its cleaned path. The link keeps its own entry, so
    // repeats are not judged by what a link points to. The unreadable file was handed in last, so
    // appending it below keeps the order of either list.
    QStringList files{log, link};
    if (can_read_anything)
        files << unreadable;
    else
        refused.push_back({unreadable, why::not_readable});
    QCOMPARE(checked.files, files);
    QCOMPARE(checked.refused, refused);
    // The same judgement with the reasons left out: just the paths that can be opened.
    QCOMPARE(openable_files({gone, log, subfolder}), QStringList{log});
}

void test_reader_hand_off::answers_are_read_strictly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Tells the reader that the peer has closed. An answer cut short is incomplete while more can
    // come, and wrong once the connection has ended.
    QTest::addColumn<bool>("ended");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("refused");
    using answer = hand_off_answer_reading::state;
    const QByteArray listed = hand_off_answer({{QStringLiteral("/tmp/a b.csv"), hand_off_refusal::reason::missing},
                                               {QStringLiteral("/dev/zero"), hand_off_refusal::reason::not_a_file}});
    QTest::newRow("nothing refused") << hand_off_answer() << false << int(answer::complete) << 0;
    QTest::newRow("two refused") << listed << false << int(answer::complete) << 2;
    // Just the last byte is missing, yet neither of the two refusals is given out before the
    // answer is whole.
    QTest::newRow("two refused, on its way") << listed.chopped(1) << false << int(answer::incomplete) << 0;
    // It lacks the empty line that ends the lists in the rows below; the closed connection marks
    // the end instead.
    QTest::newRow("an earlier reader: taken, then closed") << QByteArray("taken\n") << true << int(answer::complete) << 0;
    QTest::newRow("cut short, then closed") << listed.chopped(3) << true << int(answer::wrong) << 0;
    QTest::newRow("a word of no reason") << QByteArray("taken\ngone %2Fa\n\n") << false << int(answer::wrong) << 0;
    QTest::newRow("a path not encoded") << QByteArray("taken\nmissing /a\n\n") << false << int(answer::wrong) << 0;
    QTest::newRow("more after the end") << hand_off_answer() + "x" << false << int(answer::wrong) << 0;
    // One letter off at full length, so waiting for more could not make it right.
    QTest::newRow("no answer of ours") << QByteArray("takes\n") << false << int(answer::wrong) << 0;
}

void test_reader_hand_off::answers_are_read_strictly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ended);
    QFETCH(int, result);
    QFETCH(int, refused);
    const hand_off_answer_reading reading = read_hand_off_answer(bytes, ended);
    QCOMPARE(int(reading.result), result);
    QCOMPARE(int(reading.refused.size()), refused);
    // A failed QCOMPARE leaves the slot, so both entries exist by the time they are indexed here.
    if (refused == 2) {
        QCOMPARE(reading.refused[0].path, QStringLiteral("/tmp/a b.csv"));
        QCOMPARE(reading.refused[1].why, hand_off_refusal::reason::not_a_file);
    }
}

void test_reader_hand_off::one_name_per_settings_file_and_user()
{
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("x")));
    // The link points to the folder it lies in, so same/meters.txt and meters.txt are one file by
    // two paths.
    QVERIFY(QFile::link(folder.path(), folder.filePath(QStringLiteral("same"))));
    const QString settings = folder.filePath(QStringLiteral("meters.txt"));
    // No meters.txt is created in this slot, so the name has to come from the path alone, with
    // dots and folder links resolved.
    const QString name = hand_off_name(settings);
    QVERIFY(name.startsWith(runtime_.path() + QLatin1Char('/')));
    QCOMPARE(hand_off_name(folder.filePath(QStringLiteral("x/../meters.txt"))), name);
    QCOMPARE(hand_off_name(folder.filePath(QStringLiteral("same/meters.txt"))), name);
    QVERIFY(hand_off_name(folder.filePath(QStringLiteral("x/meters.txt"))) != name);

    const QByteArray user = qgetenv("USER");
    qputenv("USER", user + "-other");
    const QString others = hand_off_name(settings);
    // Put back before the check, because a failing QVERIFY returns at once and would leave the
    // later slots with the changed user.
    qputenv("USER", user);
    QVERIFY(others != name);
}

void test_reader_hand_off::files_reach_the_listener()
{
    QTemporaryDir folder;
    const QString name = hand_off_name(folder.filePath(QStringLiteral("meters.txt")));
    const QString first = folder.filePath(QStringLiteral("5-Zarvik-S1.csv"));
    const QString second = folder.filePath(QStringLiteral("näme, with comma.csv"));
    QVERIFY(make_file(first));
    QVERIFY(make_file(second));
    const QStringList files{first, folder.filePath(QStringLiteral("gone.csv")), second};
    // The return value lists what was not handed over. Without a listener that is the whole list,
    // gone.csv included, so the sender does not sort out missing files itself.
    QCOMPARE(hand_files_over(name, files, 300), files); // nobody listens yet

    // A name left behind by a reader that ended without closing it is taken over.
    QVERIFY(make_file(name, "left behind"));
    hand_off_listener listener;
    // The name is a full path, so the plain file made above occupies the place of the socket.
    // Binding to a path that exists fails, so listen has to clear it first.
    QVERIFY(listener.listen(name));
    hand_off_listener second_reader;
    QVERIFY(!second_reader.listen(name)); // one reader per meters.txt
    // Clearing leftovers must stop at a live socket: the refused second listener may not take away
    // the first one's name.
    QVERIFY(QFile::exists(name));

    QSignalSpy received(&listener, &hand_off_listener::files_received);
    // Filled beforehand, so that an empty list afterwards shows the call has set it.
    QStringList left{QStringLiteral("not yet")};
    std::vector<hand_off_refusal> not_opened;
    // The listener works from this thread's event loop, which QTRY_COMPARE keeps turning while the
    // sender waits on its own thread. That thread writes left and not_opened, so they are read
    // only after join.
    std::thread handing([&] { left = hand_files_over(name, files, 3000, &not_opened); });
    QTRY_COMPARE(received.size(), 1);
    handing.join();
    QVERIFY(left.isEmpty());
    // What is no file is left out there, and the sender is told.
    QCOMPARE(received.at(0).at(0).toStringList(), (QStringList{first, second}));
    QCOMPARE(not_opened, (std::vector<hand_off_refusal>{{files[1], hand_off_refusal::reason::missing}}));
}

void test_reader_hand_off::misbehaving_peers_are_dropped()
{
    QTemporaryDir folder;
    const QString name = hand_off_name(folder.filePath(QStringLiteral("meters.txt")));
    const QString log = folder.filePath(QStringLiteral("5-Zarvik-S1.csv"));
    QVERIFY(make_file(log));
    hand_off_listener listener;
    // Well below the 3000 allowed for each drop further down, so a slow machine does not fail the
    // test.
    listener.set_message_timeout(300);
    QVERIFY(listener.listen(name));
    QSignalSpy received(&listener, &hand_off_listener::files_received);

    // Gives null when no connection comes about within 1000 ms. The caller must keep the socket:
    // destroying it closes the connection from this side, and the listener would have nothing left
    // to drop.
    const auto peer = [&name](const QByteArray& bytes) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(name);
        if (!socket->waitForConnected(1000))
            return std::unique_ptr<QLocalSocket>();
        socket->write(bytes);
        socket->flush();
        return socket;
    };
    // The state changes once this end has handled the close, which takes a running event loop; the
    // waits for a drop therefore go through QTRY_VERIFY_WITH_TIMEOUT.
    const auto dropped = [](QLocalSocket& socket) {
        return socket.state() == QLocalSocket::UnconnectedState;
    };

    // Garbage, a message too long, a message refused whole for one bad path.
    auto garbage = peer("\x00\xFF garbage\n\n");
    auto flood = peer(header + QByteArray(2 * hand_off_most_bytes, 'A'));
    // The first path is encoded and names a real log, the second has plain slashes. The log must
    // not slip through on its own, which the count of signals below confirms.
    auto half_bad = peer(header + QUrl::toPercentEncoding(log) + "\n/etc/passwd\n\n");
    // One that says nothing, and one that stops halfway: dropped after the timeout.
    auto silent = peer({});
    // A sound beginning, so the reading is incomplete and not refused, and the timeout has to end
    // it.
    auto halfway = peer(header + "%2Ftmp");
    for (auto* socket : {garbage.get(), flood.get(), half_bad.get(), silent.get(), halfway.get()}) {
        QVERIFY(socket);
        QTRY_VERIFY_WITH_TIMEOUT(dropped(*socket), 3000);
        QVERIFY(socket->readAll().isEmpty()); // never answered
    }

    // No more than a few at once: the one beyond them is dropped at once.
    listener.set_message_timeout(2000);
    std::vector<std::unique_ptr<QLocalSocket>> crowd;
    // Each sends the header alone, which is incomplete, and so holds its place until the timeout.
    for (int i = 0; i < hand_off_listener::most_connections; ++i)
        crowd.push_back(peer(header));
    auto one_too_many = peer(header);
    QVERIFY(one_too_many);
    // The wait of 1000 is shorter than the timeout of 2000, so a drop within it comes from the
    // limit on connections and not from silence.
    QTRY_VERIFY_WITH_TIMEOUT(dropped(*one_too_many), 1000);
    // The newcomer is turned away; none of those already connected makes room for it.
    for (auto& socket : crowd)
        QVERIFY(!dropped(*socket));
    // Waiting for the timeouts also frees the places, so the sender below is not turned away as
    // one too many.
    for (auto& socket : crowd)
        QTRY_VERIFY_WITH_TIMEOUT(dropped(*socket), 5000);
    // Covers all the peers so far, so the signal awaited below can come only from the proper
    // sender.
    QCOMPARE(received.size(), 0);

    // The listener still takes files afterwards.
    QStringList left{QStringLiteral("not yet")};
    std::thread handing([&] { left = hand_files_over(name, {log}); });
    QTRY_COMPARE(received.size(), 1);
    handing.join();
    QVERIFY(left.isEmpty());
    QCOMPARE(received.at(0).at(0).toStringList(), QStringList{log});
}

// Runs the slots under a QCoreApplication: no display is needed, yet sockets and timers have an
// event loop. The moc output is included after it because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(test_reader_hand_off)
#include "test_reader_hand_off.moc"
