#pragma once

// When a meter's next CSV line is due. Lines follow a fixed grid of the
// interval from the start, so a serial meter whose rounds do not divide the
// interval still averages one line per interval; a meter that was away for a
// while picks the grid up again instead of writing a burst of lines.
// `due`: the grid point that the line just written was due at; returns the
// first grid point after `now`.
double next_line_due(double due, double interval, double now);

// A meter's MQTT status goes offline after this many unanswered rounds in a row.
constexpr int rounds_until_offline = 3;

// Serial round: a meter whose requests go unanswered this many times in a
// row is skipped for the rest of its round, so a meter that is switched off
// costs the bus 0.6 s of a round instead of 8 s.
constexpr int misses_until_skip = 3;
