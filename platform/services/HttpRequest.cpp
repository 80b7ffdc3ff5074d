/*
 * Looks up request headers by linear search, so the first of several equal names wins. A malformed
 * or negative Content-Length reads as -1, like a missing one.
 */
#include "platform/services/HttpRequest.h"

namespace services {

QByteArray HttpRequest::header(QByteArrayView name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

qint64 HttpRequest::contentLength() const
{
    const QByteArray value = header("Content-Length").trimmed();
    bool ok = false;
    const qint64 length = value.toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

} // namespace services
