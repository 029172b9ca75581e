// SPDX-License-Identifier: GPL-3.0-or-later
#include "udp_socket_drops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

// Joins two /proc views by socket inode: the process's descriptor links say which sockets it
// holds, and the rows of /proc/net/udp with those inodes give the figures.
std::optional<std::vector<udp_socket_figures>> udp_sockets_of_process(qint64 pid)
{
    // The process's sockets are links "socket:[INODE]" among its descriptors.
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    if (!fds.exists())
        return std::nullopt;
    QSet<QString> inodes;
    // The links' targets are no real paths, so Qt counts them as broken links, which only
    // QDir::System lists.
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        // symLinkTarget puts the fd directory before the relative target; fileName takes it off
        // again.
        const QString name = QFileInfo(QFile::symLinkTarget(fd.filePath())).fileName();
        // "socket:[4711]" has 13 characters: 8 of prefix, then 13 - 9 = 4 digits.
        if (name.startsWith(QLatin1String("socket:[")) && name.endsWith(u']'))
            inodes.insert(name.mid(8, name.size() - 9));
    }
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt
    //  uid timeout inode ref pointer drops"
    std::vector<udp_socket_figures> sockets;
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        // Also skips the empty piece after the last newline.
        if (fields.size() < 13 || !inodes.contains(QString::fromLatin1(fields[9])))
            continue;
        udp_socket_figures figures;
        const QList<QByteArray> local = fields[1].split(':');
        const QList<QByteArray> queues = fields[4].split(':');
        if (local.size() != 2 || queues.size() != 2)
            continue;
        // Ports and queue sizes are hexadecimal ("0100007F:7002" gives 28674), drops decimal.
        figures.local_port = static_cast<quint16>(local[1].toUInt(nullptr, 16));
        figures.queued_bytes = queues[1].toLongLong(nullptr, 16);
        figures.drops = fields[12].toLongLong();
        sockets.push_back(figures);
    }
    return sockets;
}
