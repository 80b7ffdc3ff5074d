// Books and book settings of the store facade: identity matching, lookups, settings created on
// demand, book titles, the extra books of a notebook, and deleting a book from the library.
#include "model/CvModelTool.h"

#include "base/BookIdentity.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

using store::FetchRequest;
using store::Predicate;

namespace {

// The handler lives in a function-local static, built on first use and handed out by reference, so
// that setFileDeletionFailedHandler() can replace it in place and deleteBookByMd5() reads the same
// one. It is shared by every CvModelTool in the process and tests as empty until set.
CvModelTool::FileDeletionFailedHandler &deletionFailedHandler()
{
    static CvModelTool::FileDeletionFailedHandler handler;
    return handler;
}

// Exact lookup of a Book or BookConfig by identity: long identities in md5long, others in md5.
FetchRequest identityRequest(const QString &entity, const QString &md5)
{
    // The length alone picks the attribute and the other one is not tried: a record that has only
    // md5 set is not found by a 64-character identity.
    const QString key = md5.size() == 64 ? attr::kMd5long : attr::kMd5;
    return FetchRequest(entity, Predicate::format(QStringLiteral("%K = %@"), QVariant(key), md5));
}

// Keeps the fetched order and drops records that are not a T, so the result can be shorter than
// the input.
template <class T> QList<std::shared_ptr<T>> typed(const QList<store::RecordPtr> &records)
{
    QList<std::shared_ptr<T>> out;
    for (const auto &r : records) {
        if (auto t = store::recordCast<T>(r))
            out.append(t);
    }
    return out;
}

} // namespace

// Builds a condition and its arguments for a larger predicate. A 64-character identity matches a
// field holding it in full or just its first 32 characters; a shorter one matches as a prefix, so
// a 32-character identity also finds the long identity that begins with it. The parentheses keep
// the "or" together when the caller adds further conditions.
CvModelTool::QueryFragment CvModelTool::md5FormatString(const QString &field, const QString &md5)
{
    if (md5.size() == 64)
        return { QStringLiteral("(%K = %@ or %K = %@)"), { field, md5, field, md5.left(32) } };
    return { QStringLiteral("%K beginswith %@"), { field, md5 } };
}

// Turns a stored relative file name into an absolute path inside the documents folder, or returns
// a null string when the name is empty, absolute or leads out of that folder.
QString CvModelTool::libraryFilePath(const QString &file)
{
    if (file.isEmpty() || QDir::isAbsolutePath(file))
        return {};
    // The canonical form has links resolved and is empty when the folder does not exist. Both
    // comparisons below need it in this form.
    const QString folder = QFileInfo(fnd::StandardFolders::documentsFolder()).canonicalFilePath();
    if (folder.isEmpty())
        return {};
    // Folding ".." has to come before the prefix test: with the folder /docs, "a/../../x.pdf"
    // becomes /x.pdf and is refused.
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + file);
    // The slash belongs to the prefix, otherwise "../docs2/x.pdf" would pass as /docs2/x.pdf. It
    // also refuses the folder itself, which is what "." yields.
    if (!path.startsWith(folder + QLatin1Char('/')))
        return {};
    // cleanPath() works on the text only, so a subfolder that is a link could still lead
    // elsewhere. The parent is therefore resolved on disk and compared again; a parent that does
    // not exist resolves to an empty string and is refused.
    const QString parent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    if (parent != folder && !parent.startsWith(folder + QLatin1Char('/')))
        return {};
    return path;
}

std::shared_ptr<CvBook> CvModelTool::getBookFromMd5(const QString &md5)
{
    const auto context = managedObjectContext();
    if (md5.isNull() || !context)
        return nullptr;
    FetchRequest request = identityRequest(entity::kBook, md5);
    // No sort is set, so if several books share the identity, the store decides which one is
    // returned.
    request.setFetchLimit(1);
    const auto found = typed<CvBook>(context->fetchObjects(request));
    return found.isEmpty() ? nullptr : found.first();
}

std::shared_ptr<CvBook> CvModelTool::getBookFromFile(const QString &file)
{
    return store::recordCast<CvBook>(fetchFirst(entity::kBook, attr::kFile, file));
}

bool CvModelTool::hasBookByFile(const QString &file)
{
    const auto context = managedObjectContext();
    if (file.isNull() || !context)
        return false;
    return context->count(FetchRequest(entity::kBook, Predicate::format(QStringLiteral("file = %@"), file)))
        > 0;
}

int CvModelTool::getBooksCount()
{
    const auto context = managedObjectContext();
    // A negative count is reported as 0, the same as a missing context.
    return context ? int(std::max<qint64>(0, context->count(FetchRequest(entity::kBook)))) : 0;
}

QList<std::shared_ptr<CvBook>> CvModelTool::getBooks()
{
    const auto context = managedObjectContext();
    if (!context)
        return {};
    FetchRequest request(entity::kBook);
    request.setSortDescriptors({ store::SortDescriptor::desc(attr::kLastvisit) });
    return typed<CvBook>(context->fetchObjects(request));
}

QList<std::shared_ptr<CvBookConfig>> CvModelTool::getBookConfigs()
{
    const auto context = managedObjectContext();
    return context ? typed<CvBookConfig>(context->fetchObjects(FetchRequest(entity::kBookConfig)))
                   : QList<std::shared_ptr<CvBookConfig>>();
}

// Finds the settings by exact identity and, with autoCreate, makes them through getConfigOfBook(),
// which needs a book record with that identity. Even a plain lookup can change the store, because
// surplus records are deleted on the way.
std::shared_ptr<CvBookConfig> CvModelTool::getBookConfigFromMd5(const QString &md5, bool autoCreate)
{
    const auto context = managedObjectContext();
    if (md5.isNull() || !context)
        return nullptr;
    const auto found = typed<CvBookConfig>(context->fetchObjects(identityRequest(entity::kBookConfig, md5)));
    if (found.isEmpty()) {
        if (!autoCreate)
            return nullptr;
        const auto book = getBookFromMd5(md5);
        return book ? getConfigOfBook(book) : nullptr;
    }
    // Duplicates come from merges of two devices' settings; the first one stays.
    for (qsizetype i = 1; i < found.size(); ++i) {
        // Only the record goes: its tags, title and page are not merged into the one that stays.
        qInfo("Duplicate:%s", qPrintable(found[i]->title()));
        context->deleteObject(found[i]);
    }
    return found.first();
}

std::shared_ptr<CvBookConfig> CvModelTool::getConfigOfBook(const std::shared_ptr<CvBook> &book)
{
    const auto context = managedObjectContext();
    if (!book || !context)
        return nullptr;
    // Looked up by the short identity, which every settings record carries: a lookup by the long
    // one would miss settings written before the book had it and make a second record for it.
    const QString key = book->md5().isEmpty() ? book->md5real() : book->md5();
    // Passing false matters here: with autoCreate the lookup would call back into this method for
    // the same book and never end.
    if (auto config = getBookConfigFromMd5(key, false)) {
        // Settings made before the book had its long identity receive it now, so that later
        // lookups by the long one find them.
        if (config->isNil(attr::kMd5long))
            config->setValue(attr::kMd5long, book->value(attr::kMd5long));
        return config;
    }
    auto config = store::recordCast<CvBookConfig>(context->insertNewObject(entity::kBookConfig));
    if (!config)
        return nullptr;
    config->setMd5(book->md5());
    config->setValue(attr::kMd5long, book->value(attr::kMd5long));
    config->setValue(attr::kTitle, QStringLiteral(""));
    config->setValue(attr::kCurrpage, 1);
    // The Dropbox sync remembers which identity each synced file had: a book that came from there
    // gets its Dropbox place back.
    const QByteArray archive
        = fnd::UserDefaults::standardUserDefaults().dataForKey(QStringLiteral("corvane_filesynchash"));
    if (!archive.isEmpty()) {
        const QVariantMap hashes = fnd::ArchiveCodec::decode(archive).toMap();
        const QString md5 = config->md5real();
        for (auto it = hashes.cbegin(); it != hashes.cend(); ++it) {
            if (isEqualToMd5(it.value().toString(), md5))
                config->setString(attr::kCloudurl, QStringLiteral("dropbox://") + it.key());
        }
    }
    return config;
}

// Reading a title can write to the store: missing settings are created, and an empty title is
// filled from the file name and kept. A later change of the file name does not alter a title
// already stored.
QString CvModelTool::getBookMd5Title(const QString &md5)
{
    if (md5.isNull())
        return {};
    const auto config = getBookConfigFromMd5(md5);
    const auto book = getBookFromMd5(md5);
    // Only the last suffix is cut, so "Notes.v2.pdf" gives "Notes.v2".
    const QString fileTitle = book ? QFileInfo(book->file()).completeBaseName() : QString();
    if (!config)
        return book ? fileTitle : QString();
    if (config->title().isEmpty() && book)
        config->setString(attr::kTitle, fileTitle);
    return config->title();
}

QString CvModelTool::getBookTitle(const std::shared_ptr<CvBook> &book)
{
    return book ? getBookMd5Title(book->md5real()) : QString();
}

void CvModelTool::setFileDeletionFailedHandler(FileDeletionFailedHandler handler)
{
    deletionFailedHandler() = std::move(handler);
}

// Removes the book record, then its file, then notes the deletion in the settings. True means that
// the record was deleted; a file that was refused or could not be removed does not change the
// result.
bool CvModelTool::deleteBookByMd5(const QString &md5)
{
    const auto context = managedObjectContext();
    const auto book = getBookFromMd5(md5);
    if (!book || !context || book->file().isEmpty())
        return false;
    // Both values are copied before the record is deleted, since the steps below still need them.
    const QString file = book->file();
    const QString md5real = book->md5real();
    context->deleteObject(book);

    const QString path = libraryFilePath(file);
    if (path.isEmpty()) {
        qWarning("Delete file refused: \"%s\" is not a file of the library folder", qPrintable(file));
    } else if (QFileInfo(path).isDir()) {
        qWarning("Delete file refused: \"%s\" is a folder", qPrintable(file));
    } else {
        QFile document(path);
        // remove() also fails for a file that is already gone, so the handler is called only if
        // something still exists at the path. The two refusals above are just logged.
        if (!document.remove() && QFileInfo::exists(path)) {
            qWarning("Delete file error:%s", qPrintable(document.errorString()));
            if (deletionFailedHandler())
                deletionFailedHandler()(path);
        }
    }

    if (auto setting = sharedInstance()->getSetting()) {
        // uistatus() is edited as a local copy, so the extended list has to be put back into the
        // map and the map into the setting.
        QVariantMap status = setting->uistatus();
        QVariantList deleted = status.value(QStringLiteral("delbooks")).toList();
        deleted.append(QVariantMap { { attr::kMd5, md5real }, { attr::kFile, file } });
        status.insert(QStringLiteral("delbooks"), deleted);
        setting->setUistatus(status);
    }
    return true;
}

// Returns the notebooks tied to this book that have no notes from other books. No value means bad
// input or that no notebook refers to the book; an empty list means that some do, but each was
// ruled out.
std::optional<QList<std::shared_ptr<CvTopic>>> CvModelTool::getAssociatedTopicsOfBook(const QString &md5)
{
    const auto context = managedObjectContext();
    if (md5.isNull() || !context)
        return std::nullopt;
    const QueryFragment fragment = md5FormatString(attr::kLocalbookmd5, md5);
    QVariantList arguments = fragment.arguments;
    // Arguments are matched to placeholders by position, so the one for booklist must follow those
    // of the fragment: four plus one for a 64-character identity, two plus one otherwise.
    arguments.append(md5);
    const FetchRequest request(entity::kTopic,
        Predicate::fromFormat(QStringLiteral("(") + fragment.format
                + QStringLiteral(" or booklist contains[cd] %@) and historydate = nil"),
            arguments));
    const auto topics = typed<CvTopic>(context->fetchObjects(request));
    if (topics.isEmpty())
        return std::nullopt;
    QList<std::shared_ptr<CvTopic>> out;
    for (const auto &topic : topics) {
        if (topic->isDeleted())
            continue;
        // Notes may carry the long identity or its first 32 characters, so both forms count as
        // this book.
        const FetchRequest others(entity::kBookNote,
            Predicate::format(QStringLiteral("topicid = %@ and bookmd5 != %@ and bookmd5 != %@"),
                topic->topicid(), md5, md5.left(32)));
        if (context->count(others) == 0)
            out.append(topic);
    }
    return out;
}

// The reverse of getAssociatedTopicsOfBook(): the notebook's books that have no notes in another
// notebook, its local book first and then those of booklist in order.
QList<std::shared_ptr<CvBook>> CvModelTool::getAssociatedBooksOfTopic(const QString &topicId)
{
    QList<std::shared_ptr<CvBook>> out;
    const auto context = managedObjectContext();
    const auto topic = getTopicFromId(topicId);
    if (!topic || !context)
        return out;
    QList<std::shared_ptr<CvBook>> books;
    QStringList seen;
    // Identities without a book record are dropped. Comparing md5real() of the record found, not
    // the text of the entry, lets a book listed in both its short and long form count once.
    const auto collect = [&](const QString &md5) {
        const auto book = getBookFromMd5(md5);
        if (book && !seen.contains(book->md5real())) {
            seen.append(book->md5real());
            books.append(book);
        }
    };
    if (!topic->localbookmd5().isNull())
        collect(topic->localbookmd5());
    for (const QString &piece : topic->booklist().split(QLatin1Char('|'), Qt::SkipEmptyParts))
        collect(piece);
    for (const auto &book : books) {
        const QString h = book->md5real();
        const FetchRequest others(entity::kBookNote,
            Predicate::format(
                QStringLiteral("topicid != %@ and (bookmd5 = %@ or bookmd5 = %@)"), topicId, h, h.left(32)));
        if (context->count(others) == 0)
            out.append(book);
    }
    return out;
}

void CvModelTool::addBook(const QString &md5, const QString &topicId)
{
    if (md5.isNull())
        return;
    const auto topic = getTopicFromId(topicId);
    if (!topic)
        return;
    const QString list = topic->booklist().isNull() ? QStringLiteral("") : topic->booklist();
    // This is a substring test, so a short identity is also taken as present when the list holds
    // the long one that begins with it. The notebook's local book is never added to its extra
    // books.
    if (list.contains(md5) || isEqualToMd5(md5, topic->localbookmd5()))
        return;
    topic->setBooklist(list.isEmpty() ? md5 : list + QLatin1Char('|') + md5);
}

void CvModelTool::removeBook(const QString &md5, const QString &topicId)
{
    const auto topic = getTopicFromId(topicId);
    if (!topic || md5.isNull())
        return;
    const QString list = topic->booklist().isNull() ? QStringLiteral("") : topic->booklist();
    // A quick test on the first 32 characters, which occur in both the short and the long form of
    // an entry; the loop below then decides entry by entry. The local book is left alone.
    if (!list.contains(md5.left(32)) || isEqualToMd5(md5, topic->localbookmd5()))
        return;
    QStringList kept;
    for (const QString &piece : list.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (!isEqualToMd5(piece, md5))
            kept.append(piece);
    }
    // An emptied list is stored as an empty string, not as nil.
    topic->setValue(attr::kBooklist, kept.isEmpty() ? QStringLiteral("") : kept.join(QLatin1Char('|')));
}
