// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_bus_line.h"

#include <QTimer>

// Delivers bytes in both directions from a zero timer, checking for an open line at the call and
// again at delivery, since it may close in between.
void sim_in_process_line::send(const QByteArray& bytes)
{
    if (!open_)
        return;
    QTimer::singleShot(0, this, [this, bytes] {
        if (open_)
            emit to_client(bytes);
    });
}

void sim_in_process_line::from_client(const QByteArray& bytes)
{
    if (!open_)
        return;
    QTimer::singleShot(0, this, [this, bytes] {
        if (open_)
            emit received(bytes);
    });
}
