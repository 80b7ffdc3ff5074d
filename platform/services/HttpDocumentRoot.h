#pragma once
// The folder whose files the local web server serves for paths no route claims.
//
// A request path (already decoded once by the server) maps to a file only when every component is
// a plain name: no "." or "..", no backslash, no NUL; and when the file, with every symbolic link
// resolved, is a regular file inside the root (with its links resolved too). Anything else is
// "no file" and is answered as not found; nothing about the refusal is told to the peer.
// Thread contract: const after construction; resolve() may run on any thread.
#include <QString>
#include <optional>

namespace services {

class HttpDocumentRoot
{
public:
    HttpDocumentRoot() = default;
    explicit HttpDocumentRoot(const QString &folder);

    bool isValid() const { return !m_root.isEmpty(); }
    // The resolved path of the file for `decodedPath`, or nullopt.
    std::optional<QString> resolve(const QString &decodedPath) const;

private:
    QString m_root; // canonical, without a trailing slash; empty: serves nothing
};

} // namespace services
