#pragma once
// The file a corvane URL path names inside one root folder, or nothing.
//
// A corvane URL reaches only files under the root it was given (a base folder or an assets
// folder). resolve() refuses, as "not found":
//   - a ".." or "." segment, before or after percent-decoding (so "%2e%2e", "%2E." too), and
//     anything still percent-encoded after one decoding ("%252e%252e");
//   - encoded separators and NULs ("%2f", "%5c", "%00") and backslashes;
//   - a path whose real location (symlinks followed) lies outside the real root;
//   - folders and missing files.
// Thread contract: pure apart from reading the file system; any thread.
#include <QString>

namespace ui {

class CorvanePath
{
public:
    // `encodedPath` is the URL's path as sent (percent-encoded, starting with '/'), relative to
    // `root`. Answers the canonical file path, or an empty string.
    static QString resolve(const QString &root, const QString &encodedPath);
    // The same for a path already through decodedSegments() (no leading '/').
    static QString resolveDecoded(const QString &root, const QString &relative);

    // Decodes an encoded URL path once and checks its segments; empty when refused. Kept apart so
    // callers that compare paths (the page's own base file) decode the same way.
    static QString decodedSegments(const QString &encodedPath);

    // The MIME type served for a file, by its extension only (never by sniffing its bytes).
    static QByteArray mimeTypeForName(const QString &fileName);
};

} // namespace ui
