// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loopback addresses for the LAN meters a test starts itself. Fixed ones
// collide with a demo running beside the tests (127.0.0.2 and .3) and with a
// second run of the same test; a random block that nobody holds now does not.

#include <QHostAddress>

// The first of `count` consecutive addresses in 127.1.0.1 to 127.254.255.254,
// all in one 127.x.y.0/24 when they fit (more: in one 127.x.0.0/16)
// (away from 127.0.x.x, where demos and hand-started simulators live), none of
// them bound on the LAN meters' request or discovery port at the moment of the
// call. A null address when no such block was found.
QHostAddress free_loopback_block(int count = 1);
// The largest block asked for (the logger's benchmark at scale).
inline constexpr int max_loopback_block = 2000;
