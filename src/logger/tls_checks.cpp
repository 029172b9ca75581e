// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/tls_checks.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

// Puts OpenSSL's findings on CA files and failed connections into short texts. A CA file is tested
// by really loading it into a throwaway context; a failed connection is explained first by its
// certificate check and, if that gives nothing, by the library's own message. In the functions
// that return a problem or refusal, an empty text means none was found.
bool tls_in_this_build()
{
    return true;
}

// The checks run from general to specific, so the first one to fail gives the most telling reason:
// a directory is reported as not a file rather than as a file without certificates.
QString ca_file_problem(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("it does not exist");
    if (!info.isFile())
        return QStringLiteral("it is not a file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    file.close();
    // Loaded as libmosquitto loads it, so that a file taken here works there.
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
    if (!context)
        return QStringLiteral("no memory to read it");
    // OpenSSL takes the path as bytes, so it needs the file system's encoding.
    const QByteArray name = QFile::encodeName(path);
    if (SSL_CTX_load_verify_locations(context.get(), name.constData(), nullptr) != 1) {
        // OpenSSL's error queue belongs to the thread; entries left in it could be taken for the
        // failure of a later TLS call.
        ERR_clear_error();
        return QStringLiteral("it holds no certificate (a PEM file with -----BEGIN CERTIFICATE-----)");
    }
    return {};
}

QString certificate_refusal(long verify_result, const QString& host, const QString& cafile)
{
    switch (verify_result) {
    case X509_V_OK:
        return {};
    // These codes share one cause for the reader: the chain does not lead to a CA in the given
    // file. That includes a self-signed certificate.
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return QStringLiteral("unknown CA: the broker's certificate is not signed by a certificate authority of %1")
            .arg(cafile);
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return QStringLiteral("host name mismatch: the broker's certificate is not made out to %1").arg(host);
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return QStringLiteral("the broker's certificate has expired");
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return QStringLiteral("the broker's certificate is not valid yet (is this computer's clock right?)");
    default:
        return QStringLiteral("the broker's certificate was refused: %1")
            .arg(QString::fromUtf8(X509_verify_cert_error_string(verify_result)));
    }
}

namespace {

// False when the broker's certificate is not made out to host; true also
// when there is no certificate to look at.
bool certificate_names(SSL* ssl, const QString& host)
{
    // The chain still belongs to the connection, so nothing is freed here. On the client side its
    // first entry is the broker's own certificate.
    STACK_OF(X509)* chain = SSL_get_peer_cert_chain(ssl);
    if (!chain || sk_X509_num(chain) == 0)
        return true;
    X509* leaf = sk_X509_value(chain, 0);
    const QByteArray name = host.toUtf8();
    // The host may be an address or a name, so both checks are tried. Only 1 is a match: the
    // address check returns a negative number for a text that is no IP address, which must not
    // count as true.
    return X509_check_ip_asc(leaf, name.constData(), 0) == 1
        || X509_check_host(leaf, name.constData(), static_cast<std::size_t>(name.size()), 0, nullptr) == 1;
}

} // namespace

QString tls_failure_cause(void* ssl_object, const QString& library_message, const QString& host, const QString& cafile)
{
    if (auto* ssl = static_cast<SSL*>(ssl_object)) {
        // A null ssl object skips the certificate part and leaves only the message to go by.
        long verify_result = SSL_get_verify_result(ssl);
        // libmosquitto checks the host name itself, and its refusal reaches
        // OpenSSL without a reason.
        if (verify_result == X509_V_ERR_UNSPECIFIED && !certificate_names(ssl, host))
            verify_result = X509_V_ERR_HOSTNAME_MISMATCH;
        // Empty for X509_V_OK: the certificate was accepted, so the cause lies elsewhere and the
        // message below is used.
        const QString refusal = certificate_refusal(verify_result, host, cafile);
        if (!refusal.isEmpty())
            return refusal;
    }
    // "OpenSSL Error[0]: error:0A00010B:SSL routines::wrong version number"
    const QString reason = library_message.section(QLatin1Char(':'), -1).trimmed();
    // The example above gives "TLS failed (wrong version number)". A message without a colon is
    // used whole; an empty last part leaves just "TLS failed".
    return reason.isEmpty() ? QStringLiteral("TLS failed") : QStringLiteral("TLS failed (%1)").arg(reason);
}
