#include "library/LibraryPopulate.h"

#include "base/BookIdentity.h"
#include "base/EpubCache.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "model/EditCommit.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/MainThread.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMutex>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace {

using BookPtr = std::shared_ptr<CvBook>;

constexpr int kShortIdentity = 32;
const QString kUncategorized = QStringLiteral("Uncategorized");

// Passes one at a time (see the header); held for a whole pass.
QMutex &passLock()
{
    static QMutex lock;
    return lock;
}

struct Listing
{
    bool opened = false;
    QStringList names; // sorted, so which of two equal files names an identity is stable
};

// One level of the folder, with the directory reader so the failure keeps its errno.
Listing listFolder(const QString &folder)
{
    Listing out;
    const QByteArray native = QFile::encodeName(folder);
    DIR *dir = ::opendir(native.constData());
    if (!dir) {
        const int error = errno;
        qWarning("open dir %s error!, errno=%d : %s", native.constData(), error, std::strerror(error));
        return out;
    }
    out.opened = true;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString suffix = QFileInfo(name).suffix();
        if (suffix.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0
            || suffix.compare(QLatin1String("epub"), Qt::CaseInsensitive) == 0)
            out.names << name;
    }
    ::closedir(dir);
    out.names.sort();
    return out;
}

QString joinPath(const QString &a, const QString &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return QDir::cleanPath(a + QLatin1Char('/') + b);
}

// Whether the record's file, named in the folder itself, is there now though the listing did not
// hold it.
bool arrivedSinceListing(const QString &folder, const Listing &listing, const CvBook &book)
{
    const QString name = book.file();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || !book.path().isEmpty()
        || listing.names.contains(name))
        return false;
    return QFileInfo(joinPath(folder, name)).isFile();
}

QVariantMap bookInfoJob(const CvBook &book)
{
    return { { QStringLiteral("file"), joinPath(book.path(), book.file()) },
        { QStringLiteral("md5"), book.md5real() }, { QStringLiteral("bookurl"), book.bookurl() } };
}

bool hasThumbnail(const CvBook &book)
{
    return !book.isNil(attr::kThumbnail);
}

// A file found in the folder, with what the pass decides by.
struct Found
{
    QString identity;
    QString name;
    qint64 size = 0;
};

// The file a record names: its `bookurl`, or its name under the documents folder.
QString recordFilePath(const QString &folder, const CvBook &book)
{
    if (!book.bookurl().isEmpty())
        return book.bookurl();
    return book.file().isEmpty() ? QString() : joinPath(joinPath(folder, book.path()), book.file());
}

// The book of `sameShort` (records sharing the found file's short identity) whose own file is
// another file, still that book, that differs from the found one in size or in its long
// identity: the found file is not that book. A record whose file is gone, is the found file
// itself or no longer holds that book is no clash; the identity rule decides then.
// `identityOfName` answers the identities the pass computed for the folder's files.
BookPtr clashingBook(const QList<BookPtr> &sameShort, const QString &folder, const Found &found,
    const QHash<QString, QString> &identityOfName)
{
    const QFileInfo foundFile(joinPath(folder, found.name));
    for (const BookPtr &book : sameShort) {
        const QFileInfo own(recordFilePath(folder, *book));
        if (own.filePath().isEmpty() || !own.isFile()
            || own.canonicalFilePath() == foundFile.canonicalFilePath())
            continue;
        const QString ownIdentity
            = own.absolutePath() == foundFile.absolutePath() && identityOfName.contains(own.fileName())
            ? identityOfName.value(own.fileName())
            : BookFileMD5(own.filePath());
        if (ownIdentity.isNull() || !isEqualToMd5(ownIdentity, book->md5real()))
            continue;
        if (own.size() != found.size || ownIdentity != found.identity)
            return book;
    }
    return nullptr;
}

// The title the library shows for `book`, read without filling in a missing one (a pass that
// refuses a file changes nothing of the book it names).
QString shownTitle(CvModelTool &tool, const CvBook &book)
{
    const auto config = tool.getBookConfigFromMd5(book.md5real(), false);
    if (config && !config->title().isEmpty())
        return config->title();
    return QFileInfo(book.file()).completeBaseName();
}

} // namespace

bool LibraryPopulate::isSampleBook(const QString &md5, const QString &md5real)
{
    static const char *const kByMd5[] = { "40280353b2c98ce1165d38df035a5d01",
        "dda6ec2cc2a8014baf5172b2fddc906e", "554682b66caddea76a2f1ea91943774f" };
    static const char *const kByMd5Real[]
        = { "dffdfb7158cdba0f75bde4faf6db456b", "2df105d0ae44361a9727c28d1854d1f3" };
    for (const char *sample : kByMd5) {
        if (isEqualToMd5(md5, QLatin1String(sample)))
            return true;
    }
    for (const char *sample : kByMd5Real) {
        if (isEqualToMd5(md5real, QLatin1String(sample)))
            return true;
    }
    return false;
}

LibraryPopulate::Outcome LibraryPopulate::run(const Request &request, const Hooks &hooks)
{
    QMutexLocker passGuard(&passLock());
    Outcome outcome;
    CvModelTool &tool = *CvModelTool::sharedInstance();
    const bool offMain = !fnd::MainThread::isMainThread();
    const auto context = tool.managedObjectContext();
    if (!context)
        return outcome;
    // 1. A background context may hold records another pass or thread has changed since.
    if (offMain)
        context->reset();

    // 2-4. Identity table: identity -> file name.
    const Listing listing = listFolder(request.documentsFolder);
    if (!listing.opened)
        return outcome;
    outcome.scanned = true;
    const QDateTime now = fnd::Clock::now();
    QMap<QString, QString> identities;
    QHash<QString, QString> identityOfName;
    for (const QString &name : listing.names) {
        const QString identity = BookMD5UsingSidecar(joinPath(request.documentsFolder, name), now);
        if (!identity.isNull()) {
            identities.insert(identity, name);
            identityOfName.insert(name, identity);
        }
    }

    // 5. Records by file name; of two sharing one md5long the later goes.
    QList<BookPtr> books;
    for (const auto &record : context->fetchObjects(store::FetchRequest(entity::kBook))) {
        if (auto book = store::recordCast<CvBook>(record))
            books << book;
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(books.begin(), books.end(),
        [&](const BookPtr &a, const BookPtr &b) { return collator.compare(a->file(), b->file()) < 0; });
    QHash<QString, BookPtr> byIdentity;
    QHash<QString, QList<BookPtr>> byShort; // every kept record of a short identity
    QList<BookPtr> kept;
    for (const BookPtr &book : books) {
        byIdentity.insert(book->md5(), book);
        if (!book->isNil(attr::kMd5long)) {
            if (byIdentity.contains(book->md5long())) {
                context->deleteObject(book);
                continue;
            }
            byIdentity.insert(book->md5long(), book);
        }
        byShort[book->md5().left(kShortIdentity)] << book;
        kept << book;
    }
    books = kept;

    // 6. Match each identity to a record, or make one.
    const QString tag = request.currentTag.compare(kUncategorized, Qt::CaseInsensitive) == 0
        ? QString()
        : request.currentTag;
    QList<Found> found;
    for (auto it = identities.cbegin(); it != identities.cend(); ++it)
        found << Found { it.key(), it.value(),
            QFileInfo(joinPath(request.documentsFolder, it.value())).size() };
    // Largest first: of two new files that begin alike, the whole one is the book.
    std::stable_sort(
        found.begin(), found.end(), [](const Found &a, const Found &b) { return a.size > b.size; });
    for (const Found &file : std::as_const(found)) {
        const QString &identity = file.identity;
        const QString &name = file.name;
        if (const BookPtr other = clashingBook(byShort.value(identity.left(kShortIdentity)),
                request.documentsFolder, file, identityOfName)) {
            outcome.clashes << Clash { name, identity, other->file(), shownTitle(tool, *other) };
            continue;
        }
        BookPtr book = byIdentity.value(identity);
        if (!book && identity.size() > kShortIdentity) {
            const BookPtr shortOne = byIdentity.value(identity.left(kShortIdentity));
            if (shortOne && shortOne->isNil(attr::kMd5long)) {
                shortOne->setMd5long(identity);
                byIdentity.insert(identity, shortOne);
                book = shortOne;
            }
        }
        if (book) {
            if (!tool.getTopicFromId(book->string(attr::kCurrenttopicid))
                && tool.getTopicsOfBook(book->md5()).isEmpty()) {
                book->setString(attr::kCurrenttopicid, tool.getMyTopicOfBook(book));
                if (hooks.scheduleSave)
                    hooks.scheduleSave();
            }
            if (book->bookurl().isEmpty())
                book->setBookurl(joinPath(joinPath(request.documentsFolder, book->path()), book->file()));
            if (!hasThumbnail(*book))
                outcome.bookInfoRequest << bookInfoJob(*book);
            continue;
        }

        book = store::recordCast<CvBook>(context->insertNewObject(entity::kBook));
        if (!book)
            continue;
        book->setString(attr::kAuthor, QStringLiteral(""));
        if (identity.size() == kShortIdentity) {
            book->setMd5(identity);
        } else {
            book->setMd5(identity.left(kShortIdentity));
            book->setMd5long(identity);
        }
        book->setFile(name);
        book->setString(attr::kPath, QStringLiteral(""));
        book->setBookurl(joinPath(request.documentsFolder, name));
        book->setValue(attr::kLastvisit, now);
        const auto config = tool.getConfigOfBook(book);
        const QString pending = hooks.fetchPendingTopicId ? hooks.fetchPendingTopicId(identity) : QString();
        if (!pending.isNull()) {
            book->setString(attr::kCurrenttopicid, pending);
            tool.getMyTopicOfBook(book); // makes the book's own notebook too
        } else {
            book->setString(attr::kCurrenttopicid, tool.getMyTopicOfBook(book));
        }
        if (config && config->isNil(attr::kTaglist) && !tag.isEmpty())
            config->setString(attr::kTaglist, tag);
        byIdentity.insert(book->md5(), book);
        if (!book->isNil(attr::kMd5long))
            byIdentity.insert(book->md5long(), book);
        byShort[book->md5()] << book;
        books << book;
        if (!isSampleBook(book->md5(), book->md5real()) && hooks.fileAdded)
            hooks.fileAdded();
        if (const auto setting = tool.getSetting())
            setting->forgetDeletedBook(book->md5real());
        outcome.bookInfoRequest << bookInfoJob(*book);
    }

    // 7. Records whose file is gone, last first.
    for (qsizetype i = books.size() - 1; i >= 0; --i) {
        const BookPtr book = books.at(i);
        if (identities.contains(book->md5()) || identities.contains(book->md5real())) {
            if (offMain)
                EditCommit::save(tool, EditCommit::Notice::ByCaller);
            continue;
        }
        const QFileInfo file(book->bookurl());
        if (!book->bookurl().isEmpty() && file.exists() && !file.isDir()) {
            if (!hasThumbnail(*book))
                outcome.bookInfoRequest << bookInfoJob(*book);
            continue;
        }
        // A file copied in after the folder was read (an import while this pass ran) keeps its
        // record: the pass its arrival asks for matches the two.
        if (arrivedSinceListing(request.documentsFolder, listing, *book))
            continue;
        EpubCache::removeEntriesOf(book->file(), book->md5real());
        byIdentity.remove(book->md5());
        byIdentity.remove(book->md5real());
        context->deleteObject(book);
        books.removeAt(i);
        if (offMain)
            EditCommit::save(tool, EditCommit::Notice::ByCaller);
    }
    return outcome;
}
