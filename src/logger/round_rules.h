// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstddef>

// When a meter's next CSV line is due. Lines follow a fixed grid of the
// interval from the start, so a serial meter whose rounds do not divide the
// interval still averages one line per interval; a meter that was away for a
// while picks the grid up again instead of writing a burst of lines.
// `due`: the grid point that the line just written was due at; returns the
// first grid point after `now`.
double next_line_due(double due, double interval, double now);

// How long one round of every serial meter takes when all of them answer:
// 40 requests each, each a little over request_spacing after the one before
// (the pacing waits for the millisecond past it).
double serial_round_seconds(std::size_t serial_meters, double request_spacing);

// The warning for an interval the bus cannot keep, e.g. "15 serial meters
// need about 121 s a round ..."; empty when it can be kept.
QString interval_warning(std::size_t serial_meters, double interval, double request_spacing);

// A meter's MQTT status goes offline after this many unanswered rounds in a row.
constexpr int rounds_until_offline = 3;

// Serial round: a meter whose requests go unanswered this many times in a
// row is skipped for the rest of its round, so a meter that is switched off
// costs the bus 0.6 s of a round instead of 8 s.
constexpr int misses_until_skip = 3;
