#pragma once
// What the local transfer site answers, one object per HTTP connection. Routes, first match wins:
//
//   any   "/" "/index.html"                 the file list page (for POST, after the upload)
//   any   "/corvane_home.html" "/booksview.html"  the library page, the books page
//   any   "/Vellorances.sqlite" (-shm, -wal) not found: the store's files are never served
//   GET   "/topics/<name>_<shareId>.vellorances"  a package offered for this connection
//   GET   "/bookmd5s/<identity>"              the library book of that identity
//   GET   "/books/<...>/<file>"               the library book of that file name
//   GET   "/notebooks/[<title>_]<topicid>[.ext]"  a package of the notebook, exported now
//   GET   "/resource/bookcover_<md5>.png"     a book cover
//   anything else                             not found
//
// Names from the client are the last component of the once-decoded path, never empty, "." or
// "..", and only ever looked up (a share id, a book record, a notebook id, a cover name): no client
// name is joined to a folder. Files the connection writes (per-request packages, uploads) get
// fresh private names in the site's folder.
//
// Uploads: POST "/index.html" with a multipart form body. Each part that names a file goes to a
// fresh private file. A finished part whose name ends in ".vellorances" (any case) is imported as
// a notebook package on the main thread (the importer asks replace or merge) and then deleted;
// any other file moves into the documents folder under a free name (an existing file is never
// replaced), where the library's folder watch takes it in. A body that stops short leaves nothing.
// StartUploading, ProcessUploading, UploadFileName and FinishUploading tell the main thread.
// Thread contract: the server's worker thread of its connection (see HttpConnectionHooks).
#include "exchange/TransferSite.h"
#include "platform/services/HttpConnectionHooks.h"

#include <QFile>
#include <QStringList>
#include <memory>

class MyHTTPConnection : public services::HttpConnectionHooks
{
public:
    static constexpr qint64 kUploadLimit = qint64(4) * 1024 * 1024 * 1024;
    static constexpr int kUploadAnswerDelayMs = 1000;

    explicit MyHTTPConnection(std::shared_ptr<TransferSite::Shared> shared);
    ~MyHTTPConnection() override;

    bool supportsMethod(const QString &method, const QString &path) override;
    bool expectsBody(const services::HttpRequest &request) override;
    qint64 bodyLimit(const services::HttpRequest &request) override;
    std::optional<services::HttpResponse> response(const services::HttpRequest &request) override;

    void bodyBegan(qint64 size) override;
    void partBegan(const services::HttpUploadPart &part) override;
    void bodyPiece(QByteArrayView bytes) override;
    void partEnded() override;
    void bodyEnded(bool finished) override;

    // The boundary of a multipart form "Content-Type", read as the site always has: the type
    // before the first ";" must be "multipart/form-data"; each parameter's name starts one
    // character after its ";" (so "boundary" right after the ";" is not recognised). Empty: refused.
    static QByteArray uploadBoundary(const QByteArray &contentType);
    // The last component of a decoded path; empty when it is empty, "." or "..".
    static QString clientName(const QString &path);
    // Imports the package at `path` (main thread), deletes the file afterwards and makes the
    // notebook its main book's current one.
    static void importNotebook(const QString &path);

private:
    std::optional<services::HttpResponse> notebookPackage(const QString &path);
    std::optional<services::HttpResponse> libraryBook(const QString &identity, const QString &fileName);
    void postToMain(const QString &name, const QVariantMap &info);
    void dropOpenUpload();

    std::shared_ptr<TransferSite::Shared> m_shared;
    QStringList m_madeFiles; // per-request packages, deleted with the connection
    std::unique_ptr<QFile> m_storeFile;
    QString m_storeFileName;
};
