// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/system_clocks.h"

system_monotonic_clock::system_monotonic_clock()
{
    started_.start();
}

double system_monotonic_clock::seconds() const
{
    // Start a little above zero so that "20 s before start" style stamps stay
    // meaningful without going negative on a freshly started program.
    return 1000.0 + static_cast<double>(started_.nsecsElapsed()) / 1e9;
}

QDateTime system_local_clock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 system_local_clock::msecs_since_epoch() const
{
    return QDateTime::currentMSecsSinceEpoch();
}
