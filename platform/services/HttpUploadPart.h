#pragma once
// One part of a multipart form body as it reaches a connection's hooks.
//
// `fileName` is safe to join to a folder: the last path component of the part's "filename"
// parameter (after either kind of slash), or empty when that component is empty, "." or "..", or
// holds a control character. `rawFileName` keeps the parameter as sent, for logs and messages.
// Thread contract: none (a plain value).
#include <QByteArray>
#include <QString>

namespace services {

struct HttpUploadPart
{
    QString name;
    QString fileName;
    QByteArray rawFileName;
    QByteArray contentType;

    // The safe file name for the raw "filename" parameter `raw` (see above).
    static QString safeFileName(const QByteArray &raw);
};

} // namespace services
