// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/port/port_failure.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// The one serial port of the program, as the serial link uses it.
// Implementations: qt_serial_port (QSerialPort) and, in tests, a fake.
class serial_port : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~serial_port() override = default;

    // "baud,parity,data,stop", e.g. "4800,e,8,1". False for a malformed text;
    // the port then stays closed.
    virtual bool set_line_settings(const QString& settings) = 0;
    // Port number as the user knows it (1, 2, ...). Only taken while closed:
    // an open port ignores it and stays on its device.
    virtual void set_port_number(int number) = 0;
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool is_open() const = 0;

    // Bus segment selection lines. A port without line control (a pseudo
    // terminal) simply ignores them.
    virtual void set_dtr(bool on) = 0;
    virtual void set_rts(bool on) = 0;
    // Whether the lines took their last setting, so that a frame reaches only
    // the segment they select (not so on a port without line control).
    virtual bool selects_segments() const { return true; }

    virtual qint64 bytes_waiting() const = 0;
    // All received, unread bytes, in arrival order (possibly empty).
    virtual QByteArray read_waiting() = 0;
    // While held, arriving bytes wake nothing and raise no bytes_arrived:
    // they wait in the device until bytes_waiting / read_waiting ask (a
    // poller that takes each reply at its next pacing tick). A port that
    // cannot hold goes on telling.
    virtual void hold_arrival_notice(bool held) { static_cast<void>(held); }
    // The whole frame in one call; does not wait for an answer.
    virtual bool write(const QByteArray& bytes) = 0;

    // The device the current port number resolves to (for display); cheap
    // enough to ask for every frame.
    virtual QString device_name() const = 0;

    // Why the last open() failed, and the system's words for it; none and
    // empty after a successful open. A port that cannot fail to open keeps these.
    virtual port_failure open_failure() const { return port_failure::none; }
    virtual QString error_text() const { return {}; }

signals:
    // New bytes can be read.
    void bytes_arrived();
};
