// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/ha_announced.h"

#include "base/file_writes.h"
#include "logger/journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Far above 40 topics of a few hundred meters.
constexpr qint64 largest_announced_file = 16 * 1024 * 1024;

} // namespace

// The size is checked before readAll(), so an oversized file is not loaded. Any refusal gives an
// empty list, and with that the callers find nothing to take back.
QStringList read_announced_topics(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || file.size() > largest_announced_file || !file.open(QIODevice::ReadOnly))
        return {};
    QStringList topics;
    // Blank lines are dropped, among them the empty piece after the last line end, and trimming
    // also removes a carriage return.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            topics.append(QString::fromUtf8(line.trimmed()));
    }
    return topics;
}

bool save_announced_topics(const QString& path, const QStringList& topics, QString& error)
{
    // Creates the state folder on the first run, before there is anything to replace in it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray bytes;
    for (const QString& topic : topics)
        bytes += topic.toUtf8() + '\n';
    const file_save_result saved = save_file_whole(path, bytes);
    error = saved.error;
    return saved.saved;
}

void announce_to_home_assistant(message_publisher& publisher, const QString& discovery_prefix,
                                const QString& logger_status_topic, const std::vector<ha_meter>& meters,
                                const QString& state_file)
{
    // Collects the topics of all meters in one list, because the file is compared and saved as a
    // whole.
    QStringList announced;
    for (const ha_meter& meter : meters) {
        for (const ha_message& m : ha_sensor_configs(discovery_prefix, logger_status_topic, meter)) {
            publisher.publish(m.topic, m.payload, true);
            announced.append(m.topic);
        }
    }
    // The old list must be read before the save below replaces it. With a and b in the file and b
    // and c announced now, a is taken back.
    const QStringList removed = ha_removed_topics(read_announced_topics(state_file), announced);
    // An empty retained message makes the broker forget the one it kept, so later subscribers no
    // longer get it.
    for (const QString& topic : removed)
        publisher.publish(topic, QByteArray(), true);
    QString error;
    // A failed save is just logged, as the messages are already handed over; the next run then
    // compares with whatever the file holds.
    if (!save_announced_topics(state_file, announced, error))
        log_event(QStringLiteral("Home Assistant: cannot keep the announced sensors in %1: %2").arg(state_file, error));
    log_event(QStringLiteral("Home Assistant: %1 sensor(s) of %2 meter(s) announced under %3%4")
                  .arg(announced.size())
                  .arg(meters.size())
                  .arg(discovery_prefix)
                  .arg(removed.isEmpty() ? QString() : QStringLiteral(", %1 no longer on the list taken back").arg(removed.size())));
}

// Publishes nothing for the topics that stay. It needs a state file of its own: sharing one with
// announce_to_home_assistant would make each take back the other's topics.
int take_back_removed_status_topics(message_publisher& publisher, const QStringList& topics, const QString& state_file)
{
    const QStringList removed = ha_removed_topics(read_announced_topics(state_file), topics);
    for (const QString& topic : removed)
        publisher.publish(topic, QByteArray(), true);
    QString error;
    if (!save_announced_topics(state_file, topics, error))
        log_event(QStringLiteral("MQTT: cannot keep the meters' status topics in %1: %2").arg(state_file, error));
    // Counts what was taken back, also when the list could not be saved.
    return static_cast<int>(removed.size());
}
