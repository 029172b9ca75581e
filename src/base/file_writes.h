// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writing files so that what was there before a failure is still there after
// it: a file replaced whole or not at all, bytes written in one piece, and
// what was written put on the disk, so that a power cut costs at most what
// was written since the last sync.
//
// Every write, cut, sync, rename and removal of the program's logs, queue
// and settings goes through here: a test records them (file_write_trace)
// and rebuilds the states a power cut can leave.
#include <QByteArray>
#include <QString>

class QFileDevice;

struct file_save_result {
    bool saved = false;
    // Why the file was not saved, in the system's words ("No space left on device").
    QString error;

    explicit operator bool() const { return saved; }
};

// Replaces the file at path by bytes through a temporary file beside it. The
// temporary file is written unbuffered, checked and synced before it is
// renamed over the old one, and the folder is synced after: a buffered write
// that fails only inside QSaveFile::commit() (Qt 6.4, full disk) would
// otherwise still replace the old file by a torn one. On any failure the
// earlier file stays as it was.
file_save_result save_file_whole(const QString& path, const QByteArray& bytes);

// Writes all of bytes to an open file (opened to append), retrying after a
// short write so that the error the system gave for the rest is the one
// reported. False when not everything went out; file.errorString() then
// names the cause. path: the file's name for the trace, when the device was
// opened from a descriptor and has none.
bool write_all(QFileDevice& file, const QByteArray& bytes, const QString& path = {});

// Cuts an open file back to size (what a failed write left after it).
bool cut_file(QFileDevice& file, qint64 size, const QString& path = {});
bool remove_file(const QString& path);
bool rename_file(const QString& from, const QString& to);

// The file's data on the disk now (fdatasync; _commit on Windows).
bool sync_file_data(QFileDevice& file, const QString& path = {});
// The folder's entries (files made, renamed or removed in it) on the disk
// now. Nothing to do on Windows, where the file system keeps them itself.
bool sync_folder(const QString& folder);
// Everything written to the file system that holds the open folder
// (folder_fd, from open()) on the disk, in one call (syncfs). False where
// the system has no such call.
bool sync_file_system(int folder_fd, const QString& folder);

// A test's record of what the program did to its files. Paths as the
// program gave them. Nothing in the programs sets one.
class file_write_trace {
public:
    virtual ~file_write_trace() = default;
    virtual void appended(const QString& path, const QByteArray& bytes) = 0;
    virtual void cut(const QString& path, qint64 size) = 0;
    virtual void data_synced(const QString& path) = 0;
    virtual void folder_synced(const QString& folder) = 0;
    virtual void file_system_synced(const QString& folder) = 0;
    // save_file_whole: the new file is synced under a temporary name and
    // renamed over path.
    virtual void replaced(const QString& path, const QByteArray& bytes) = 0;
    virtual void removed(const QString& path) = 0;
    virtual void renamed(const QString& from, const QString& to) = 0;
};
// Tests only; nullptr ends the recording. The trace is called from every
// thread that writes.
void set_file_write_trace(file_write_trace* trace);
