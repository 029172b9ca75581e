// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What OpenSSL, underneath libmosquitto, says about the CA file and about a
// TLS connection that failed, in words a site engineer can act on.

#include <QString>

// Whether this build's libmosquitto has TLS (the Windows build has none:
// every CA file is refused).
bool tls_in_this_build();

// Why the file cannot serve as the CA file of a TLS connection (it cannot be
// read, or holds no certificate OpenSSL loads), or an empty text when it can.
QString ca_file_problem(const QString& path);

// Why OpenSSL refused the broker's certificate, given its verify result;
// an empty text for a certificate it took (X509_V_OK).
QString certificate_refusal(long verify_result, const QString& host, const QString& cafile);

// The cause of a failed TLS connection: the refusal of the broker's
// certificate when that was it, else the library's reason in its error
// message (a broker without TLS on that port: "wrong version number").
// ssl: libmosquitto's SSL object of the connection, while it still lives.
QString tls_failure_cause(void* ssl, const QString& library_message, const QString& host, const QString& cafile);
