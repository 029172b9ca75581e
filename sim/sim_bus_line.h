// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wire between the simulated serial bus and its one client: a
// pseudo-terminal a program opens, or a client in the same process.

#include <QByteArray>
#include <QObject>
#include <QString>

class sim_bus_line : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~sim_bus_line() override = default;

    // False with the reason when the line cannot be had.
    virtual bool open(QString& error) = 0;
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    // Bytes to the client; a line nobody reads loses them, as a real bus would.
    virtual void send(const QByteArray& bytes) = 0;
    // What a client opens; empty for a line wired in-process.
    virtual QString device_path() const { return {}; }
    // Failed reads of the line (see sim_serial_bus::line_errors).
    virtual int line_errors() const { return 0; }

signals:
    // Bytes the client wrote.
    void received(const QByteArray& bytes);
};

// A client in the same process (the reader's demo where there are no
// pseudo-terminals): it hands its bytes to from_client() and takes the
// replies from to_client. Both ways the bytes go through the event loop, as
// on a line: the bus sees a frame only after the client's write has
// returned, and a reply never comes inside it.
class sim_in_process_line final : public sim_bus_line
{
    Q_OBJECT
public:
    using sim_bus_line::sim_bus_line;

    bool open(QString&) override
    {
        open_ = true;
        return true;
    }
    void close() override { open_ = false; }
    bool is_open() const override { return open_; }
    void send(const QByteArray& bytes) override;
    void from_client(const QByteArray& bytes);

signals:
    void to_client(const QByteArray& bytes);

private:
    bool open_ = false;
};
