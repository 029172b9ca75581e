// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Why the serial port could not be opened.
enum class port_failure { none, permission, busy, not_found, other };
