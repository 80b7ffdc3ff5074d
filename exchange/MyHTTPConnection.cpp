/*
 * Answers a browser's requests for the site's pages, books, covers and notebook packages, and
 * takes in uploaded files. Downloads go through response(), which picks a route by path and turns
 * the client's text into a library lookup or a checked name. An upload arrives as a series of
 * calls: the body begins, then each part begins, brings its pieces and ends, then the body ends.
 * At most one part is open at a time, held in m_storeFile, and a finished part moves to the
 * documents folder or to the notebook import. Notifications and model changes from uploads are
 * handed to the main thread.
 */
#include "exchange/MyHTTPConnection.h"

#include "base/BookIdentity.h"
#include "base/FreeFileName.h"
#include "base/MediaCacheFile.h"
#include "exchange/SharingNotifications.h"
#include "exchange/TransferSitePages.h"
#include "library/BookCover.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>

Q_LOGGING_CATEGORY(lcSite, "vellorance.exchange.site", QtInfoMsg)

namespace {

// Kept without its dot, which each use adds.
const QString kPackageExtension = QStringLiteral("vellorances");
// Ids are cut from the end of a name by this length, so a title in front may hold underscores or
// anything else.
constexpr int kTopicIdLength = 36;

bool isRoute(const QString &path, QLatin1StringView prefix)
{
    return path.startsWith(prefix);
}

// Accepts exactly 32 or 64 lower-case hex digits; the same digest in capitals is refused.
bool isIdentity(const QString &text)
{
    static const QRegularExpression kIdentity(QStringLiteral("^(?:[0-9a-f]{32}|[0-9a-f]{64})$"));
    return kIdentity.match(text).hasMatch();
}

// A book without a folder gives just its file name, so the result never gains a leading slash from
// an empty path.
QString bookRelativePath(const CvBook &book)
{
    return book.path().isEmpty() ? book.file() : book.path() + QLatin1Char('/') + book.file();
}

// A new empty file in `folder` whose name ends in `suffix` (with its dot), made so that nothing
// else can stand there; empty when it cannot be made.
QString freshPrivateFile(const QString &folder, const QString &suffix)
{
    QTemporaryFile file(folder + QStringLiteral("/site-XXXXXX") + suffix);
    // The file must outlive this object, so removing it becomes the caller's task.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    return file.fileName();
}

// An empty text stands for a page that could not be made and is answered as not found.
services::HttpResponse htmlPage(const QString &html)
{
    if (html.isEmpty())
        return services::HttpResponse::notFound();
    return services::HttpResponse::data(html.toUtf8(), "text/html; charset=utf-8");
}

} // namespace

MyHTTPConnection::MyHTTPConnection(std::shared_ptr<TransferSite::Shared> shared)
    : m_shared(std::move(shared))
{
    // Matched by the decrement in the destructor, which tells when the last connection is gone.
    ++m_shared->openConnections;
}

MyHTTPConnection::~MyHTTPConnection()
{
    // An unfinished upload goes first, then the packages exported for this connection, which had
    // to stay on disk while a response might still be reading them.
    dropOpenUpload();
    for (const QString &file : std::as_const(m_madeFiles))
        QFile::remove(file);
    // The decrement and the test are one expression, so a single connection sees the count reach
    // zero. The lambda holds its own share of the state, which therefore lives until the main
    // thread has run `idle`.
    if (--m_shared->openConnections == 0) {
        fnd::MainThread::async([shared = m_shared] {
            if (shared->idle)
                shared->idle();
        });
    }
}

// Keeps only what follows the last slash, so "/books/a/../b.pdf" gives "b.pdf". A path ending in a
// slash, "." and ".." give an empty name, which the callers must refuse or fail to match.
QString MyHTTPConnection::clientName(const QString &path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

// For "multipart/form-data; boundary=abc" the parameter is " boundary=abc" with the equals sign at
// 9, so the name is the 8 characters from position 1 and the result is "abc". An empty result
// means the body can't be split into parts. Should the parameter occur twice, the last one counts.
QByteArray MyHTTPConnection::uploadBoundary(const QByteArray &contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    if (semicolon < 0 || semicolon == contentType.size() - 1)
        return {};
    if (contentType.left(semicolon) != "multipart/form-data")
        return {};
    QByteArray boundary;
    const QList<QByteArray> parameters = contentType.mid(semicolon + 1).split(';');
    for (const QByteArray &parameter : parameters) {
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || equals == parameter.size() - 1)
            continue;
        // The character after the semicolon (normally a space) is skipped, not trimmed.
        const QByteArray name = parameter.mid(1, equals - 1);
        if (name == "boundary")
            boundary = parameter.mid(equals + 1);
    }
    return boundary;
}

bool MyHTTPConnection::supportsMethod(const QString &method, const QString &path)
{
    if (method == QLatin1String("POST") && path == QLatin1String("/index.html"))
        return true;
    return HttpConnectionHooks::supportsMethod(method, path);
}

// An upload without a usable boundary is treated as having no body, so no part calls follow from
// it.
bool MyHTTPConnection::expectsBody(const services::HttpRequest &request)
{
    if (request.method == QLatin1String("POST") && request.path == QLatin1String("/index.html"))
        return !uploadBoundary(request.header("Content-Type")).isEmpty();
    return HttpConnectionHooks::expectsBody(request);
}

qint64 MyHTTPConnection::bodyLimit(const services::HttpRequest &request)
{
    if (request.method == QLatin1String("POST") && request.path == QLatin1String("/index.html"))
        return kUploadLimit;
    return HttpConnectionHooks::bodyLimit(request);
}

// The page routes come before the method test because an upload is answered with a page; from that
// test on, only GET and HEAD are served.
std::optional<services::HttpResponse> MyHTTPConnection::response(const services::HttpRequest &request)
{
    using services::HttpResponse;
    const QString &path = request.path;
    const bool get = request.method == QLatin1String("GET") || request.method == QLatin1String("HEAD");

    // After an upload the same list page is sent as for a plain visit. The pause holds up the
    // thread this runs on.
    if (path == QLatin1String("/index.html") || path == QLatin1String("/")) {
        if (request.method == QLatin1String("POST"))
            QThread::msleep(kUploadAnswerDelayMs);
        return htmlPage(TransferSitePages::fileListPage());
    }
    if (path == QLatin1String("/corvane_home.html"))
        return htmlPage(TransferSitePages::homePage(m_shared->account()));
    if (path == QLatin1String("/booksview.html"))
        return htmlPage(TransferSitePages::booksPage(m_shared->account()));
    if (!get)
        return HttpResponse::notFound();

    if (isRoute(path, QLatin1String("/topics/"))) {
        // "<sharename>_<shareId>.vellorances": only the share id is read, and only offers answer.
        const QString name = clientName(path);
        // The extension and its dot are taken off when present, so the id is found with or without
        // them.
        const QString base = name.endsWith(QLatin1Char('.') + kPackageExtension)
            ? name.chopped(kPackageExtension.size() + 1)
            : name;
        // right() returns the whole text when it is too short, so the length has to be tested
        // before an id is cut out.
        if (base.size() < kTopicIdLength)
            return HttpResponse::notFound();
        const QString package = m_shared->offeredPackage(base.right(kTopicIdLength));
        if (package.isEmpty() || !QFileInfo(package).isFile())
            return HttpResponse::notFound();
        // The download carries the name the client asked for, while the file's real path stays on
        // this side.
        return HttpResponse::file(package, "application/octet-stream", name);
    }
    if (isRoute(path, QLatin1String("/bookmd5s/"))) {
        const QString identity = clientName(path);
        if (!isIdentity(identity))
            return HttpResponse::notFound();
        return libraryBook(identity, {});
    }
    if (isRoute(path, QLatin1String("/books/"))) {
        const QString name = clientName(path);
        if (name.isEmpty())
            return HttpResponse::notFound();
        return libraryBook({}, name);
    }
    if (isRoute(path, QLatin1String("/notebooks/")))
        return notebookPackage(path);
    if (isRoute(path, QLatin1String("/resource/"))) {
        const QString name = clientName(path);
        if (!BookCover::isCoverFileName(name))
            return HttpResponse::notFound();
        const QString file = MediaCacheFile::folder() + QLatin1Char('/') + name;
        if (!QFileInfo(file).isFile())
            return HttpResponse::notFound();
        return HttpResponse::file(file, "image/png");
    }
    // The store's files among them: nothing else of the disk is served.
    return HttpResponse::notFound();
}

// Callers fill one of the two arguments; a non-empty identity decides. The path is built from the
// book's own record and not from the request.
std::optional<services::HttpResponse> MyHTTPConnection::libraryBook(
    const QString &identity, const QString &fileName)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool)
        return services::HttpResponse::notFound();
    const std::shared_ptr<CvBook> book
        = identity.isEmpty() ? tool->getBookFromFile(fileName) : tool->getBookFromMd5(identity);
    const QString file = book ? CvModelTool::libraryFilePath(bookRelativePath(*book)) : QString();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return services::HttpResponse::notFound();
    return services::HttpResponse::file(file, "application/octet-stream", book->file());
}

std::optional<services::HttpResponse> MyHTTPConnection::notebookPackage(const QString &path)
{
    // "<topicid>" or "<title>_<topicid>.vellorances": the id is the last 36 characters of the name
    // without its extension. The id is checked before anything is written.
    const QString name = clientName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place is not taken as the start of an extension. For "Trip_<id>.vellorances"
    // the base is "Trip_<id>", and its last 36 characters are the id.
    const QString base = dot > 0 ? name.left(dot) : name;
    if (base.size() < kTopicIdLength)
        return services::HttpResponse::notFound();
    const QString topicId = base.right(kTopicIdLength);
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvTopic> topic = tool ? tool->getTopicFromId(topicId) : nullptr;
    if (!topic)
        return services::HttpResponse::notFound();
    const QString file = freshPrivateFile(m_shared->privateFolder, QLatin1Char('.') + kPackageExtension);
    if (file.isEmpty())
        return services::HttpResponse::notFound();
    // Noted before the export starts, so that the destructor also removes what a failed export may
    // have left.
    m_madeFiles.append(file);
    // The exporter makes its store file itself.
    QFile::remove(file);
    if (!tool->exportNotebook(topicId, file, false)) {
        qCWarning(lcSite) << "Could not export notebook" << topicId;
        return services::HttpResponse::notFound();
    }
    return services::HttpResponse::file(
        file, "application/octet-stream", topic->topicExportName() + QLatin1Char('.') + kPackageExtension);
}

// Name and info are copied into the lambda, since the connection may be gone when it runs. The
// sender is passed as a bare address that only identifies the site; it does not keep the shared
// state alive.
void MyHTTPConnection::postToMain(const QString &name, const QVariantMap &info)
{
    const void *sender = m_shared.get();
    fnd::MainThread::async(
        [name, info, sender] { fnd::NotificationCenter::defaultCenter().post(name, sender, info); });
}

// A negative size is reported as 0.
void MyHTTPConnection::bodyBegan(qint64 size)
{
    postToMain(notif::kStartUploading, { { QStringLiteral("length"), qint32(qMax<qint64>(0, size)) } });
}

// A part without a file name, such as a plain form field, opens no file, and its pieces are then
// passed over in bodyPiece.
void MyHTTPConnection::partBegan(const services::HttpUploadPart &part)
{
    dropOpenUpload();
    if (!part.rawFileName.isEmpty())
        postToMain(notif::kUploadFileName, { { QStringLiteral("fileName"), part.fileName } });
    if (part.fileName.isEmpty())
        return;
    // Only the last suffix is carried over to the private file: "a.tar.gz" keeps ".gz". The
    // client's name is otherwise not used on disk until the part is complete.
    const QString suffix = QFileInfo(part.fileName).suffix();
    const QString file
        = freshPrivateFile(m_shared->privateFolder, suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    if (file.isEmpty()) {
        qCWarning(lcSite) << "Could not create file at path:" << m_shared->privateFolder;
        return;
    }
    qCDebug(lcSite) << "Saving file to" << file;
    m_storeFile = std::make_unique<QFile>(file);
    if (!m_storeFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcSite) << "Could not create file at path:" << file;
        QFile::remove(file);
        m_storeFile.reset();
        return;
    }
    // Set only once the file is open, so a name is held just while there is a file it belongs to.
    m_storeFileName = part.fileName;
}

// Progress counts each piece, including those of parts that are not kept. After a short write the
// part is dropped and its remaining pieces find no open file.
void MyHTTPConnection::bodyPiece(QByteArrayView bytes)
{
    postToMain(notif::kProcessUploading, { { QStringLiteral("length"), qint32(bytes.size()) } });
    if (m_storeFile && m_storeFile->write(bytes.data(), bytes.size()) != bytes.size()) {
        qCWarning(lcSite) << "Could not write" << m_storeFile->fileName();
        dropOpenUpload();
    }
}

void MyHTTPConnection::partEnded()
{
    if (!m_storeFile)
        return;
    const QString written = m_storeFile->fileName();
    // Buffered bytes may fail to reach the disk only now, so the result decides whether the file
    // is kept.
    const bool flushed = m_storeFile->flush();
    m_storeFile->close();
    // Letting go of the file before it is moved keeps dropOpenUpload from deleting a finished
    // upload when the next part begins.
    m_storeFile.reset();
    const QString name = m_storeFileName;
    m_storeFileName.clear();
    if (!flushed) {
        QFile::remove(written);
        return;
    }
    // Compared in lower case, so "Trip.VELLORANCES" is a notebook too. From here on importNotebook
    // owns the private file and removes it.
    if (QFileInfo(name).suffix().toLower() == kPackageExtension) {
        fnd::MainThread::async([written] { importNotebook(written); });
        return;
    }
    // A book (or any other file) joins the documents folder under a name nothing stands on.
    QDir().mkpath(m_shared->documentsFolder);
    const QString target = freeFilePath(m_shared->documentsFolder, name);
    // QFile::rename does not replace an existing file, so a name taken in the meantime ends in the
    // failure branch and not in an overwrite.
    if (target.isEmpty() || !QFile::rename(written, target)) {
        qCWarning(lcSite) << "Could not move the upload" << name << "into the documents folder";
        QFile::remove(written);
        return;
    }
    removeIdentitySidecar(target);
}

void MyHTTPConnection::bodyEnded(bool finished)
{
    // A body that stopped short keeps nothing of its open part.
    if (!finished)
        dropOpenUpload();
    // Sent for a broken-off body as well, so whoever shows progress can stop. Parts completed
    // before the break are kept.
    postToMain(notif::kFinishUploading, {});
}

// Does nothing without an open part, so it can be called at each point where one might be left
// over. The name is read before the object goes, and the file is closed before it is removed
// because some platforms refuse to delete an open one.
void MyHTTPConnection::dropOpenUpload()
{
    if (!m_storeFile)
        return;
    const QString written = m_storeFile->fileName();
    m_storeFile->close();
    m_storeFile.reset();
    m_storeFileName.clear();
    QFile::remove(written);
}

// Works from the path alone and needs no connection, which may have closed before the main thread
// gets here.
void MyHTTPConnection::importNotebook(const QString &path)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool) {
        QFile::remove(path);
        return;
    }
    tool->importNotebookFromStorePath(path, [path](std::shared_ptr<CvTopic> topic) {
        // Removed whether the import gave a notebook or not; a null topic means there is nothing
        // more to do.
        QFile::remove(path);
        if (!topic)
            return;
        // When the library holds the book the notebook belongs to, the new notebook becomes that
        // book's current one and the change is saved. Without such a book the import stands as it
        // is.
        CvModelTool *model = CvModelTool::sharedInstance();
        if (const std::shared_ptr<CvBook> book
            = model ? model->getBookFromMd5(topic->localbookmd5()) : nullptr) {
            book->setString(attr::kCurrenttopicid, topic->topicid());
            EditCommit::save();
        }
    });
}
