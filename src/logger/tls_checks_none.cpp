// SPDX-License-Identifier: GPL-3.0-or-later
// A build whose libmosquitto has no TLS (Windows here): there is no CA file
// to check and no TLS connection to explain; --mqtt-cafile is refused at start.
#include "logger/tls_checks.h"

bool tls_in_this_build()
{
    return false;
}

QString ca_file_problem(const QString&)
{
    return QStringLiteral("TLS is not in this build");
}

QString certificate_refusal(long, const QString&, const QString&)
{
    return {};
}

QString tls_failure_cause(void*, const QString& library_message, const QString&, const QString&)
{
    return library_message;
}
