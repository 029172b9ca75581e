// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/file_writes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <atomic>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The one hook a test sets; read with every write.
std::atomic<file_write_trace*> trace_hook{nullptr};

file_write_trace* trace()
{
    return trace_hook.load(std::memory_order_acquire);
}

QString name_of(const QFileDevice& file, const QString& path)
{
    return path.isEmpty() ? file.fileName() : path;
}

} // namespace

void set_file_write_trace(file_write_trace* t)
{
    // Release here pairs with the acquire in trace(): a writing thread that sees the pointer also
    // sees the object built behind it. The object is not owned and must outlive every write that
    // may have loaded it.
    trace_hook.store(t, std::memory_order_release);
}

bool write_all(QFileDevice& file, const QByteArray& bytes, const QString& path)
{
    qint64 done = 0;
    bool whole = true;
    while (done < bytes.size()) {
        // A write cut short by a full disk reports no error itself; the
        // retry of the rest fails with the system's reason.
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        // Zero counts as failure too; a device that takes nothing would otherwise keep this loop
        // going for ever.
        if (written <= 0) {
            whole = false;
            break;
        }
        done += written;
    }
    // After a failed write the flush is skipped, so the error stays the one that write set.
    whole = whole && file.flush();
    // What went out before a failure is recorded as well: with 60 of 100 bytes taken, the trace
    // gets the first 60 while the caller gets false.
    if (file_write_trace* t = trace(); t && done > 0)
        t->appended(name_of(file, path), bytes.left(done));
    return whole;
}

bool cut_file(QFileDevice& file, qint64 size, const QString& path)
{
    const bool done = file.resize(size);
    if (file_write_trace* t = trace(); t && done)
        t->cut(name_of(file, path), size);
    return done;
}

bool remove_file(const QString& path)
{
    const bool done = QFile::remove(path);
    if (file_write_trace* t = trace(); t && done)
        t->removed(path);
    return done;
}

bool rename_file(const QString& from, const QString& to)
{
    // QFile::rename does not overwrite: when the target exists it returns false, and nothing is
    // recorded.
    const bool done = QFile::rename(from, to);
    if (file_write_trace* t = trace(); t && done)
        t->renamed(from, to);
    return done;
}

namespace {

bool system_sync_data(int fd)
{
    // A device without a descriptor reports -1 as its handle.
    if (fd < 0)
        return false;
#ifdef Q_OS_WIN
    return _commit(fd) == 0;
#elif defined(Q_OS_MACOS)
    return ::fsync(fd) == 0;
#else
    // fdatasync leaves out metadata such as the modification time but still writes a changed file
    // size, which reading appended data back needs.
    return ::fdatasync(fd) == 0;
#endif
}

} // namespace

bool sync_file_data(QFileDevice& file, const QString& path)
{
    const bool done = system_sync_data(file.handle());
    if (file_write_trace* t = trace(); t && done)
        t->data_synced(name_of(file, path));
    return done;
}

bool sync_folder(const QString& folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return true;
#else
    // Read-only is enough for fsync, and O_DIRECTORY makes the open fail on anything but a folder.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool done = ::fsync(fd) == 0;
    ::close(fd);
    if (file_write_trace* t = trace(); t && done)
        t->folder_synced(folder);
    return done;
#endif
}

bool sync_file_system(int folder_fd, const QString& folder)
{
#ifdef Q_OS_LINUX
    // The descriptor only selects the file system; files outside that folder are synced too. The
    // folder's name serves the trace alone.
    const bool done = ::syncfs(folder_fd) == 0;
    if (file_write_trace* t = trace(); t && done)
        t->file_system_synced(folder);
    return done;
#else
    Q_UNUSED(folder_fd);
    Q_UNUSED(folder);
    return false;
#endif
}

file_save_result save_file_whole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {false, file.errorString()};
    // Not through write_all: the temporary file's name is no file of ours.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            break;
        done += written;
    }
    if (done < bytes.size() || file.error() != QFileDevice::NoError) {
        // Copied before cancelWriting(), so that the caller gets the first cause. Cancelling drops
        // the temporary file and leaves the one at path untouched.
        const QString error = file.errorString();
        file.cancelWriting();
        return {false, error};
    }
    // On the disk before the rename: a power cut then leaves the old file
    // or the new one, never a new name over nothing.
    if (!system_sync_data(file.handle())) {
        const QString error = file.errorString();
        file.cancelWriting();
        return {false, error.isEmpty() ? QStringLiteral("cannot put the file on the disk") : error};
    }
    if (!file.commit())
        return {false, file.errorString()};
    // Recorded before the folder sync, which adds its own entry, so the trace keeps the order in
    // which things reached the disk.
    if (file_write_trace* t = trace())
        t->replaced(path, bytes);
    // The outcome does not change the answer: the new file is already in place, and this sync
    // makes its name last through a power cut.
    sync_folder(QFileInfo(path).absolutePath());
    return {true, {}};
}
