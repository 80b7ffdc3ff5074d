#pragma once
// A server certificate the system does not trust, put to the user through the web view's delegate
// (WebViewDelegate::webViewCertificateProblem). Trusting it adds an exception for this host and
// this certificate only, for this run (CertificateExceptions).
#include <QByteArray>
#include <QString>

namespace ui {

struct WebCertificateProblem
{
    QString host;
    int port = -1;
    QString description; // the engine's words for what is wrong
    QString subject; // the certificate's common name
    QString issuer;
    QByteArray fingerprint; // SHA-256 of the certificate
};

} // namespace ui
