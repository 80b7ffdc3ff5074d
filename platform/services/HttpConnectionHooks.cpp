/*
 * Gives hooks that override nothing a working default: GET and HEAD pass, a request that declares
 * a body is refused, and the nullopt answer leaves the server to look for a static file. The body
 * callbacks simply drop their input.
 */
#include "platform/services/HttpConnectionHooks.h"

namespace services {

HttpConnectionHooks::~HttpConnectionHooks() = default;

bool HttpConnectionHooks::supportsMethod(const QString &method, const QString &)
{
    return method == u"GET" || method == u"HEAD";
}

bool HttpConnectionHooks::expectsBody(const HttpRequest &)
{
    return false;
}

qint64 HttpConnectionHooks::bodyLimit(const HttpRequest &)
{
    return kDefaultBodyLimit;
}

std::optional<HttpResponse> HttpConnectionHooks::response(const HttpRequest &)
{
    return std::nullopt;
}

void HttpConnectionHooks::bodyBegan(qint64) { }
void HttpConnectionHooks::partBegan(const HttpUploadPart &) { }
void HttpConnectionHooks::bodyPiece(QByteArrayView) { }
void HttpConnectionHooks::partEnded() { }
void HttpConnectionHooks::bodyEnded(bool) { }

} // namespace services
