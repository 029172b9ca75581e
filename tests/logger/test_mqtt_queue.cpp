// SPDX-License-Identifier: GPL-3.0-or-later
// The MQTT queue on disk: records, reopening after a stop or a crash, the
// size bound, and one logger per queue folder.
#include "base/file_writes.h"
#include "fakes/file_size_limit.h"
#include "logger/mqtt_queue.h"
#include "logger/queue_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <map>
#include <set>
#include <vector>

namespace {

// The number makes each payload unique, so a test can tell which readings came back and in what
// order. The padding brings it to 1215 bytes plus the digits of n: 1216 for 0, 1217 for 75's two
// digits or for -1.
QByteArray reading_payload(int n)
{
    // About the size of a real reading.
    return QByteArray("{\"n\":") + QByteArray::number(n) + QByteArray(",\"pad\":\"") + QByteArray(1200, 'x') + "\"}";
}

// Walks the waiting readings in rising id order without acknowledging them, so the queue is
// unchanged and a second drain gives the same list.
std::vector<QByteArray> drain(mqtt_queue& queue)
{
    std::vector<QByteArray> payloads;
    // Ids start at 1, so 0 lies before the oldest reading.
    quint64 after = 0;
    while (const auto r = queue.next_after(after)) {
        payloads.push_back(r->payload);
        after = r->id;
    }
    return payloads;
}

// The pattern has to match the whole name, so segments set aside with .damaged at the end are left
// out. Numbers in the names are padded with zeros, so sorting by name puts the oldest first and
// last() is the newest segment.
QStringList segment_files(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("segment-*.zq")}, QDir::Files, QDir::Name);
}

QStringList damaged_files(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("segment-*.zq.damaged")}, QDir::Files, QDir::Name);
}

// A queue folder with one segment of `count` readings (payloads 0 to count-1),
// as a logger stopped while the broker was away leaves it.
std::vector<quint64> fill_one_segment(const QString& folder, int count)
{
    // With a bound of 64 MiB a segment takes 4 MiB, so even 150 readings of about 1.2 KB stay in
    // one file. The queue is destroyed on return, which frees the folder for the test to damage
    // and open again.
    mqtt_queue queue(folder, 64 << 20);
    QString error;
    // QVERIFY returns without a value, so it cannot be used in a function that returns the ids;
    // qFatal ends the run instead.
    if (!queue.open(error))
        qFatal("%s", qPrintable(error));
    std::vector<quint64> ids;
    for (int n = 0; n < count; ++n)
        ids.push_back(*queue.push(QStringLiteral("v"), QStringLiteral("b"), reading_payload(n)).id);
    return ids;
}

// The topics must be the "v" and "b" that fill_one_segment pushes, or every offset worked out from
// this is wrong. The id does not matter: it sits in the header of fixed size, so 1 stands for any.
qsizetype record_size(int n)
{
    return encode_queue_record({queue_record_kind::reading, 1, "v", "b", reading_payload(n)}).size();
}

// The offset of reading n's record in a segment of readings 0, 1, ...
qint64 record_offset(int n)
{
    // Added up record by record because the size grows with the digits of n: the record of reading
    // 10 is one byte longer than that of reading 9.
    qint64 offset = 0;
    for (int k = 0; k < n; ++k)
        offset += record_size(k);
    return offset;
}

// The writes to segment files, as the file-write seam sees them.
class append_recorder final : public file_write_trace {
public:
    // Only appends are kept, each with its path, so that a test can count the writes for each
    // segment and decode what each one held.
    void appended(const QString& path, const QByteArray& bytes) override { appends.push_back({path, bytes}); }
    void cut(const QString&, qint64) override {}
    void data_synced(const QString&) override {}
    void folder_synced(const QString&) override {}
    void file_system_synced(const QString&) override {}
    void replaced(const QString&, const QByteArray&) override {}
    void removed(const QString&) override {}
    void renamed(const QString&, const QString&) override {}
    std::vector<std::pair<QString, QByteArray>> appends;
};

// Keyed by file name and not by path, so the contents of two different queue folders can be
// compared directly.
std::map<QString, QByteArray> segment_bytes(const QString& folder)
{
    std::map<QString, QByteArray> all;
    for (const QString& name : segment_files(folder)) {
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            all[name] = f.readAll();
    }
    return all;
}

// Each reading gets topics of its own, so a batch that mixed up topics between readings would
// leave other bytes on disk than single pushes do.
std::vector<reading_message> readings(int from, int count)
{
    std::vector<reading_message> all;
    for (int n = from; n < from + count; ++n)
        all.push_back({QStringLiteral("z/m%1/values").arg(n), QStringLiteral("z/m%1/backlog").arg(n), reading_payload(n)});
    return all;
}

} // namespace

// Qt Test runs a slot ending in _data first and then the slot of the same name once for each row.
// Tests that touch the disk make their own temporary folder, so none depends on what another left
// behind.
class test_mqtt_queue : public QObject {
    Q_OBJECT
private slots:
    void record_round_trip();
    void records_keep_the_checksum_of_queues_already_on_disk();
    void damaged_records_data();
    void damaged_records();
    void waiting_readings_outlive_the_queue();
    void a_write_cut_short_costs_only_that_reading_data();
    void a_write_cut_short_costs_only_that_reading();
    void full_queue_drops_the_oldest();
    void readings_of_one_moment_go_in_together_data();
    void readings_of_one_moment_go_in_together();
    void a_failed_write_of_a_batch_stores_none_of_it();
    void acknowledged_segments_are_deleted();
    void one_logger_per_folder();
    void damage_costs_only_the_damaged_bytes_data();
    void damage_costs_only_the_damaged_bytes();
    void a_damaged_acknowledgement_sends_its_reading_again();
    void foreign_files_are_left_alone_and_named();
    void only_the_newest_damaged_segments_are_kept();
};

void test_mqtt_queue::record_round_trip()
{
    queue_record r;
    r.kind = queue_record_kind::reading;
    // All eight bytes differ, so an id that lost or repeated one of them would not compare equal.
    r.id = 0x0102030405060708ULL;
    // The ü takes two bytes in UTF-8, so a length counted in characters would cut the topic short.
    r.values_topic = QStringLiteral("z/meters/Küche/values");
    r.backlog_topic = QStringLiteral("z/meters/Küche/backlog");
    // The length is given because the payload has a zero byte inside: 7 bytes of JSON, the zero
    // and 4 more make 12. Without it the array would end at the zero and the test would not show
    // that payloads may hold any byte.
    r.payload = QByteArray("{\"a\":1}\0tail", 12);
    queue_record ack;
    ack.kind = queue_record_kind::acknowledged;
    ack.id = 7;
    const QByteArray bytes = encode_queue_record(r) + encode_queue_record(ack);

    const queue_record_decoded first = decode_queue_record(bytes, 0);
    QCOMPARE(first.result, queue_record_decoded::outcome::record);
    QCOMPARE(first.record.id, r.id);
    QCOMPARE(first.record.values_topic, r.values_topic);
    QCOMPARE(first.record.backlog_topic, r.backlog_topic);
    QCOMPARE(first.record.payload, r.payload);
    // The size of a decoded record is the step to the next one. Decoding right behind the last
    // record gives end and not damaged, which is how a reader tells a whole file from a cut one.
    const queue_record_decoded second = decode_queue_record(bytes, first.size);
    QCOMPARE(second.result, queue_record_decoded::outcome::record);
    QCOMPARE(second.record.kind, queue_record_kind::acknowledged);
    QCOMPARE(second.record.id, quint64(7));
    QCOMPARE(decode_queue_record(bytes, first.size + second.size).result, queue_record_decoded::outcome::end);
}

// Queue folders outlive an update of the logger: a record's checksum is the
// CRC-16 of ISO 3309 over its first 14 bytes and its body, as it always was.
void test_mqtt_queue::records_keep_the_checksum_of_queues_already_on_disk()
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    quint32 seed = 7;
    for (int n = 0; n < 200; ++n) {
        queue_record r;
        r.kind = queue_record_kind::reading;
        // Unsigned multiplication wraps, which spreads the ids over all 64 bits; n = 0 gives id 0.
        r.id = static_cast<quint64>(n) * 0x9E3779B97F4A7C15ULL;
        r.values_topic = QStringLiteral("z/m%1/values").arg(n);
        r.backlog_topic = QStringLiteral("z/m%1/backlog").arg(n);
        // Payload lengths run from 0 to 1393 bytes in steps of 7, so odd and even lengths and an
        // empty payload are all covered.
        for (int k = 0; k < n * 7; ++k) {
            seed = seed * 1103515245u + 12345u;
            // The top byte is taken because the low bits of such a generator repeat after a few
            // steps.
            r.payload.append(static_cast<char>(seed >> 24));
        }
        const QByteArray bytes = encode_queue_record(r);
        // Bytes 14 and 15 hold the checksum itself, little endian, and are left out of what it
        // covers. The expected value comes from Qt's own qChecksum, so a change of the encoder's
        // arithmetic that would make stored queues unreadable fails here.
        const QByteArray covered = bytes.left(14) + bytes.mid(queue_record_header_bytes);
        QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 14), qChecksum(covered, Qt::ChecksumIso3309));
        QCOMPARE(decode_queue_record(bytes, 0).record.payload, r.payload);
    }
}

void test_mqtt_queue::damaged_records_data()
{
    queue_record r;
    r.id = 3;
    r.values_topic = QStringLiteral("v");
    r.backlog_topic = QStringLiteral("b");
    r.payload = "payload";
    const QByteArray good = encode_queue_record(r);
    QTest::addColumn<QByteArray>("bytes");
    // Ten bytes are less than the 16 of a header, so not even the length of the body can be relied
    // on.
    QTest::newRow("cut in the header") << good.left(10);
    QTest::newRow("cut in the body") << good.left(good.size() - 1);
    QByteArray flipped = good;
    flipped[good.size() - 2] = 'X';
    QTest::newRow("a byte changed") << flipped;
    QByteArray mark = good;
    mark[0] = 'Z';
    QTest::newRow("not our mark") << mark;
    QByteArray kind = good;
    kind[1] = 'Q';
    QTest::newRow("unknown kind") << kind;
    QByteArray huge = good;
    // Byte 13 is the highest byte of the length: 0x7f there makes it at least 2,130,706,432, far
    // beyond the bytes at hand. The record has to be refused, not waited for or read past the end.
    huge[13] = char(0x7f); // a length of about 2 GB
    QTest::newRow("length beyond any reading") << huge;
    // Longer than a header, so the zeros are not simply too short. Some file systems leave such a
    // stretch after a power failure.
    QTest::newRow("zeros only") << QByteArray(64, '\0');
}

void test_mqtt_queue::damaged_records()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(decode_queue_record(bytes, 0).result, queue_record_decoded::outcome::damaged);
}

void test_mqtt_queue::waiting_readings_outlive_the_queue()
{
    QTemporaryDir dir;
    std::vector<quint64> ids;
    {
        mqtt_queue queue(dir.path(), 1 << 20);
        QString error;
        QVERIFY2(queue.open(error), qPrintable(error));
        for (int n = 0; n < 5; ++n)
            ids.push_back(*queue.push(QStringLiteral("z/m/values"), QStringLiteral("z/m/backlog"), reading_payload(n)).id);
        queue.acknowledge({ids[1]});
        // The same id twice in one call must count once: five readings less two acknowledged leave
        // three.
        queue.acknowledge({ids[3], ids[3]}); // twice: no harm
        QCOMPARE(queue.waiting(), qsizetype(3));
    } // as after SIGTERM, or SIGKILL: every write went out whole
    // The first queue had to be destroyed before this one, as a folder admits only one open queue
    // at a time.
    mqtt_queue again(dir.path(), 1 << 20);
    QString error;
    QVERIFY2(again.open(error), qPrintable(error));
    QCOMPARE(again.waiting(), qsizetype(3));
    const auto first = again.next_after(0);
    QVERIFY(first);
    QCOMPARE(first->values_topic, QStringLiteral("z/m/values"));
    QCOMPARE(first->backlog_topic, QStringLiteral("z/m/backlog"));
    // Readings 1 and 3 stay away, so the acknowledgements were read back from disk along with the
    // readings.
    QCOMPARE(drain(again), (std::vector{reading_payload(0), reading_payload(2), reading_payload(4)}));
    // Ids go on rising, so the old readings stay the oldest.
    const auto next = again.push(QStringLiteral("v"), QStringLiteral("b"), reading_payload(5)).id;
    QVERIFY(next && *next > ids.back());
    QCOMPARE(drain(again).back(), reading_payload(5));
}

void test_mqtt_queue::a_write_cut_short_costs_only_that_reading_data()
{
    // Above zero, the number of bytes of the last record that are left; below zero, the number of
    // foreign bytes added behind it. So 5 ends inside the 16-byte header, 600 inside the body, and
    // -40 adds 40 bytes to three whole records.
    QTest::addColumn<int>("cut");
    QTest::newRow("in the last record's header") << 5;
    QTest::newRow("in the last record's body") << 600;
    QTest::newRow("garbage after the records") << -40;
}

void test_mqtt_queue::a_write_cut_short_costs_only_that_reading()
{
    QFETCH(int, cut);
    QTemporaryDir dir;
    {
        mqtt_queue queue(dir.path(), 1 << 20);
        QString error;
        QVERIFY(queue.open(error));
        for (int n = 0; n < 3; ++n)
            QVERIFY(queue.push(QStringLiteral("v"), QStringLiteral("b"), reading_payload(n)).id);
    }
    const QStringList files = segment_files(dir.path());
    QCOMPARE(files.size(), 1);
    QFile file(QDir(dir.path()).filePath(files.first()));
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 whole = file.size();
    // Encoding the third reading again gives its size, since a new queue hands out the ids 1, 2
    // and 3. The size of the file less this is where the third record begins.
    const qint64 last_record = encode_queue_record({queue_record_kind::reading, 3, "v", "b", reading_payload(2)}).size();
    if (cut > 0) {
        QVERIFY(file.resize(whole - last_record + cut)); // the power failed during the third write
    } else {
        QVERIFY(file.seek(whole));
        QVERIFY(file.write(QByteArray(-cut, '\x5a')) == -cut);
    }
    file.close();

    // Garbage behind the last record costs no reading, so all three are expected then; a cut costs
    // the third.
    const std::vector<QByteArray> expected = cut > 0 ? std::vector{reading_payload(0), reading_payload(1)}
                                                     : std::vector{reading_payload(0), reading_payload(1), reading_payload(2)};
    QString error;
    {
        mqtt_queue again(dir.path(), 1 << 20);
        QVERIFY2(again.open(error), qPrintable(error));
        QCOMPARE(drain(again), expected);
        // What comes later is read after the next restart too.
        QVERIFY(again.push(QStringLiteral("v"), QStringLiteral("b"), reading_payload(9)).id);
    }
    mqtt_queue third(dir.path(), 1 << 20);
    QVERIFY(third.open(error));
    // The reading pushed after the damage must be found too: 2 + 1 after a cut, 3 + 1 after
    // garbage. A new record written where the reader cannot get past the broken tail would be
    // missing here.
    QCOMPARE(third.waiting(), qsizetype(expected.size() + 1));
    QCOMPARE(drain(third).back(), reading_payload(9));
}

void test_mqtt_queue::full_queue_drops_the_oldest()
{
    QTemporaryDir dir;
    const qint64 max = mqtt_queue::smallest_max_bytes;
    mqtt_queue queue(dir.path(), max);
    QString error;
    QVERIFY(queue.open(error));
    quint64 dropped = 0;
    const int pushed = 200; // about 250 KB of readings into 64 KB
    for (int n = 0; n < pushed; ++n) {
        const auto result = queue.push(QStringLiteral("v"), QStringLiteral("b"), reading_payload(n));
        QVERIFY(result.id);
        dropped += result.dropped;
        // Checked after each push, as the bound must hold at every moment and not only once the
        // queue has settled.
        QVERIFY2(queue.bytes_on_disk() <= max, qPrintable(QString::number(queue.bytes_on_disk())));
    }
    QVERIFY(dropped > 0);
    QCOMPARE(queue.dropped(), dropped);
    // Every reading is either still waiting or counted as dropped, so none disappears unnoticed.
    QCOMPARE(quint64(queue.waiting()) + dropped, quint64(pushed));
    // What is left are the newest, oldest first, without a gap.
    const std::vector<QByteArray> left = drain(queue);
    QCOMPARE(left.size(), std::size_t(queue.waiting()));
    // Payload numbers start at 0, so the count of dropped readings is also the number of the
    // oldest one left. With 160 dropped, left[0] would be reading 160 and the last one 199.
    for (std::size_t k = 0; k < left.size(); ++k)
        QCOMPARE(left[k], reading_payload(static_cast<int>(dropped + k)));
    qint64 on_disk = 0;
    for (const QString& name : segment_files(dir.path()))
        on_disk += QFileInfo(QDir(dir.path()).filePath(name)).size();
    // The queue keeps its own count of bytes; it must agree with the real file sizes, or the bound
    // would be held against a wrong number.
    QCOMPARE(on_disk, queue.bytes_on_disk());
}

void test_mqtt_queue::acknowledged_segments_are_deleted()
{
    QTemporaryDir dir;
    QString error;
    {
        mqtt_queue queue(dir.path(), mqtt_queue::smallest_max_bytes);
        QVERIFY(queue.open(error));
        std::vector<quint64> ids;
        // About 37 KB in segments of 8 KiB: some six readings to a segment, and still below the 64
        // KB at which readings would be dropped.
        for (int n = 0; n < 30; ++n) // several segments' worth
            ids.push_back(*queue.push(QStringLiteral("v"), QStringLiteral("b"), reading_payload(n)).id);
        QVERIFY(segment_files(dir.path()).size() >= 3);
        // The newest first: the old segments wait for their own readings.
        for (auto it = ids.rbegin(); it != ids.rend() - 1; ++it)
            queue.acknowledge({*it});
        // Only the first reading still waits, yet segments behind its own stay on disk although
        // all their readings are acknowledged. Once it is acknowledged too, they all go at one
        // stroke, save at most one.
        QVERIFY(segment_files(dir.path()).size() >= 3);
        queue.acknowledge({ids.front()});
        QCOMPARE(queue.waiting(), qsizetype(0));
        QVERIFY2(segment_files(dir.path()).size() <= 1, qPrintable(segment_files(dir.path()).join(u' ')));
    }
    // And nothing comes back after a restart.
    mqtt_queue again(dir.path(), mqtt_queue::smallest_max_bytes);
    QVERIFY(again.open(error));
    QCOMPARE(again.waiting(), qsizetype(0));
}

void test_mqtt_queue::one_logger_per_folder()
{
    QTemporaryDir dir;
    // None of these folders exists yet; open has to create the whole path.
    const QString folder = dir.filePath(QStringLiteral("made/on/open"));
    mqtt_queue first(folder, 1 << 20);
    QString error;
    QVERIFY2(first.open(error), qPrintable(error));
    // Both queues live in the same process, so the lock must also hold between two objects of one
    // process, and the PID in the message is the test's own.
    mqtt_queue second(folder, 1 << 20);
    QVERIFY(!second.open(error));
    QVERIFY2(error.contains(QLatin1String("in use")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("(PID %1)").arg(QCoreApplication::applicationPid())), qPrintable(error));
}

void test_mqtt_queue::damage_costs_only_the_damaged_bytes_data()
{
    // Where the damage is, how many bytes, and which readings it costs.
    QTest::addColumn<qint64>("at");
    // Values in a row must have exactly the type of their column, hence the qint64(1) in the rows
    // below.
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QList<int>>("lost");
    QTest::addColumn<bool>("cut_there");
    QTest::newRow("a byte flipped in the middle") << record_offset(75) + 300 << qint64(1) << QList<int>{75} << false;
    // The first byte of the file belongs to the first header, so the reader has to find the second
    // record without the first one's length.
    QTest::newRow("the first byte flipped") << qint64(0) << qint64(1) << QList<int>{0} << false;
    // Starts 10 bytes into record 40 and ends 30 bytes into record 42, past its 16-byte header:
    // the rest of 40, all of 41 and the start of 42 become zeros. Record 43 is the first whole one
    // again.
    QTest::newRow("a stretch over three records zeroed")
        << record_offset(40) + 10 << record_offset(42) - record_offset(40) + 20 << QList<int>{40, 41, 42} << false;
    QTest::newRow("the last record cut by a crash") << record_offset(149) + 700 << qint64(0) << QList<int>{149} << true;
}

void test_mqtt_queue::damage_costs_only_the_damaged_bytes()
{
    QFETCH(qint64, at);
    QFETCH(qint64, length);
    QFETCH(QList<int>, lost);
    QFETCH(bool, cut_there);
    QTemporaryDir dir;
    const int count = 150;
    const std::vector<quint64> ids = fill_one_segment(dir.path(), count);
    const QString segment = QDir(dir.path()).filePath(segment_files(dir.path()).first());
    {
        QFile file(segment);
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (cut_there) {
            QVERIFY(file.resize(at));
        } else {
            QVERIFY(file.seek(at));
            QByteArray bytes = file.read(length);
            // Flipping a bit changes the byte whatever it was, while setting it to a fixed value
            // might not.
            for (char& c : bytes)
                c = length == 1 ? static_cast<char>(c ^ 0x10) : '\0';
            QVERIFY(file.seek(at));
            QCOMPARE(file.write(bytes), length);
        }
    }
    const qint64 damaged_size = QFileInfo(segment).size();

    std::vector<QByteArray> expected;
    for (int n = 0; n < count; ++n) {
        if (!lost.contains(n))
            expected.push_back(reading_payload(n));
    }
    QString error;
    {
        mqtt_queue queue(dir.path(), 64 << 20);
        QVERIFY2(queue.open(error), qPrintable(error));
        const QStringList notes = queue.take_notes();
        QVERIFY2(notes.filter(QStringLiteral("bytes of %1 damaged, skipped").arg(QFileInfo(segment).fileName())).size() == 1,
                 qPrintable(notes.join(u'\n')));
        // Readings are counted, not damaged places: the zeroed stretch is one place but costs
        // three, one of which has no byte left in the file.
        QCOMPARE(queue.dropped(), quint64(lost.size()));
        QCOMPARE(drain(queue), expected);
        // The evidence stays: the segment is never cut.
        QCOMPARE(QFileInfo(segment).size(), damaged_size);

        // Drained, it is kept aside as .damaged and counts no more.
        std::vector<quint64> waiting;
        quint64 after = 0;
        while (const auto r = queue.next_after(after)) {
            waiting.push_back(r->id);
            after = r->id;
        }
        // The ids are collected first and acknowledged in one call, so the queue does not change
        // while it is being walked.
        queue.acknowledge(waiting);
        QVERIFY(!QFileInfo::exists(segment));
        QCOMPARE(damaged_files(dir.path()), QStringList{QFileInfo(segment).fileName() + QStringLiteral(".damaged")});
        QCOMPARE(QFileInfo(segment + QStringLiteral(".damaged")).size(), damaged_size);
    }
    // Nothing comes back, and the damage is not counted twice.
    mqtt_queue again(dir.path(), 64 << 20);
    QVERIFY2(again.open(error), qPrintable(error));
    QCOMPARE(again.waiting(), qsizetype(0));
    QCOMPARE(again.dropped(), quint64(0));
    // The .damaged file is still in the folder, but it is neither read again nor named as a
    // foreign file.
    QCOMPARE(again.take_notes(), QStringList());
}

void test_mqtt_queue::a_damaged_acknowledgement_sends_its_reading_again()
{
    QTemporaryDir dir;
    QString error;
    std::vector<quint64> ids;
    {
        mqtt_queue queue(dir.path(), 64 << 20);
        QVERIFY(queue.open(error));
        for (int n = 0; n < 4; ++n)
            ids.push_back(*queue.push(QStringLiteral("v"), QStringLiteral("b"), reading_payload(n)).id);
        queue.acknowledge({ids[0]});
        queue.acknowledge({ids[1]});
        queue.acknowledge({ids[2]});
    }
    // The second acknowledgement, 16 bytes after the fourth reading, gets a flipped byte.
    const QString segment = QDir(dir.path()).filePath(segment_files(dir.path()).first());
    QFile file(segment);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The acknowledgements follow the four readings and are bare headers of 16 bytes: the first
    // begins at record_offset(4), the second 16 bytes later. Byte 5 of it is among the 14 that the
    // checksum covers.
    const qint64 second_ack = record_offset(4) + queue_record_header_bytes;
    QVERIFY(file.seek(second_ack + 5));
    QVERIFY(file.putChar('\x77'));
    file.close();
    mqtt_queue again(dir.path(), 64 << 20);
    QVERIFY2(again.open(error), qPrintable(error));
    QCOMPARE(again.take_notes().size(), 1);
    // Sent again: a duplicate, never a loss, and no reading counted as dropped.
    QCOMPARE(drain(again), (std::vector{reading_payload(1), reading_payload(3)}));
    QCOMPARE(again.dropped(), quint64(0));
}

void test_mqtt_queue::foreign_files_are_left_alone_and_named()
{
    QTemporaryDir dir;
    fill_one_segment(dir.path(), 3);
    // The second name fits the segment pattern but has no number, and the third is a hidden file
    // on Unix, which a plain folder listing would pass over.
    const QStringList foreign{QStringLiteral("notes.txt"), QStringLiteral("segment-x.zq"), QStringLiteral(".segment-1.zq.swp")};
    for (const QString& name : foreign) {
        QFile f(QDir(dir.path()).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a queue file");
    }
    mqtt_queue queue(dir.path(), 64 << 20);
    QString error;
    QVERIFY2(queue.open(error), qPrintable(error));
    const QStringList notes = queue.take_notes();
    // One note for each foreign file and no more, so the queue does not name files of its own.
    QCOMPARE(notes.size(), foreign.size());
    for (const QString& name : foreign) {
        QCOMPARE(notes.filter(name).size(), 1);
        QVERIFY(QFileInfo::exists(QDir(dir.path()).filePath(name)));
    }
    QCOMPARE(drain(queue).size(), std::size_t(3));
    QCOMPARE(queue.take_notes(), QStringList()); // once
}

void test_mqtt_queue::only_the_newest_damaged_segments_are_kept()
{
    QTemporaryDir dir;
    QString error;
    // Each round leaves one damaged segment, so two more are made than may be kept. A round sets
    // aside the segment of the round before, and the queue opened after the loop sets aside the
    // last.
    for (int round = 0; round < mqtt_queue::damaged_segments_kept + 2; ++round) {
        {
            mqtt_queue queue(dir.path(), 64 << 20);
            QVERIFY2(queue.open(error), qPrintable(error));
            std::vector<quint64> waiting;
            quint64 after = 0;
            while (const auto r = queue.next_after(after)) {
                waiting.push_back(r->id);
                after = r->id;
            }
            queue.acknowledge(waiting); // the damaged segment of the last round goes aside
            // Two readings, since only the second gets damaged below. The whole one still waits at
            // the next open, and acknowledging it is what moves the segment aside.
            QVERIFY(queue.push(QStringLiteral("v"), QStringLiteral("b"), reading_payload(round)).id);
            QVERIFY(queue.push(QStringLiteral("v"), QStringLiteral("b"), reading_payload(round)).id);
        }
        const QString segment = QDir(dir.path()).filePath(segment_files(dir.path()).last());
        QFile file(segment);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(file.size() - 3)); // in the last reading
        QVERIFY(file.putChar('\x01'));
    }
    mqtt_queue last(dir.path(), 64 << 20);
    QVERIFY(last.open(error));
    const std::vector<QByteArray> left = drain(last);
    QCOMPARE(left.size(), std::size_t(1));
    // Draining acknowledged nothing, so the one reading found above is still there to be fetched
    // by id.
    std::vector<quint64> waiting{last.next_after(0)->id};
    last.acknowledge(waiting);
    const QStringList kept = damaged_files(dir.path());
    QCOMPARE(kept.size(), mqtt_queue::damaged_segments_kept);
    // The newest: the segments of the last rounds.
    const QStringList all_segments = kept + segment_files(dir.path());
    QVERIFY2(kept.last() < segment_files(dir.path()).last(), qPrintable(all_segments.join(u' ')));
    // With padded numbers text order is number order, so a segment numbered 0 or 1 among those
    // kept fails here.
    QVERIFY2(kept.first() > QStringLiteral("segment-000000000002"), qPrintable(kept.join(u' ')));
}

void test_mqtt_queue::readings_of_one_moment_go_in_together_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("max_bytes");
    QTest::newRow("one") << 1 << qint64(64 << 20);
    // Fifty readings are about 62 KB, well within one segment of 4 MiB.
    QTest::newRow("a batch") << 50 << qint64(64 << 20);
    // Segments of 8 KiB: the batch fills several, and the oldest go.
    QTest::newRow("a batch beyond a segment and the bound") << 80 << mqtt_queue::smallest_max_bytes;
}

// The same segments, byte for byte, as one push each would leave; one write
// for each segment the batch reaches, each of whole records.
void test_mqtt_queue::readings_of_one_moment_go_in_together()
{
    QFETCH(int, count);
    QFETCH(qint64, max_bytes);
    QTemporaryDir one_by_one_dir, together_dir;
    std::vector<mqtt_queue::push_result> one_by_one, together;
    std::vector<QByteArray> sent_one_by_one;
    QString error;
    {
        mqtt_queue queue(one_by_one_dir.path(), max_bytes);
        QVERIFY(queue.open(error));
        QVERIFY(queue.push(QStringLiteral("v"), QStringLiteral("b"), reading_payload(-1)).id); // not the first record
        for (const reading_message& r : readings(0, count))
            one_by_one.push_back(queue.push(r.values_topic, r.backlog_topic, r.payload));
        sent_one_by_one = drain(queue);
    }
    append_recorder record;
    {
        mqtt_queue queue(together_dir.path(), max_bytes);
        QVERIFY(queue.open(error));
        QVERIFY(queue.push(QStringLiteral("v"), QStringLiteral("b"), reading_payload(-1)).id);
        set_file_write_trace(&record);
        together = queue.push_all(readings(0, count));
        // Taken off before the next check: a failing QCOMPARE returns at once and would leave the
        // trace pointing at a recorder that no longer exists.
        set_file_write_trace(nullptr);
        // Read back from where the index says they went.
        QCOMPARE(drain(queue), sent_one_by_one);
    }
    QCOMPARE(together.size(), one_by_one.size());
    quint64 dropped_one_by_one = 0, dropped_together = 0;
    // Ids must match one for one, but the drops are compared only as sums, since a batch may count
    // them against another of its readings than single pushes do.
    for (std::size_t k = 0; k < together.size(); ++k) {
        QCOMPARE(together[k].id, one_by_one[k].id);
        dropped_one_by_one += one_by_one[k].dropped;
        dropped_together += together[k].dropped;
    }
    QCOMPARE(dropped_together, dropped_one_by_one);
    QCOMPARE(segment_bytes(together_dir.path()), segment_bytes(one_by_one_dir.path()));

    std::set<QString> written_to;
    for (const auto& [path, bytes] : record.appends) {
        QVERIFY2(written_to.insert(path).second, "two writes into one segment");
        qsizetype at = 0;
        // Every write has to split into whole records up to its last byte. A record spread over
        // two writes would decode as damaged at the end of the first.
        while (at < bytes.size()) {
            const queue_record_decoded d = decode_queue_record(bytes, at);
            QCOMPARE(d.result, queue_record_decoded::outcome::record);
            at += d.size;
        }
    }
    if (max_bytes > (8 << 20)) // segments of 4 MiB
        QCOMPARE(record.appends.size(), std::size_t(1));

    mqtt_queue again(together_dir.path(), max_bytes);
    QVERIFY(again.open(error));
    mqtt_queue again_one_by_one(one_by_one_dir.path(), max_bytes);
    QVERIFY(again_one_by_one.open(error));
    QCOMPARE(drain(again), drain(again_one_by_one));
}

void test_mqtt_queue::a_failed_write_of_a_batch_stores_none_of_it()
{
    if constexpr (!file_size_limit::available)
        QSKIP("this system cannot limit a file's size, which makes the disk full here");
    QTemporaryDir dir;
    QString error;
    std::vector<mqtt_queue::push_result> results;
    {
        mqtt_queue queue(dir.path(), 64 << 20);
        QVERIFY(queue.open(error));
        QVERIFY(queue.push(QStringLiteral("v"), QStringLiteral("b"), reading_payload(-1)).id);
        {
            // Room for a record and a half: the batch's write goes in part.
            const file_size_limit full(record_size(0) * 5 / 2);
            QVERIFY(full.active());
            results = queue.push_all(readings(0, 3));
        }
        // No reading of the batch gets an id, not even the first, whose record had room on disk: a
        // caller can take the batch as wholly stored or not at all.
        for (const mqtt_queue::push_result& r : results)
            QVERIFY(!r.id);
        QVERIFY(!queue.error().isEmpty());
        // With room again the next reading takes the id the batch did not use.
        const mqtt_queue::push_result next = queue.push(QStringLiteral("v"), QStringLiteral("b"), reading_payload(7));
        // The reading pushed first has id 1; the failed batch would have used 2 to 4. Handing out
        // 2 again is possible only because nothing of the batch is left in the file.
        QCOMPARE(next.id, std::optional<quint64>(2));
        QCOMPARE(queue.waiting(), qsizetype(2));
    }
    // Cut back to whole records: no damage, only the two stored.
    mqtt_queue again(dir.path(), 64 << 20);
    QVERIFY(again.open(error));
    QVERIFY(again.take_notes().isEmpty());
    QCOMPARE(drain(again), (std::vector<QByteArray>{reading_payload(-1), reading_payload(7)}));
}

QTEST_GUILESS_MAIN(test_mqtt_queue)
#include "test_mqtt_queue.moc"
