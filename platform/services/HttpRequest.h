#pragma once
// One HTTP request as the local web server hands it to a connection's hooks: the request line and
// the headers, never the body (the body reaches the hooks in pieces, see HttpConnectionHooks).
//
// `path` is the target's path decoded exactly once by the server. Hooks must not decode it again:
// a second decoding would turn "%252e%252e" into "..", which the first decoding never produced.
// Thread contract: none (a plain value, made and read on the connection's worker thread).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace services {

struct HttpRequest
{
    QString method;
    QString path;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString remoteAddress;
    int remotePort = 0;
    QString localAddress;
    int localPort = 0;

    // The first value of the header `name` (compared without case), or empty.
    QByteArray header(QByteArrayView name) const;
    // The declared body length; -1 when the request names none (no body, or a chunked one).
    qint64 contentLength() const;
};

} // namespace services
