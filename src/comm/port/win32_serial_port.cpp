// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/port/win32_serial_port.h"

#include <QTimer>
#include <QWinEventNotifier>

#include <algorithm>
#include <utility>

namespace {

BYTE win32_parity(serial_parity parity)
{
    switch (parity) {
    case serial_parity::none: return NOPARITY;
    case serial_parity::even: return EVENPARITY;
    case serial_parity::odd: return ODDPARITY;
    case serial_parity::mark: return MARKPARITY;
    case serial_parity::space: return SPACEPARITY;
    }
    return NOPARITY;
}

BYTE win32_stop_bits(serial_stop_bits bits)
{
    switch (bits) {
    case serial_stop_bits::one: return ONESTOPBIT;
    case serial_stop_bits::one_and_half: return ONE5STOPBITS;
    case serial_stop_bits::two: return TWOSTOPBITS;
    }
    return ONESTOPBIT;
}

QString system_words(DWORD error)
{
    return qt_error_string(static_cast<int>(error));
}

// Waits for an operation the port started; needed before its buffer or
// OVERLAPPED may be reused or freed.
void wait_until_done(HANDLE handle, OVERLAPPED& overlapped)
{
    DWORD ignored = 0;
    GetOverlappedResult(handle, &overlapped, &ignored, TRUE);
}

HANDLE new_event()
{
    return CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

// Reads that end at once, one after the other (bytes keep coming), must not
// hold the event loop: after this many it goes round the loop.
constexpr int immediate_reads_in_a_row = 16;

} // namespace

port_failure classify_open_error(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS: return port_failure::none;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
        return port_failure::not_found;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return port_failure::busy;
    default: return port_failure::other;
    }
}

QString win32_device_path(const QString& device)
{
    if (device.startsWith(QLatin1String("\\\\.\\")) || device.startsWith(QLatin1String("//./")))
        return device;
    return QStringLiteral("\\\\.\\") + device;
}

win32_serial_port::win32_serial_port(std::function<QString(int)> resolve_device, QObject* parent)
    : serial_port(parent)
    , resolve_device_(std::move(resolve_device))
{
    read_overlapped_.hEvent = new_event();
    write_overlapped_.hEvent = new_event();
    read_done_ = new QWinEventNotifier(read_overlapped_.hEvent, this);
    write_done_ = new QWinEventNotifier(write_overlapped_.hEvent, this);
    read_done_->setEnabled(false);
    write_done_->setEnabled(false);
    connect(read_done_, &QWinEventNotifier::activated, this, &win32_serial_port::finish_read);
    connect(write_done_, &QWinEventNotifier::activated, this, &win32_serial_port::finish_write);
}

win32_serial_port::~win32_serial_port()
{
    close();
    delete read_done_;
    delete write_done_;
    CloseHandle(read_overlapped_.hEvent);
    CloseHandle(write_overlapped_.hEvent);
}

bool win32_serial_port::set_line_settings(const QString& settings)
{
    settings_ = parse_line_settings(settings);
    if (!settings_) {
        close();
        return false;
    }
    if (is_open())
        apply_line_settings();
    return true;
}

void win32_serial_port::set_port_number(int number)
{
    // An open port stays on its device, and device_name() names that one.
    if (is_open())
        return;
    port_number_ = number;
    device_ = resolve_device_ ? resolve_device_(port_number_) : QString();
}

bool win32_serial_port::open()
{
    if (is_open())
        return true;
    if (!settings_)
        return false;
    // The device chosen for the number may have changed since it was set.
    device_ = resolve_device_ ? resolve_device_(port_number_) : QString();
    if (device_.isEmpty()) {
        failure_ = port_failure::not_found;
        error_text_.clear();
        return false;
    }
    const std::wstring path = win32_device_path(device_).toStdWString();
    handle_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        failure_ = classify_open_error(error);
        if (failure_ == port_failure::none)
            failure_ = port_failure::other;
        error_text_ = system_words(error);
        return false;
    }
    failure_ = port_failure::none;
    error_text_.clear();
    dtr_took_ = true;
    rts_took_ = true;
    apply_line_settings();
    // No timeouts: a read waits for as many bytes as it asks for. The wait
    // for input asks for one; the rest is read once the driver holds it.
    COMMTIMEOUTS timeouts{};
    SetCommTimeouts(handle_, &timeouts);
    PurgeComm(handle_, PURGE_RXCLEAR | PURGE_TXCLEAR);
    arm_read();
    return is_open();
}

void win32_serial_port::close()
{
    if (!is_open())
        return;
    read_done_->setEnabled(false);
    write_done_->setEnabled(false);
    CancelIo(handle_);
    if (read_pending_)
        wait_until_done(handle_, read_overlapped_);
    if (!writing_.isEmpty())
        wait_until_done(handle_, write_overlapped_);
    read_pending_ = false;
    writing_.clear();
    to_write_.clear();
    received_.clear();
    ResetEvent(read_overlapped_.hEvent);
    ResetEvent(write_overlapped_.hEvent);
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

void win32_serial_port::apply_line_settings()
{
    if (!settings_ || !is_open())
        return;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(handle_, &dcb);
    dcb.BaudRate = static_cast<DWORD>(settings_->baud_rate);
    dcb.ByteSize = static_cast<BYTE>(settings_->data_bits);
    dcb.Parity = win32_parity(settings_->parity);
    dcb.StopBits = win32_stop_bits(settings_->stop_bits);
    dcb.fBinary = TRUE;
    dcb.fParity = settings_->parity != serial_parity::none;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    // Both lines up at open, as on Linux; the segment is set before each frame.
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    // A line without parity or modem lines (a pseudo-terminal behind Wine)
    // refuses some of this; the port stays open and carries bytes all the same.
    SetCommState(handle_, &dcb);
}

void win32_serial_port::set_dtr(bool on)
{
    // A failure means no line control here (a pseudo-terminal): the bus then
    // has no segment selection, and writing still works.
    dtr_took_ = is_open() && EscapeCommFunction(handle_, on ? SETDTR : CLRDTR);
}

void win32_serial_port::set_rts(bool on)
{
    rts_took_ = is_open() && EscapeCommFunction(handle_, on ? SETRTS : CLRRTS);
}

qint64 win32_serial_port::bytes_waiting() const
{
    // Taking held input from the driver changes what is there to read, not
    // what the port is: asking is a look at the line.
    const_cast<win32_serial_port*>(this)->collect_held_input();
    return received_.size();
}

QByteArray win32_serial_port::read_waiting()
{
    collect_held_input();
    return std::exchange(received_, QByteArray());
}

void win32_serial_port::hold_arrival_notice(bool held)
{
    held_ = held;
    // A read that ends while held wakes nothing; let go, it is heard at once.
    if (read_pending_)
        read_done_->setEnabled(!held_);
}

void win32_serial_port::collect_held_input()
{
    if (held_ && read_pending_ && HasOverlappedIoCompleted(&read_overlapped_))
        finish_read();
}

bool win32_serial_port::take_waiting_bytes()
{
    for (;;) {
        // Only as many as are there, so that the read ends at once.
        COMSTAT status{};
        DWORD errors = 0;
        if (!ClearCommError(handle_, &errors, &status))
            return false;
        const DWORD wanted = std::min<DWORD>(status.cbInQue, sizeof read_buffer_);
        if (wanted == 0)
            return true;
        ResetEvent(read_overlapped_.hEvent);
        DWORD got = 0;
        if (!ReadFile(handle_, read_buffer_, wanted, &got, &read_overlapped_)) {
            if (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(handle_, &read_overlapped_, &got, TRUE))
                return false;
        }
        if (got == 0)
            return true;
        received_.append(read_buffer_, static_cast<qsizetype>(got));
    }
}

bool win32_serial_port::take_first_byte_and_the_rest(DWORD got)
{
    const qsizetype before = received_.size();
    if (got == 1)
        received_.append(first_byte_);
    if (!take_waiting_bytes()) {
        line_lost();
        return false;
    }
    if (!held_ && received_.size() > before)
        emit bytes_arrived();
    return is_open(); // a receiver of bytes_arrived may have closed the port
}

void win32_serial_port::arm_read()
{
    // A read that ends at once (the byte was there) goes round again; after
    // a few in a row the rest waits for the event loop, which others share.
    for (int round = 0; round < immediate_reads_in_a_row; ++round) {
        if (!is_open())
            return;
        ResetEvent(read_overlapped_.hEvent);
        DWORD got = 0;
        if (ReadFile(handle_, &first_byte_, 1, &got, &read_overlapped_)) {
            if (!take_first_byte_and_the_rest(got))
                return;
            continue;
        }
        if (GetLastError() != ERROR_IO_PENDING) {
            line_lost();
            return;
        }
        read_pending_ = true;
        read_done_->setEnabled(!held_);
        return;
    }
    QTimer::singleShot(0, this, [this] {
        if (is_open() && !read_pending_)
            arm_read();
    });
}

void win32_serial_port::finish_read()
{
    read_done_->setEnabled(false);
    if (!read_pending_ || !is_open())
        return;
    read_pending_ = false;
    DWORD got = 0;
    if (!GetOverlappedResult(handle_, &read_overlapped_, &got, FALSE)) {
        line_lost(); // the adapter is gone
        return;
    }
    if (take_first_byte_and_the_rest(got))
        arm_read();
}

bool win32_serial_port::write(const QByteArray& bytes)
{
    if (!is_open())
        return false;
    if (bytes.isEmpty())
        return true;
    to_write_.push_back(bytes);
    if (writing_.isEmpty())
        start_write();
    return is_open();
}

void win32_serial_port::start_write()
{
    while (is_open() && writing_.isEmpty() && !to_write_.empty()) {
        writing_ = to_write_.front();
        to_write_.pop_front();
        ResetEvent(write_overlapped_.hEvent);
        DWORD written = 0;
        if (WriteFile(handle_, writing_.constData(), static_cast<DWORD>(writing_.size()), &written, &write_overlapped_)) {
            writing_.clear();
            continue;
        }
        if (GetLastError() == ERROR_IO_PENDING) {
            write_done_->setEnabled(true);
            return;
        }
        writing_.clear();
        line_lost();
    }
}

void win32_serial_port::finish_write()
{
    write_done_->setEnabled(false);
    if (writing_.isEmpty() || !is_open())
        return;
    DWORD written = 0;
    const bool done = GetOverlappedResult(handle_, &write_overlapped_, &written, FALSE);
    writing_.clear();
    if (!done) {
        line_lost();
        return;
    }
    start_write();
}

void win32_serial_port::line_lost()
{
    // The adapter went away: close once, and the next request reopens it
    // when the device is back.
    close();
}
