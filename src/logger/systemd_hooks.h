// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <cstdint>

// What the logger tells systemd and asks of it. Only Linux has a service
// manager to talk to; elsewhere these do nothing and say no.

// Sends a state ("READY=1", "WATCHDOG=1", "STATUS=...") to the service
// manager; false when there is none (not started by systemd) or it failed.
bool notify_systemd(const QByteArray& state);

// The watchdog period systemd expects pings within, in microseconds; 0 when
// there is no watchdog.
std::int64_t systemd_watchdog_usec();

// Whether stderr is the journal: JOURNAL_STREAM names the device and inode of
// the stream systemd connected, and stderr is still that stream (not
// redirected to a terminal or a file by whoever started us).
bool stderr_goes_to_journal();

// JOURNAL_STREAM's "DEVICE:INODE", both decimal, against a file's numbers.
bool journal_stream_names(const QByteArray& value, std::uint64_t device, std::uint64_t inode);
