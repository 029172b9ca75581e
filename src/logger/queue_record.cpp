// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/queue_record.h"

#include <QtEndian>

namespace {

// Packs queue records into bytes and reads them back. Encoding leaves a gap for the header,
// appends the body and fills the header last, because length and checksum depend on the body.
// Decoding tests mark, kind, length and checksum before it takes the body apart, and reports a
// record only when everything fits. Both directions use record_checksum, so a change to it makes
// records already on disk unreadable.
constexpr unsigned char record_mark = 0xA5;

// CRC-16 as ISO 3309 (HDLC) has it, the same as Qt's qChecksum with
// Qt::ChecksumIso3309. Eight bytes a step (slicing-by-8): a reading's record
// is about 1.4 KB, and a byte at a time was the logger's largest single cost.
// entries[k][n]: what byte n does to the CRC when k zero bytes follow it.
struct crc_tables {
    quint16 entries[8][256] = {};
    constexpr crc_tables()
    {
        for (unsigned n = 0; n < 256; ++n) {
            unsigned crc = n;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? (crc >> 1) ^ 0x8408u : crc >> 1;
            entries[0][n] = static_cast<quint16>(crc);
        }
        for (int k = 1; k < 8; ++k) {
            for (unsigned n = 0; n < 256; ++n) {
                const unsigned before = entries[k - 1][n];
                // One more zero byte after k - 1 of them: the ordinary byte step with an input of
                // 0.
                entries[k][n] = static_cast<quint16>((before >> 8) ^ entries[0][before & 0xFFu]);
            }
        }
    }
};
constexpr crc_tables crc_iso3309;

quint16 crc_continued(quint16 crc, const char* bytes, qsizetype size)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    const auto& t = crc_iso3309.entries;
    qsizetype k = 0;
    for (; k + 8 <= size; k += 8, b += 8) {
        // The CRC has 16 bits, so it only mixes with the first two bytes of a block. b[0] has
        // seven bytes after it and takes t[7]; b[7] has none and takes t[0].
        const unsigned first = crc ^ (b[0] | (unsigned(b[1]) << 8));
        crc = static_cast<quint16>(t[7][first & 0xFFu] ^ t[6][first >> 8] ^ t[5][b[2]] ^ t[4][b[3]] ^ t[3][b[4]]
                                   ^ t[2][b[5]] ^ t[1][b[6]] ^ t[0][b[7]]);
    }
    // The up to seven bytes left over. The result does not depend on where the input is split, so
    // header and body can be fed in two calls.
    for (; k < size; ++k, ++b)
        crc = static_cast<quint16>((crc >> 8) ^ t[0][(crc ^ *b) & 0xFFu]);
    return crc;
}

// Over the header up to the checksum, then the body.
quint16 record_checksum(const char* header, const char* body, qsizetype body_size)
{
    // 14 bytes stop just before the checksum's own field, which is not filled yet when encoding.
    const quint16 crc = crc_continued(crc_continued(0xFFFF, header, 14), body, body_size);
    return static_cast<quint16>(~crc);
}

} // namespace

QByteArray encode_queue_record(const queue_record& record)
{
    QByteArray out;
    append_queue_record(out, record);
    return out;
}

void append_queue_record(QByteArray& out, const queue_record& record)
{
    // out may already hold other records; everything below counts from start.
    const qsizetype start = out.size();
    out.resize(start + queue_record_header_bytes);
    if (record.kind == queue_record_kind::reading) {
        const QByteArray values_topic = record.values_topic.toUtf8();
        const QByteArray backlog_topic = record.backlog_topic.toUtf8();
        out.reserve(out.size() + values_topic.size() + backlog_topic.size() + 2 + record.payload.size());
        out.append(values_topic);
        out.append('\0');
        out.append(backlog_topic);
        out.append('\0');
        out.append(record.payload);
    }
    // Topics of 10 and 12 bytes with a payload of 100 give 10 + 1 + 12 + 1 + 100 = 124.
    const qsizetype body_size = out.size() - start - queue_record_header_bytes;
    // Taken only after the last append, which may move the buffer.
    char* h = out.data() + start;
    h[0] = static_cast<char>(record_mark);
    h[1] = static_cast<char>(record.kind);
    qToLittleEndian<quint64>(record.id, h + 2);
    // The length is not checked here: a body above queue_record_max_body_bytes would be written,
    // but decoded as damaged.
    qToLittleEndian<quint32>(static_cast<quint32>(body_size), h + 10);
    qToLittleEndian<quint16>(record_checksum(h, h + queue_record_header_bytes, body_size), h + 14);
}

quint32 queue_record_body_bytes(const char* header)
{
    return qFromLittleEndian<quint32>(header + 10);
}

queue_record_decoded decode_queue_record(const QByteArray& bytes, qsizetype offset)
{
    queue_record_decoded decoded;
    // Exactly at the end is a clean finish, not damage; the result keeps its default, end.
    if (offset >= bytes.size())
        return decoded;
    // Set ahead, so that each early return below reports damage with size 0. Callers must look at
    // result first, as kind and id may be filled by then.
    decoded.result = queue_record_decoded::outcome::damaged;
    if (bytes.size() - offset < queue_record_header_bytes)
        return decoded;
    const char* h = bytes.constData() + offset;
    const auto kind = static_cast<queue_record_kind>(h[1]);
    if (static_cast<unsigned char>(h[0]) != record_mark
        || (kind != queue_record_kind::reading && kind != queue_record_kind::acknowledged))
        return decoded;
    const quint32 body_size = queue_record_body_bytes(h);
    // The announced length is untrusted until the checksum matches, so it is held against the
    // bytes present before any of the body is read.
    if (body_size > queue_record_max_body_bytes
        || body_size > static_cast<quint64>(bytes.size() - offset - queue_record_header_bytes))
        return decoded;
    const char* body = h + queue_record_header_bytes;
    if (qFromLittleEndian<quint16>(h + 14) != record_checksum(h, body, body_size))
        return decoded;

    queue_record& r = decoded.record;
    r.kind = kind;
    r.id = qFromLittleEndian<quint64>(h + 2);
    if (kind == queue_record_kind::reading) {
        const QByteArray all(body, body_size);
        // Only the first two NULs separate, so a payload may contain NULs itself.
        const qsizetype first = all.indexOf('\0');
        const qsizetype second = first < 0 ? -1 : all.indexOf('\0', first + 1);
        if (second < 0)
            return decoded;
        r.values_topic = QString::fromUtf8(all.left(first));
        r.backlog_topic = QString::fromUtf8(all.mid(first + 1, second - first - 1));
        r.payload = all.mid(second + 1);
    } else if (body_size != 0) {
        // A matching checksum is not enough: an acknowledgement must have an empty body.
        return decoded;
    }
    decoded.result = queue_record_decoded::outcome::record;
    // Adding this to offset leads to the next record.
    decoded.size = queue_record_header_bytes + body_size;
    return decoded;
}
