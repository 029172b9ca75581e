// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakes/fake_clocks.h"

// Starts at a fixed moment, so untouched readings repeat between runs.
fake_local_clock::fake_local_clock()
    : now_(QDate(2026, 12, 20), QTime(14, 5, 31))
{
}
