// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/csv_log_file.h"

#include "base/deferred_sync.h"
#include "base/file_writes.h"
#include "base/text_file.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
constexpr int first_high_descriptor = 1024; // FD_SETSIZE
#endif

// What the end of the file needs before a new line can follow it: nothing
// after a whole line, the rest of a CR LF after a line that was cut.
QByteArray end_of_torn_line(QFile& file, qint64 size)
{
    if (size == 0 || !file.seek(size - 1))
        return {};
    char last = 0;
    if (!file.getChar(&last) || last == '\n')
        return {};
    return last == '\r' ? QByteArray("\n") : QByteArray(line_end);
}

QByteArray line_bytes(const QString& line)
{
    return encode_text(line) + line_end;
}

#ifdef Q_OS_UNIX
// A regular file's identity from what stat or fstat gave; nothing for any
// other kind of file, or when the call failed.
std::optional<csv_log_appender::file_identity> identity_from(int stat_result, const struct stat& st)
{
    if (stat_result != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return csv_log_appender::file_identity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino),
                                           static_cast<qint64>(st.st_size)};
}
#endif

} // namespace

csv_append_result append_csv_log_line(const QString& path, const QString& header, const QString& line)
{
    return csv_log_appender(path, false).append(header, line);
}

csv_log_appender::csv_log_appender(QString path, bool keep_open, deferred_sync* later)
    : path_(std::move(path))
    , native_path_(QFile::encodeName(path_))
    , keep_open_(keep_open && system_keeps_files_open())
    , later_(later && later->available() ? later : nullptr)
{
}

bool csv_log_appender::system_keeps_files_open()
{
#ifdef Q_OS_UNIX
    return true;
#else
    // An open file there cannot be renamed or deleted by a user who wants to
    // move the log away.
    return false;
#endif
}

std::optional<csv_log_appender::file_identity> csv_log_appender::identity_at_path() const
{
#ifdef Q_OS_UNIX
    struct stat st{};
    const int result = ::stat(native_path_.constData(), &st);
    return identity_from(result, st);
#else
    return std::nullopt;
#endif
}

std::optional<csv_log_appender::file_identity> csv_log_appender::identity_of_open_file() const
{
#ifdef Q_OS_UNIX
    struct stat st{};
    const int result = ::fstat(file_.handle(), &st);
    return identity_from(result, st);
#else
    return std::nullopt;
#endif
}

bool csv_log_appender::open_file(QString& error)
{
    // Unbuffered: the bytes go out in this call, and a short write shows here.
    // Read as well, to look at how the file ends.
    const QIODevice::OpenMode mode = QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered;
#ifdef Q_OS_UNIX
    if (keep_open_) {
        // A file kept open takes a descriptor above those select() can
        // watch (libmosquitto's socket), so that a thousand open logs leave
        // the low numbers to sockets.
        int fd = ::open(native_path_.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, first_high_descriptor); high >= 0) {
            ::close(fd);
            fd = high;
        }
        if (file_.open(fd, mode, QFileDevice::AutoCloseHandle))
            return true;
        ::close(fd);
        error = file_.errorString();
        return false;
    }
#endif
    file_.setFileName(path_);
    if (file_.open(mode))
        return true;
    error = file_.errorString();
    return false;
}

void csv_log_appender::after_write(bool made_the_file)
{
    if (later_) {
        // syncfs puts a new file's name on the disk too, and a file closed
        // before it comes is synced all the same.
        later_->note_written();
        return;
    }
    sync_file_data(file_, path_);
    if (made_the_file)
        sync_folder(QFileInfo(path_).absolutePath());
}

void csv_log_appender::close()
{
    file_.close();
    open_identity_ = {};
}

csv_append_result csv_log_appender::append(const QString& header, const QString& line)
{
    if (file_.isOpen()) {
        // Still the file this appender left, at the length it left it: the
        // line goes on at its end with one write.
        if (identity_at_path() == open_identity_) {
            csv_append_result result;
            const QByteArray bytes = line_bytes(line);
            result.written = write_all(file_, bytes, path_);
            if (result.written) {
                open_identity_.size += bytes.size();
                after_write(false);
                return result;
            }
            result.error = file_.errorString();
            if (!cut_file(file_, open_identity_.size, path_))
                result.error += QStringLiteral("; the end of the file may hold part of a line");
            close();
            return result;
        }
        close();
    }
    return open_and_append(header, line);
}

csv_append_result csv_log_appender::open_and_append(const QString& header, const QString& line)
{
    csv_append_result result;
    const bool existed = QFile::exists(path_);

    if (!open_file(result.error))
        return result;
    // A device (/dev/full) has no length to go back to and no end to look at.
    const bool sequential = file_.isSequential();
    const qint64 size_before = sequential ? 0 : file_.size();

    // A crash between creating the file and writing its header leaves it
    // empty; one in the middle of a line leaves that line without its end.
    // A power cut may also leave only the start of the header: it gets the
    // rest of it.
    const QByteArray header_line = line_bytes(header);
    QByteArray bytes;
    const bool header_cut = !sequential && size_before > 0 && size_before < header_line.size()
        && file_.seek(0) && header_line.startsWith(file_.read(size_before));
    if (header_cut) {
        bytes = header_line.mid(size_before);
    } else if (!sequential) {
        bytes = end_of_torn_line(file_, size_before);
        result.ended_torn_line = !bytes.isEmpty();
    }
    result.started_new_file = !sequential && (size_before == 0 || header_cut);
    if (!sequential && size_before == 0)
        bytes += header_line;
    bytes += line_bytes(line);

    result.written = write_all(file_, bytes, path_);
    if (result.written) {
        if (!sequential)
            after_write(!existed);
        const std::optional<file_identity> identity = keep_open_ && !sequential ? identity_of_open_file() : std::nullopt;
        if (identity)
            open_identity_ = *identity;
        else
            close();
        return result;
    }

    // A line is there whole or not at all: a torn line would have the next
    // one glued to it. A file this write started goes, so that the next line
    // starts it again with its header.
    result.error = file_.errorString();
    if (!existed) {
        close();
        remove_file(path_);
    } else if (sequential || !cut_file(file_, size_before, path_)) {
        result.error += QStringLiteral("; the end of the file may hold part of a line");
    }
    close();
    return result;
}
