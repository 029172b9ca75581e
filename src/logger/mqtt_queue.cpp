// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/mqtt_queue.h"

#include "base/file_writes.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString segment_prefix = QStringLiteral("segment-");
const QString segment_suffix = QStringLiteral(".zq");

std::optional<quint64> segment_number(const QString& file_name)
{
    if (!file_name.startsWith(segment_prefix) || !file_name.endsWith(segment_suffix))
        return std::nullopt;
    bool ok = false;
    const quint64 n = file_name.mid(segment_prefix.size(), file_name.size() - segment_prefix.size() - segment_suffix.size())
                          .toULongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

} // namespace

mqtt_queue::mqtt_queue(QString folder, qint64 max_bytes)
    : folder_(std::move(folder))
    , max_bytes_(std::max(max_bytes, smallest_max_bytes))
    // Eight segments or more: dropping the oldest gives up an eighth at most.
    , segment_max_bytes_(std::clamp<qint64>(max_bytes_ / 8, 8 * 1024, 4 * 1024 * 1024))
{
}

mqtt_queue::~mqtt_queue() = default;

QString mqtt_queue::segment_path(quint64 number) const
{
    return QDir(folder_).filePath(segment_prefix + QStringLiteral("%1").arg(number, 12, 10, QLatin1Char('0')) + segment_suffix);
}

bool mqtt_queue::open(QString& error)
{
    const std::lock_guard guard(lock_);
    if (!QDir().mkpath(folder_)) {
        error = QStringLiteral("cannot make the MQTT queue folder %1").arg(folder_);
        return false;
    }
    folder_lock_ = std::make_unique<QLockFile>(QDir(folder_).filePath(QStringLiteral("lock")));
    folder_lock_->setStaleLockTime(0); // a logger killed with SIGKILL leaves its lock; its pid tells
    if (!folder_lock_->tryLock(0)) {
        error = folder_lock_->error() == QLockFile::LockFailedError
            ? QStringLiteral("the MQTT queue %1 is in use by another logger").arg(folder_)
            : QStringLiteral("cannot lock the MQTT queue %1").arg(folder_);
        return false;
    }
    std::vector<quint64> numbers;
    for (const QString& name : QDir(folder_).entryList(QDir::Files, QDir::Name)) {
        if (const auto n = segment_number(name))
            numbers.push_back(*n);
    }
    std::sort(numbers.begin(), numbers.end());
    for (const quint64 n : numbers) {
        if (!read_segment(n, error))
            return false;
    }
    // Appending starts in a segment of its own: a segment cut short at its
    // end is never written after.
    if (!start_segment(numbers.empty() ? 1 : numbers.back() + 1)) {
        error = error_;
        return false;
    }
    delete_acknowledged_segments();
    return true;
}

bool mqtt_queue::read_segment(quint64 number, QString& error)
{
    QFile file(segment_path(number));
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    segment& s = segments_[number];
    qsizetype offset = 0;
    for (;;) {
        const queue_record_decoded d = decode_queue_record(bytes, offset);
        if (d.result != queue_record_decoded::outcome::record)
            break; // the end, or where a crash cut the last write short
        const quint64 id = d.record.id;
        if (d.record.kind == queue_record_kind::reading) {
            index_[id] = {number, offset};
            ++s.readings_waiting;
        } else if (const auto found = index_.find(id); found != index_.end()) {
            --segments_[found->second.segment].readings_waiting;
            index_.erase(found);
        }
        next_id_ = std::max(next_id_, id + 1);
        offset += d.size;
    }
    s.bytes = offset;
    // What follows the last whole record is no record: cut it off.
    if (offset < bytes.size()) {
        QFile damaged(segment_path(number));
        if (damaged.open(QIODevice::ReadWrite))
            damaged.resize(offset);
    }
    return true;
}

bool mqtt_queue::start_segment(quint64 number)
{
    current_.close();
    current_.setFileName(segment_path(number));
    if (!current_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        error_ = QStringLiteral("cannot write %1: %2").arg(current_.fileName(), current_.errorString());
        return false;
    }
    current_number_ = number;
    segments_[number].bytes = current_.size();
    return true;
}

qsizetype mqtt_queue::waiting() const
{
    const std::lock_guard guard(lock_);
    return static_cast<qsizetype>(index_.size());
}

quint64 mqtt_queue::dropped() const
{
    const std::lock_guard guard(lock_);
    return dropped_;
}

QString mqtt_queue::error() const
{
    const std::lock_guard guard(lock_);
    return error_;
}

qint64 mqtt_queue::bytes_on_disk() const
{
    const std::lock_guard guard(lock_);
    return total_bytes();
}

qint64 mqtt_queue::total_bytes() const
{
    qint64 total = 0;
    for (const auto& [number, s] : segments_)
        total += s.bytes;
    return total;
}

std::optional<qint64> mqtt_queue::append(const QByteArray& bytes)
{
    segment& s = segments_[current_number_];
    if (s.bytes > 0 && s.bytes + bytes.size() > segment_max_bytes_) {
        if (!start_segment(current_number_ + 1))
            return std::nullopt;
        delete_acknowledged_segments();
    }
    if (!current_.isOpen() && !start_segment(current_number_))
        return std::nullopt;
    segment& target = segments_[current_number_];
    const qint64 before = target.bytes;
    if (!write_all(current_, bytes)) {
        error_ = QStringLiteral("cannot write %1: %2").arg(current_.fileName(), current_.errorString());
        // Whole records only: a torn one would hide every record after it.
        if (!current_.resize(before))
            current_.close(); // reopened (and so checked) at the next write
        return std::nullopt;
    }
    target.bytes = before + bytes.size();
    error_.clear();
    return before;
}

mqtt_queue::push_result mqtt_queue::push(const QString& values_topic, const QString& backlog_topic,
                                         const QByteArray& payload)
{
    const std::lock_guard guard(lock_);
    push_result result;
    queue_record record;
    record.kind = queue_record_kind::reading;
    record.id = next_id_;
    record.values_topic = values_topic;
    record.backlog_topic = backlog_topic;
    record.payload = payload;
    const QByteArray bytes = encode_queue_record(record);
    while (segments_.size() > 1 && total_bytes() + bytes.size() > max_bytes_)
        result.dropped += drop_oldest_segment();
    const std::optional<qint64> offset = append(bytes);
    if (!offset)
        return result;
    index_[record.id] = {current_number_, *offset};
    ++segments_[current_number_].readings_waiting;
    result.id = record.id;
    ++next_id_;
    return result;
}

void mqtt_queue::acknowledge(const std::vector<quint64>& ids)
{
    const std::lock_guard guard(lock_);
    QByteArray records;
    for (const quint64 id : ids) {
        const auto found = index_.find(id);
        if (found == index_.end())
            continue;
        queue_record ack;
        ack.kind = queue_record_kind::acknowledged;
        ack.id = id;
        records += encode_queue_record(ack);
        --segments_[found->second.segment].readings_waiting;
        index_.erase(found);
    }
    if (records.isEmpty())
        return;
    // Unwritten, the readings are sent again after a restart: duplicates, never a loss.
    append(records);
    delete_acknowledged_segments();
}

std::optional<queue_record> mqtt_queue::next_after(quint64 after)
{
    const std::lock_guard guard(lock_);
    for (auto it = index_.upper_bound(after); it != index_.end();) {
        QFile file(segment_path(it->second.segment));
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly) && file.seek(it->second.offset)) {
            bytes = file.read(queue_record_header_bytes);
            if (bytes.size() == queue_record_header_bytes) {
                const quint32 body = queue_record_body_bytes(bytes.constData());
                bytes += file.read(std::min(body, queue_record_max_body_bytes));
            }
        }
        const queue_record_decoded d = decode_queue_record(bytes, 0);
        if (d.result == queue_record_decoded::outcome::record && d.record.id == it->first
            && d.record.kind == queue_record_kind::reading)
            return d.record;
        // Gone or damaged under us: nothing to send, so it leaves the queue.
        error_ = QStringLiteral("cannot read a queued reading from %1").arg(file.fileName());
        --segments_[it->second.segment].readings_waiting;
        ++dropped_;
        it = index_.erase(it);
    }
    return std::nullopt;
}

quint64 mqtt_queue::drop_oldest_segment()
{
    const auto oldest = segments_.begin();
    const quint64 number = oldest->first;
    if (number == current_number_)
        return 0;
    quint64 lost = 0;
    for (auto it = index_.begin(); it != index_.end() && it->second.segment == number;) {
        it = index_.erase(it);
        ++lost;
    }
    // Index entries are in id order and segments hold rising ids, so the
    // oldest segment's readings lead the index.
    QFile::remove(segment_path(number));
    segments_.erase(oldest);
    dropped_ += lost;
    return lost;
}

void mqtt_queue::delete_acknowledged_segments()
{
    // Oldest first only: a newer segment may hold the acknowledgements of
    // older ones, and deleting it first would bring those readings back.
    while (segments_.size() > 1) {
        const auto oldest = segments_.begin();
        if (oldest->first == current_number_ || oldest->second.readings_waiting > 0)
            return;
        QFile::remove(segment_path(oldest->first));
        segments_.erase(oldest);
    }
}
