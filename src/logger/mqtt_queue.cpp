// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/mqtt_queue.h"

#include "base/deferred_sync.h"
#include "base/file_writes.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// The queue is a folder of numbered segment files, to which records are appended: a reading, or
// the acknowledgement of one. In memory, index_ leads from the id of each waiting reading to its
// segment and offset, and segments_ holds each file's size and its number of waiting readings;
// open() rebuilds both by replaying the files in number order. push_all() adds entries, while
// acknowledge() and drop_oldest_segment() take them out. A file leaves the queue when it is the
// oldest and either nothing in it waits or room is needed. Helpers such as write_records() and
// total_bytes() count on lock_ being held by their caller.
const QString segment_prefix = QStringLiteral("segment-");
const QString segment_suffix = QStringLiteral(".zq");
const QString damaged_suffix = QStringLiteral(".damaged");
const QString lock_name = QStringLiteral("lock");

// "segment-000000000007.zq" gives 7. A damaged segment's name gives nothing, as it ends in another
// suffix, and so does a name without a valid number in the middle.
std::optional<quint64> segment_number(const QString& file_name)
{
    if (!file_name.startsWith(segment_prefix) || !file_name.endsWith(segment_suffix))
        return std::nullopt;
    bool ok = false;
    const quint64 n = file_name.mid(segment_prefix.size(), file_name.size() - segment_prefix.size() - segment_suffix.size())
                          .toULongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

bool is_damaged_segment_name(const QString& file_name)
{
    return file_name.endsWith(damaged_suffix) && segment_number(file_name.chopped(damaged_suffix.size()));
}

// Where the next record that decodes starts, at or after from; the end when
// none does.
qsizetype next_record_start(const QByteArray& bytes, qsizetype from)
{
    // The byte 0xA5 can also turn up inside a payload, so a hit counts only when a whole record
    // decodes there.
    for (qsizetype at = bytes.indexOf(char(0xA5), from); at >= 0; at = bytes.indexOf(char(0xA5), at + 1)) {
        if (decode_queue_record(bytes, at).result == queue_record_decoded::outcome::record)
            return at;
    }
    return bytes.size();
}

// How many readings a damaged stretch held, where no ids around it tell:
// the record that should have started where it starts (unless what is left
// of it says acknowledgement, or it is no record at all), and every reading
// mark after that.
quint64 reading_marks_in(const QByteArray& bytes, qsizetype from, qsizetype to)
{
    const char reading = static_cast<char>(queue_record_kind::reading);
    quint64 marks = 0;
    // Either of the first two bytes may be the damaged one, so one of them intact is enough to
    // take this for a reading.
    if (to - from >= 2 && (bytes.at(from) == char(0xA5) || bytes.at(from + 1) == reading)
        && bytes.at(from + 1) != static_cast<char>(queue_record_kind::acknowledged))
        marks = 1;
    for (qsizetype at = bytes.indexOf(char(0xA5), from + 1); at >= 0 && at + 1 < to; at = bytes.indexOf(char(0xA5), at + 1)) {
        if (bytes.at(at + 1) == reading)
            ++marks;
    }
    return marks;
}

} // namespace

// max_bytes is raised to smallest_max_bytes first, and the segment size follows from the raised
// value. With max_bytes_ at 64 MiB an eighth would be 8 MiB; the cap makes it 4 MiB, so sixteen
// segments fit. A deferred sync that is not available is treated as none, and after_write() then
// syncs by itself.
mqtt_queue::mqtt_queue(QString folder, qint64 max_bytes, deferred_sync* later)
    : folder_(std::move(folder))
    , max_bytes_(std::max(max_bytes, smallest_max_bytes))
    // Eight segments or more: dropping the oldest gives up an eighth at most.
    , segment_max_bytes_(std::clamp<qint64>(max_bytes_ / 8, 8 * 1024, 4 * 1024 * 1024))
    , later_(later && later->available() ? later : nullptr)
{
}

mqtt_queue::~mqtt_queue() = default;

QString mqtt_queue::segment_path(quint64 number) const
{
    // Padded to twelve digits so that the order of names is the order of numbers, which
    // retire_segment() relies on to find the oldest damaged files.
    return QDir(folder_).filePath(segment_prefix + QStringLiteral("%1").arg(number, 12, 10, QLatin1Char('0')) + segment_suffix);
}

bool mqtt_queue::open(QString& error)
{
    const std::lock_guard guard(lock_);
    if (!QDir().mkpath(folder_)) {
        error = QStringLiteral("cannot make the MQTT queue folder %1").arg(folder_);
        return false;
    }
    // Taken before any segment is read: another logger appending or deleting meanwhile would make
    // the index wrong.
    const folder_lock::result locked = folder_lock_.lock(QDir(folder_).filePath(lock_name));
    if (locked.result == folder_lock::outcome::held_by_another) {
        error = QStringLiteral("the MQTT queue %1 is in use by another logger").arg(folder_);
        if (locked.holder_pid)
            error += QStringLiteral(" (PID %1)").arg(*locked.holder_pid);
        return false;
    }
    if (locked.result != folder_lock::outcome::locked) {
        error = QStringLiteral("cannot lock the MQTT queue %1: %2").arg(folder_, locked.error);
        return false;
    }
    std::vector<quint64> numbers;
    for (const QString& name : QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (const auto n = segment_number(name))
            numbers.push_back(*n);
        else if (name != lock_name && !is_damaged_segment_name(name))
            notes_.append(QStringLiteral("queue: %1 in %2 is no file of the queue; left alone").arg(name, folder_));
    }
    // Replay needs rising numbers: an acknowledgement can only take out a reading that is already
    // in the index, and that reading may be in an earlier segment.
    std::sort(numbers.begin(), numbers.end());
    for (const quint64 n : numbers) {
        if (!read_segment(n, error))
            return false;
    }
    // Only after the last segment is read, since the readings on either side of a damaged stretch
    // may lie in other files.
    const quint64 lost = readings_lost_to(read_damage_);
    dropped_ += lost;
    for (const damage& d : read_damage_)
        notes_.append(QStringLiteral("queue: %1 bytes of %2 damaged, skipped")
                          .arg(d.bytes)
                          .arg(QFileInfo(segment_path(d.segment)).fileName()));
    if (lost > 0)
        notes_.append(QStringLiteral("queue: the damage cost %1 reading(s), counted as dropped").arg(lost));
    read_ids_.clear();
    read_acknowledged_.clear();
    read_damage_.clear();
    // Appending starts in a segment of its own: a segment cut short at its
    // end is never written after.
    if (!start_segment(numbers.empty() ? 1 : numbers.back() + 1)) {
        error = error_;
        return false;
    }
    // The new segment has the highest number and is the current one, so the files just read can
    // go, from the oldest up to the first that still has a reading waiting.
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
    segment_ids& ids = read_ids_[number];
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        const queue_record_decoded d = decode_queue_record(bytes, offset);
        if (d.result != queue_record_decoded::outcome::record) {
            // A flipped byte or a write a crash cut short: on at the next
            // record that decodes, and the bytes stay as they are.
            const qsizetype next = next_record_start(bytes, offset + 1);
            // The last reading before the stretch is known now; the one after it is filled in when
            // the next reading of this segment decodes.
            read_damage_.push_back({number, next - offset, ids.last_reading, std::nullopt,
                                    reading_marks_in(bytes, offset, next)});
            s.damaged = true;
            offset = next;
            continue;
        }
        const quint64 id = d.record.id;
        if (d.record.kind == queue_record_kind::reading) {
            index_[id] = {number, offset};
            ++s.readings_waiting;
            if (!ids.first_reading)
                ids.first_reading = id;
            ids.last_reading = id;
            // Goes back over the stretches still open in this segment and stops at the first that
            // has its reading. Reading 5, damage, reading 9 leaves that stretch with 5 before and
            // 9 after.
            for (auto it = read_damage_.rbegin(); it != read_damage_.rend() && it->segment == number && !it->reading_after; ++it)
                it->reading_after = id;
        } else {
            // Kept even when the index has no such reading: it may have been in a damaged stretch,
            // and readings_lost_to() must not count it as lost.
            read_acknowledged_.insert(id);
            // The reading may be in an older segment than its acknowledgement, so the count goes
            // down in the segment that stored it.
            if (const auto found = index_.find(id); found != index_.end()) {
                --segments_[found->second.segment].readings_waiting;
                index_.erase(found);
            }
        }
        // Acknowledgements raise it too, so that a new reading gets an id above every one found on
        // the disk, even where only the acknowledgement is left.
        next_id_ = std::max(next_id_, id + 1);
        offset += d.size;
    }
    s.bytes = bytes.size();
    return true;
}

quint64 mqtt_queue::readings_lost_to(const std::vector<damage>& found) const
{
    // The readings of a segment have consecutive ids, and the next segment
    // goes on from the last: the ids missing around a damaged stretch are
    // the readings it held, unless an acknowledgement says one was taken.
    quint64 lost = 0;
    for (const damage& d : found) {
        std::optional<quint64> before = d.reading_before;
        std::optional<quint64> after = d.reading_after;
        const auto here = read_ids_.find(d.segment);
        if (!before && here != read_ids_.begin()) {
            // The reverse iterator made from here points at the segment before it; the search goes
            // on back past segments in which no reading was found. The loop for the reading after
            // does the same forwards.
            for (auto it = std::make_reverse_iterator(here); it != read_ids_.rend() && !before; ++it)
                before = it->second.last_reading;
        }
        if (!after) {
            for (auto it = std::next(here); it != read_ids_.end() && !after; ++it)
                after = it->second.first_reading;
        }
        if (!before || !after || *after <= *before) {
            lost += d.reading_marks; // the first or the last: counted by their marks
            continue;
        }
        // With 5 before and 9 after, the ids 6, 7 and 8 are missing; if an acknowledgement of 7
        // was read, 2 readings are lost.
        for (quint64 id = *before + 1; id < *after; ++id)
            lost += read_acknowledged_.count(id) == 0 ? 1 : 0;
    }
    return lost;
}

void mqtt_queue::after_write()
{
    // Without a deferred sync each write waits for its own data to reach the disk.
    if (later_)
        later_->note_written(); // syncfs takes a new segment's name too
    else
        sync_file_data(current_);
}

void mqtt_queue::retire_segment(quint64 number, bool damaged)
{
    const QString path = segment_path(number);
    if (!damaged) {
        remove_file(path);
        return;
    }
    // Kept for a look at what went wrong; the oldest of these go.
    remove_file(path + damaged_suffix);
    rename_file(path, path + damaged_suffix);
    QStringList kept;
    for (const QString& name : QDir(folder_).entryList(QDir::Files, QDir::Name)) {
        if (is_damaged_segment_name(name))
            kept.append(name);
    }
    // Names come sorted, so the lowest numbers are removed first until damaged_segments_kept files
    // are left.
    for (qsizetype k = 0; k + damaged_segments_kept < kept.size(); ++k)
        remove_file(QDir(folder_).filePath(kept.at(k)));
}

bool mqtt_queue::start_segment(quint64 number)
{
    current_.close();
    current_.setFileName(segment_path(number));
    if (!current_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        error_ = QStringLiteral("cannot write %1: %2").arg(current_.fileName(), current_.errorString());
        return false;
    }
    // Set only once the file is open. After a failure the old number stays, and the next
    // write_records() opens that segment again.
    current_number_ = number;
    const bool made = current_.size() == 0;
    // Asked of the file and not assumed to be 0: write_records() also comes here to reopen a
    // segment, which may still have a torn record at its end.
    segments_[number].bytes = current_.size();
    // Syncing a new file's data need not save its name in the folder, so the folder is synced as
    // well.
    if (made && !later_)
        sync_folder(folder_);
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

void mqtt_queue::count_lost(quint64 readings)
{
    const std::lock_guard guard(lock_);
    dropped_ += readings;
}

bool mqtt_queue::is_waiting(quint64 id) const
{
    const std::lock_guard guard(lock_);
    return index_.count(id) > 0;
}

// Hands the notes over and empties the list, so each is told once.
QStringList mqtt_queue::take_notes()
{
    const std::lock_guard guard(lock_);
    return std::exchange(notes_, {});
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

// Takes no lock, because push_all() calls it with lock_ already held; bytes_on_disk() is the
// locking way in.
qint64 mqtt_queue::total_bytes() const
{
    qint64 total = 0;
    for (const auto& [number, s] : segments_)
        total += s.bytes;
    return total;
}

bool mqtt_queue::make_room_in_segment(qint64 bytes)
{
    const segment& s = segments_[current_number_];
    // An empty segment takes a record of any size; otherwise one larger than the limit would find
    // no place in any segment.
    if (s.bytes > 0 && s.bytes + bytes > segment_max_bytes_) {
        if (!start_segment(current_number_ + 1))
            return false;
        // The segment just left was spared as the current one; if nothing in it waits, it can go
        // now.
        delete_acknowledged_segments();
    }
    return true;
}

// Returns the offset at which bytes begins in the current segment, which the caller needs for the
// index, or nothing when the write failed. It checks no size limit.
std::optional<qint64> mqtt_queue::write_records(const QByteArray& bytes)
{
    // The file is closed after a failed cut or a failed change of segment, and each further write
    // tries again to open it.
    if (!current_.isOpen() && !start_segment(current_number_))
        return std::nullopt;
    segment& target = segments_[current_number_];
    const qint64 before = target.bytes;
    if (!write_all(current_, bytes)) {
        error_ = QStringLiteral("cannot write %1: %2").arg(current_.fileName(), current_.errorString());
        // Whole records only: a torn one would cost a damaged stretch.
        if (!cut_file(current_, before))
            current_.close(); // reopened (and so checked) at the next write
        return std::nullopt;
    }
    target.bytes = before + bytes.size();
    after_write();
    // A write that succeeds ends the outage, so error() no longer tells of it.
    error_.clear();
    return before;
}

// Keeps the segment limit but not max_bytes_: an acknowledgement never makes the queue drop
// readings.
std::optional<qint64> mqtt_queue::append(const QByteArray& bytes)
{
    if (!make_room_in_segment(bytes.size()))
        return std::nullopt;
    return write_records(bytes);
}

mqtt_queue::push_result mqtt_queue::push(const QString& values_topic, const QString& backlog_topic,
                                         const QByteArray& payload)
{
    return push_all({{values_topic, backlog_topic, payload}}).front();
}

// Gathers the records for one segment and writes them together, so a batch usually costs a single
// write. Results are in the order of the readings; one without an id was not stored. When a write
// fails, readings of the batch already written keep their ids and the rest get none.
std::vector<mqtt_queue::push_result> mqtt_queue::push_all(const std::vector<reading_message>& readings)
{
    const std::lock_guard guard(lock_);
    std::vector<push_result> results(readings.size());
    // The records gathered for the current segment, not yet written, and
    // which readings they are.
    QByteArray records;
    std::vector<std::pair<std::size_t, qint64>> gathered; // reading, place in `records`
    const auto write_gathered = [&] {
        if (records.isEmpty())
            return true;
        // Gathered ids are consecutive and end just before next_id_: with next_id_ at 13 and three
        // gathered, the first is 10. That is why next_id_ goes up only after a record has been
        // gathered.
        const quint64 first_id = next_id_ - gathered.size();
        const std::optional<qint64> offset = write_records(records);
        if (!offset) {
            next_id_ = first_id; // none of them is on the disk
            return false;
        }
        quint64 id = first_id;
        for (const auto& [reading, at] : gathered) {
            // The place in records becomes a place in the file: written at offset 4096, a record
            // at 300 is found at 4396.
            index_[id] = {current_number_, *offset + at};
            results[reading].id = id++;
        }
        segments_[current_number_].readings_waiting += static_cast<qsizetype>(gathered.size());
        records.clear();
        gathered.clear();
        return true;
    };
    if (!readings.empty())
        records.reserve(static_cast<qsizetype>(readings.size()) * (readings.front().payload.size() + 256));
    for (std::size_t k = 0; k < readings.size(); ++k) {
        queue_record record;
        record.kind = queue_record_kind::reading;
        record.id = next_id_;
        record.values_topic = readings[k].values_topic;
        record.backlog_topic = readings[k].backlog_topic;
        record.payload = readings[k].payload;
        const qsizetype start = records.size();
        append_queue_record(records, record);
        const qsizetype size = records.size() - start;
        // total_bytes() knows only what is written, so the gathered records are added. The current
        // segment has the highest number, so each round removes an older one and the loop ends at
        // the latest when the current one is alone. A whole segment's waiting readings can thus be
        // counted against this one reading.
        while (segments_.size() > 1 && total_bytes() + records.size() > max_bytes_)
            results[k].dropped += drop_oldest_segment();
        const qint64 in_segment = segments_[current_number_].bytes + start;
        // With a limit of 8192, 8000 bytes on disk and 100 gathered, a record of 150 would reach
        // 8250: the 100 bytes are written to this segment and the record opens the next.
        if (in_segment > 0 && in_segment + size > segment_max_bytes_) {
            // It starts the next segment: those before it go first.
            QByteArray last = records.mid(start);
            records.truncate(start);
            // The order matters: write_gathered() files its readings under current_number_, which
            // make_room_in_segment() then changes.
            if (!write_gathered() || !make_room_in_segment(size))
                return results;
            records = std::move(last);
        }
        // Counted from the end because records may just have been replaced by this one record,
        // whose place is then 0 and no longer start.
        gathered.emplace_back(k, records.size() - size);
        ++next_id_;
    }
    // A failure here needs no handling: the readings concerned have no id in results, and next_id_
    // has been set back.
    write_gathered();
    return results;
}

void mqtt_queue::acknowledge(const std::vector<quint64>& ids)
{
    const std::lock_guard guard(lock_);
    QByteArray records;
    for (const quint64 id : ids) {
        const auto found = index_.find(id);
        // Dropped meanwhile, or named twice in ids: the first mention took it out of the index, so
        // no count goes down twice.
        if (found == index_.end())
            continue;
        queue_record ack;
        ack.kind = queue_record_kind::acknowledged;
        ack.id = id;
        append_queue_record(records, ack);
        --segments_[found->second.segment].readings_waiting;
        index_.erase(found);
    }
    if (records.isEmpty())
        return;
    // Unwritten, the readings are sent again after a restart: duplicates, never a loss.
    append(records);
    // Comes after the append, so that a segment whose last waiting reading was just acknowledged
    // can go at once.
    delete_acknowledged_segments();
}

std::optional<queue_record> mqtt_queue::next_after(quint64 after)
{
    const std::lock_guard guard(lock_);
    // Strictly after the given id, so a caller passing the id it got last walks through the queue
    // without seeing a reading twice.
    for (auto it = index_.upper_bound(after); it != index_.end();) {
        QFile file(segment_path(it->second.segment));
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly) && file.seek(it->second.offset)) {
            bytes = file.read(queue_record_header_bytes);
            if (bytes.size() == queue_record_header_bytes) {
                const quint32 body = queue_record_body_bytes(bytes.constData());
                // The length comes from the disk and may be damaged; the cap keeps it from asking
                // for an enormous read.
                bytes += file.read(std::min(body, queue_record_max_body_bytes));
            }
        }
        const queue_record_decoded d = decode_queue_record(bytes, 0);
        // A record that decodes is not enough: it must be the very reading the index expects at
        // this place.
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

// Gives up the oldest segment with all that still waits in it and returns how many readings that
// cost, which is 0 when they had all been acknowledged. The current segment is never dropped, as
// it is being written.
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
    retire_segment(number, oldest->second.damaged);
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
        // With nothing waiting in segments 1 and 3, three readings in 2, and 4 the current one,
        // only 1 goes; 3 has to stay until 2 is done.
        if (oldest->first == current_number_ || oldest->second.readings_waiting > 0)
            return;
        retire_segment(oldest->first, oldest->second.damaged);
        segments_.erase(oldest);
    }
}
