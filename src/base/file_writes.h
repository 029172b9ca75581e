// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writing files so that what was there before a failure is still there after
// it: a file replaced whole or not at all, and bytes written in one piece.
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
// temporary file is written unbuffered and checked before it is renamed over
// the old one: a buffered write that fails only inside QSaveFile::commit()
// (Qt 6.4, full disk) would otherwise still replace the old file by a torn
// one. On any failure the earlier file stays as it was.
file_save_result save_file_whole(const QString& path, const QByteArray& bytes);

// Writes all of bytes to an open file, retrying after a short write so that
// the error the system gave for the rest is the one reported. False when not
// everything went out; file.errorString() then names the cause.
bool write_all(QFileDevice& file, const QByteArray& bytes);
