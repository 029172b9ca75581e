// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// One record of the MQTT queue's segment files: a reading that waits for the
// broker, or the note that the broker took one. Each record carries its
// length and a checksum, so that a record cut short by a crash or a power
// cut, or bytes that are not ours, end the reading of a segment there and
// never come out as a reading.
//
// Layout (little-endian): 0xA5, kind, u64 id, u32 body length, u16 CRC
// (ISO 3309) over the header's first 14 bytes and the body, then the body.
// A reading's body is the values topic, NUL, the backlog topic, NUL, the
// payload; an acknowledgement has none.
enum class queue_record_kind : char { reading = 'R', acknowledged = 'A' };

struct queue_record {
    queue_record_kind kind = queue_record_kind::reading;
    quint64 id = 0;
    QString values_topic;
    QString backlog_topic;
    QByteArray payload;
};

inline constexpr qsizetype queue_record_header_bytes = 16;
// Far above a reading (about 1.5 KB); a length beyond it is damage.
inline constexpr quint32 queue_record_max_body_bytes = 1 << 20;

QByteArray encode_queue_record(const queue_record& record);
// The same bytes, at the end of out (records that go to disk together).
void append_queue_record(QByteArray& out, const queue_record& record);

struct queue_record_decoded {
    enum class outcome {
        record,    // `record` holds it; `size` bytes were used
        end,       // no bytes left
        damaged,   // cut short, bad checksum or not a record: stop reading here
    };
    outcome result = outcome::end;
    queue_record record;
    qsizetype size = 0;
};

// The body length a record's header announces (header: its first
// queue_record_header_bytes bytes), so that a reader knows how much follows.
quint32 queue_record_body_bytes(const char* header);

// The record that starts at `offset` of `bytes`.
queue_record_decoded decode_queue_record(const QByteArray& bytes, qsizetype offset);
