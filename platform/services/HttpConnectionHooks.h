#pragma once
// What one HTTP connection of the local web server answers, and where the bodies it takes go.
// The server makes one hooks object per connection (HttpServer's factory) and calls it, in this
// order for each request of the connection:
//   1. supportsMethod(method, path): false answers 405 without reading on;
//   2. for a request that declares a body: expectsBody(request) (false: 400) and bodyLimit(request)
//      (a declared length past it: 413), both before any of the body is read; a refused body is
//      never read and the connection closes after the answer;
//   3. for a taken body: bodyBegan(declared size or -1), then for a multipart form partBegan /
//      bodyPiece... / partEnded per named part (parts without a name are read and dropped), for any
//      other body bodyPiece per piece; then bodyEnded(finished). `finished` is false when the body
//      stopped short (the peer went away or stalled, a limit was passed, the form was malformed);
//      the hooks must then throw away what they wrote;
//   4. response(request): the answer; nullopt leaves it to the server (a static file under the
//      document root, else not found).
// Thread contract: every call of one object comes from the worker thread serving its connection,
// one call at a time; different connections' objects run on different threads at once.
#include "platform/services/HttpRequest.h"
#include "platform/services/HttpResponse.h"
#include "platform/services/HttpUploadPart.h"

#include <QByteArrayView>
#include <optional>

namespace services {

class HttpConnectionHooks
{
public:
    // The body limit of a request whose hooks name none: small, since only uploads need more.
    static constexpr qint64 kDefaultBodyLimit = 64 * 1024;

    virtual ~HttpConnectionHooks();

    // Default: GET and HEAD.
    virtual bool supportsMethod(const QString &method, const QString &path);
    // Default: no body is wanted.
    virtual bool expectsBody(const HttpRequest &request);
    // Default: kDefaultBodyLimit.
    virtual qint64 bodyLimit(const HttpRequest &request);
    // Default: nullopt.
    virtual std::optional<HttpResponse> response(const HttpRequest &request);

    virtual void bodyBegan(qint64 size);
    virtual void partBegan(const HttpUploadPart &part);
    virtual void bodyPiece(QByteArrayView bytes);
    virtual void partEnded();
    virtual void bodyEnded(bool finished);
};

} // namespace services
