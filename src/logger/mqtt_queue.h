// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logger/queue_record.h"

#include <QFile>
#include <QLockFile>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The readings the broker has not acknowledged yet, on disk, so that neither
// a broker outage nor a restart of the logger (SIGTERM or SIGKILL) loses one.
//
// The folder holds numbered segment files that are only ever appended to,
// one whole record per write (cut back on a failed write). A reading goes in
// when it is made; its acknowledgement is appended later, to the newest
// segment. Opening reads every segment: the readings without an
// acknowledgement are the backlog. The oldest segment is deleted once all its
// readings are acknowledged; when the folder would grow beyond its bound,
// the oldest segment goes with what it still holds, and those readings are
// counted as dropped. Only an index is kept in memory; a reading's bytes are
// read back from its segment when it is sent.
//
// Thread-safe: a reading is stored by the thread that made it, before its
// CSV line is written, so that no moment exists where a reading is in the
// CSV file but not in the queue; the MQTT client's thread takes it out.
class mqtt_queue {
public:
    mqtt_queue(QString folder, qint64 max_bytes);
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

    // The broker took these readings: they leave the queue (an unknown id is
    // ignored). Their acknowledgements go to disk in one write.
    void acknowledge(const std::vector<quint64>& ids);

    // The oldest waiting reading with an id above `after`, read from disk.
    std::optional<queue_record> next_after(quint64 after);

    qsizetype waiting() const;
    qint64 bytes_on_disk() const;
    // Readings dropped since the queue was opened.
    quint64 dropped() const;
    // The last write or read failure, empty while all goes well.
    QString error() const;
    QString folder() const { return folder_; }

    // The smallest bound that leaves room for a few segments of readings.
    static constexpr qint64 smallest_max_bytes = 64 * 1024;
    static constexpr qint64 default_max_bytes = 64 * 1024 * 1024;

private:
    struct place {
        quint64 segment = 0;
        qint64 offset = 0;
    };
    struct segment {
        qint64 bytes = 0;
        qsizetype readings_waiting = 0;
    };

    QString segment_path(quint64 number) const;
    qint64 total_bytes() const;
    bool read_segment(quint64 number, QString& error);
    // Where the record went in its segment; nothing when it could not be written.
    std::optional<qint64> append(const QByteArray& encoded_record);
    bool start_segment(quint64 number);
    quint64 drop_oldest_segment();
    void delete_acknowledged_segments();

    mutable std::mutex lock_;
    const QString folder_;
    qint64 max_bytes_;
    qint64 segment_max_bytes_;
    std::unique_ptr<QLockFile> folder_lock_;
    std::map<quint64, place> index_;      // waiting readings by id, oldest first
    std::map<quint64, segment> segments_; // by number, oldest first
    QFile current_;                       // the newest segment, open for appending
    quint64 current_number_ = 0;
    quint64 next_id_ = 1;
    quint64 dropped_ = 0;
    QString error_;
};

