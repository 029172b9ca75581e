// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/environment_secret.h"

#include <QtGlobal>

#include <cstdlib>
#include <cstring>

std::optional<QByteArray> take_environment_secret(const char* name)
{
    char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    const QByteArray secret(value);
    // Through a volatile pointer: a store the compiler sees no reader of
    // must still happen.
    volatile char* text = value;
    for (std::size_t i = 0, n = std::strlen(value); i < n; ++i)
        text[i] = '\0';
    qunsetenv(name);
    return secret;
}
