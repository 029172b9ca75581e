// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logger/folder_lock.h"
#include "logger/message_publisher.h"
#include "logger/queue_record.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class deferred_sync;

// The readings the broker has not acknowledged yet, on disk, so that neither
// a broker outage nor a restart of the logger (SIGTERM or SIGKILL) loses one.
//
// The folder holds numbered segment files that are only ever appended to,
// whole records per write (cut back on a failed write). A reading goes in
// when it is made; its acknowledgement is appended later, to the newest
// segment. Opening reads every segment: the readings without an
// acknowledgement are the backlog. The oldest segment is deleted once all its
// readings are acknowledged; when the folder would grow beyond its bound,
// the oldest segment goes with what it still holds, and those readings are
// counted as dropped. Only an index is kept in memory; a reading's bytes are
// read back from its segment when it is sent.
//
// Damage (a flipped byte, a record cut by a power cut) costs only the
// damaged bytes: reading goes on at the next record that decodes, the
// readings lost are counted as dropped, and a segment that held damage is
// never cut; once drained it is kept as segment-N.zq.damaged (the newest
// three, outside the size bound). Other files in the folder are left alone.
//
// Every write is on the disk within a second (with a deferred_sync), or
// when the write returns.
//
// Thread-safe: a reading is stored by the thread that made it, before its
// CSV line is written, so that no moment exists where a reading is in the
// CSV file but not in the queue; the MQTT client's thread takes it out.
class mqtt_queue {
public:
    // later: syncs the writes once a second; nothing: each write is synced.
    mqtt_queue(QString folder, qint64 max_bytes, deferred_sync* later = nullptr);
    ~mqtt_queue();
    mqtt_queue(const mqtt_queue&) = delete;
    mqtt_queue& operator=(const mqtt_queue&) = delete;

    // Makes the folder, takes its lock (one logger per queue) and reads what
    // an earlier run left. False, and why in `error`, when it cannot be used.
    bool open(QString& error);

    struct push_result {
        std::optional<quint64> id; // nothing: not stored (error() says why)
        quint64 dropped = 0;       // old readings dropped to make room
    };
    push_result push(const QString& values_topic, const QString& backlog_topic, const QByteArray& payload);
    // Several readings, in this order, with as few writes as the segments
    // allow (one, unless one fills up): the replies of a batch of meters.
    // A result for each; after a failed write the rest are not stored.
    std::vector<push_result> push_all(const std::vector<reading_message>& readings);

    // The broker took these readings: they leave the queue (an unknown id is
    // ignored). Their acknowledgements go to disk in one write.
    void acknowledge(const std::vector<quint64>& ids);

    // The oldest waiting reading with an id above `after`, read from disk.
    std::optional<queue_record> next_after(quint64 after);

    qsizetype waiting() const;
    qint64 bytes_on_disk() const;
    // Readings dropped since the queue was opened: given up for the bound,
    // lost to damage, or never stored (count_lost).
    quint64 dropped() const;
    // Readings that could not be stored and did not reach the broker.
    void count_lost(quint64 readings);
    // Whether the reading still waits for the broker.
    bool is_waiting(quint64 id) const;
    // What open() found that the journal should tell (damage, foreign
    // files), each once; taken by the caller.
    QStringList take_notes();
    // The last write or read failure, empty while all goes well.
    QString error() const;
    QString folder() const { return folder_; }

    // The smallest bound that leaves room for a few segments of readings.
    static constexpr qint64 smallest_max_bytes = 64 * 1024;
    static constexpr qint64 default_max_bytes = 64 * 1024 * 1024;
    // Drained segments that held damage, kept for a look.
    static constexpr int damaged_segments_kept = 3;

private:
    struct place {
        quint64 segment = 0;
        qint64 offset = 0;
    };
    struct segment {
        qint64 bytes = 0;
        qsizetype readings_waiting = 0;
        bool damaged = false;
    };
    // A damaged stretch found by open(), and the readings on either side.
    struct damage {
        quint64 segment = 0;
        qint64 bytes = 0;
        std::optional<quint64> reading_before; // in the same segment
        std::optional<quint64> reading_after;
        quint64 reading_marks = 0; // record starts of readings inside it
    };
    struct segment_ids {
        std::optional<quint64> first_reading;
        std::optional<quint64> last_reading;
    };

    QString segment_path(quint64 number) const;
    qint64 total_bytes() const;
    bool read_segment(quint64 number, QString& error);
    // The readings the damage found by open() cost, once all is read.
    quint64 readings_lost_to(const std::vector<damage>& found) const;
    // Removes a drained segment, or keeps it as .damaged.
    void retire_segment(quint64 number, bool damaged);
    // After a write: on the disk now, or at the next deferred sync.
    void after_write();
    // Where the record went in its segment; nothing when it could not be written.
    std::optional<qint64> append(const QByteArray& encoded_record);
    // Starts the next segment when `bytes` more would not fit in the current one.
    bool make_room_in_segment(qint64 bytes);
    // Whole records into the current segment, as they are.
    std::optional<qint64> write_records(const QByteArray& records);
    bool start_segment(quint64 number);
    quint64 drop_oldest_segment();
    void delete_acknowledged_segments();

    mutable std::mutex lock_;
    const QString folder_;
    qint64 max_bytes_;
    qint64 segment_max_bytes_;
    deferred_sync* later_;
    folder_lock folder_lock_;
    QStringList notes_;
    // While open() reads: what each segment holds, and what was acknowledged.
    std::map<quint64, segment_ids> read_ids_;
    std::set<quint64> read_acknowledged_;
    std::vector<damage> read_damage_;
    std::map<quint64, place> index_;      // waiting readings by id, oldest first
    std::map<quint64, segment> segments_; // by number, oldest first
    QFile current_;                       // the newest segment, open for appending
    quint64 current_number_ = 0;
    quint64 next_id_ = 1;
    quint64 dropped_ = 0;
    QString error_;
};

