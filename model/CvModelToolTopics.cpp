// Notebook lookups of the store facade: notebooks by book and by the library's books, the
// library's notebook search, the user's own notebook of a book, the bookmark notebook, deleting a
// notebook, and the first note of a subtree that has a place in a book.
//
// Every identity, id, tag and search word is a bound predicate argument: a word holding quotes,
// "%" or "\" matches itself and can neither break a query nor widen it.
#include "model/CvModelTool.h"

#include "base/BookIdentity.h"
#include "model/AppStoreServices.h"
#include "model/BookNoteCount.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvBookNote.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/EverNoteSyncManager.h"
#include "model/ModelNotifications.h"
#include "model/StoreQuery.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Uuid.h"

#include <QCoreApplication>
#include <QRegularExpression>

using store::FetchRequest;

namespace {

const QString kObjectID = QStringLiteral("objectID");
// The bookmark notebook has this id on every device, so bookmarks of all devices meet in it.
const QString kBookmarkTopicId = QStringLiteral("B8A3326A-A857-4C43-9C5D-FF49131DAE4A");

const QStringList kLibraryListKeys { kObjectID, attr::kLastvisit, attr::kLocalbookmd5, attr::kTopicid };
const QStringList kSearchKeys { kObjectID, attr::kLastvisit, attr::kLocalbookmd5, attr::kTopicid, attr::kDate,
    attr::kTitle, attr::kForumid, attr::kBooklist };

struct TopicQuery
{
    QString format;
    QVariantList arguments;
};

QList<std::shared_ptr<CvTopic>> newestFirst(
    const std::shared_ptr<store::Context> &context, const TopicQuery &query)
{
    return StoreQuery(context, entity::kTopic, query.format, query.arguments)
        .sortBy(attr::kLastvisit, false)
        .as<CvTopic>();
}

// Dictionaries of `keys`, newest visit first; "objectID" among the keys answers the record's id.
QList<QVariantMap> newestFirstRows(
    const std::shared_ptr<store::Context> &context, const TopicQuery &query, const QStringList &keys)
{
    if (!context)
        return {};
    FetchRequest request(entity::kTopic);
    request.setPredicate(query.format, query.arguments);
    request.setSortDescriptors({ store::SortDescriptor::desc(attr::kLastvisit) });
    request.setResultType(FetchRequest::ResultType::Dictionaries);
    QStringList properties = keys;
    if (properties.removeAll(kObjectID) > 0)
        request.setObjectIdKey(kObjectID);
    request.setPropertiesToFetch(properties);
    return context->fetchDictionaries(request);
}

// Both identities of every library book (the long one only where a book has it).
QVariantList libraryIdentities(const std::shared_ptr<store::Context> &context)
{
    QVariantList out;
    for (const auto &row :
        StoreQuery(context, entity::kBook).properties({ attr::kMd5, attr::kMd5long }).dictionaries()) {
        for (const SchemaName key : { attr::kMd5, attr::kMd5long }) {
            const QVariant value = row.value(key);
            if (value.isValid())
                out.append(value);
        }
    }
    return out;
}

void appendIdentities(QVariantList &to, const QVariant &md5, const QVariant &md5long)
{
    if (md5.isValid())
        to.append(md5);
    if (md5long.isValid())
        to.append(md5long);
}

TopicQuery scopeQuery(const QStringList &md5s, CvModelTool::TopicScope scope)
{
    return { scope == CvModelTool::TopicScope::ReceivedShares
            ? QStringLiteral("localbookmd5 in %@ and (historydate != nil and forumid != nil)")
            : QStringLiteral("localbookmd5 in %@ and historydate = nil"),
        { md5s } };
}

TopicQuery libraryQuery(const std::shared_ptr<store::Context> &context)
{
    return { QStringLiteral("localbookmd5 in %@ and historydate = nil"), { libraryIdentities(context) } };
}

// The library search as one predicate. The range is "bounded" when a tag is chosen or notebooks
// without a library book are left out: it is then the books B and notebooks T the tags give.
// Notebooks filed under a tag whose name holds the text (BT, TT) are or-ed in after the words.
TopicQuery searchQuery(CvModelTool &tool, const QString &text, const QString &tag,
    const CvModelTool::TopicSearchOptions &options)
{
    const auto context = tool.managedObjectContext();
    const bool hasTag = !tag.isEmpty();
    const bool bounded = hasTag || !options.includingNoBook;

    QVariantList books; // B
    QVariantList topics; // T
    if (!options.includingNoBook) {
        if (hasTag) {
            for (const auto &row : tool.getAllBooksByTagAsID(tag))
                appendIdentities(books, row.value(attr::kMd5), row.value(attr::kMd5long));
        } else {
            books = libraryIdentities(context);
        }
    } else if (hasTag) {
        for (const auto &config : tool.getAllBookConfigsByTag(tag))
            appendIdentities(books, config->value(attr::kMd5), config->value(attr::kMd5long));
        for (const auto &row : tool.getAllTopicsByTagAsID(tag))
            topics.append(row.value(attr::kTopicid));
    }

    QStringList tagBooks; // BT
    QStringList tagTopics; // TT
    if (!hasTag && !text.isEmpty()) {
        QStringList range;
        for (const QVariant &md5 : books)
            range.append(md5.toString());
        tagBooks = tool.searchBookmd5sByTagName(
            text, options.includingNoBook ? std::nullopt : std::optional<QStringList>(range));
        if (options.includingNoBook)
            tagTopics = tool.searchTopicidsByTagName(text);
    }

    TopicQuery query;
    if (options.includingForum) {
        query.format = bounded
            ? QStringLiteral(
                "(localbookmd5 in %@ or topicid in %@) and (forumid != nil or historydate = nil)")
            : QStringLiteral("localbookmd5 != nil and (forumid != nil or historydate = nil)");
    } else if (!bounded) {
        query.format = options.includingHidden ? QStringLiteral("localbookmd5 != nil")
                                               : QStringLiteral("localbookmd5 != nil and historydate = nil");
    } else {
        // "Uncategorized" with the items' own tags: untagged notebooks whose main book is untagged.
        const QString join = tag == CvModelTool::kUncategorizedTag && options.includingNoBook
            ? QStringLiteral("and")
            : QStringLiteral("or");
        query.format = QStringLiteral("(localbookmd5 in %@ %1 topicid in %@)").arg(join);
        if (!options.includingHidden)
            query.format += QStringLiteral(" and historydate = nil");
    }
    if (bounded)
        query.arguments << QVariant(books) << QVariant(topics);

    static const QRegularExpression kSpace(QStringLiteral("\\s+"));
    for (const QString &word : text.split(kSpace, Qt::SkipEmptyParts)) {
        query.format = QStringLiteral("(%1) and (title contains[cd] %@)").arg(query.format);
        query.arguments << word;
    }

    QString tail;
    if (options.includingForum)
        tail = QStringLiteral(
            "((localbookmd5 in %@ or topicid in %@) and (forumid != nil or historydate = nil))");
    else if (options.includingHidden)
        tail = QStringLiteral("((localbookmd5 in %@ or topicid in %@))");
    else
        tail = QStringLiteral("((localbookmd5 in %@ or topicid in %@) and historydate = nil)");
    query.format = QStringLiteral("(%1) or %2").arg(query.format, tail);
    query.arguments << QVariant(tagBooks) << QVariant(tagTopics);
    return query;
}

QString newUuid()
{
    const AppStoreServices *services = AppStoreServices::current();
    return services ? services->GetUUID() : fnd::Uuid::createString();
}

// The signed-in note-service account: user name (null when nobody is signed in) and its
// China-service flag.
struct NoteServiceAccount
{
    QString userName;
    bool china = false;
};

NoteServiceAccount signedInAccount()
{
    NoteServiceAccount account;
    const AppStoreServices *services = AppStoreServices::current();
    if (!services || !services->evernoteSyncManager())
        return account;
    if (const auto info = services->evernoteSyncManager()->userInfo()) {
        const QVariant name = info->value(QStringLiteral("username"));
        if (name.isValid())
            account.userName = name.toString();
        account.china = info->value(attr::kIschina).toBool();
    }
    return account;
}

// A notebook is the user's own unless it is bound to the note service under another account
// (or another service region) or is a notebook another account shares with the user.
bool isMine(const CvTopic &topic, const NoteServiceAccount &account)
{
    if (topic.syncmode().toInt() != 2 || topic.isNil(attr::kAuthor))
        return true;
    return !account.userName.isNull() && topic.string(attr::kAuthor) == account.userName
        && topic.boolValue(attr::kIschina) == account.china && !topic.boolValue(attr::kIslink);
}

} // namespace

QList<std::shared_ptr<CvTopic>> CvModelTool::getTopicsOfBook(const QString &md5)
{
    // An empty identity would match every notebook by prefix (the bookmark notebook's main book
    // is the empty text, so callers do pass it).
    if (md5.isEmpty())
        return {};
    const QueryFragment fragment = md5FormatString(attr::kLocalbookmd5, md5);
    return StoreQuery(managedObjectContext(), entity::kTopic,
        fragment.format + QStringLiteral(" and historydate = nil"), fragment.arguments)
        .as<CvTopic>();
}

QList<std::shared_ptr<CvTopic>> CvModelTool::getTopicsOfBooks(const QStringList &md5s, TopicScope scope)
{
    return newestFirst(managedObjectContext(), scopeQuery(md5s, scope));
}

QList<QVariantMap> CvModelTool::getTopicsOfBooksAsID(const QStringList &md5s, TopicScope scope)
{
    return newestFirstRows(managedObjectContext(), scopeQuery(md5s, scope), { attr::kTopicid });
}

QList<std::shared_ptr<CvTopic>> CvModelTool::getRefTopicsOfBook(const QString &md5)
{
    if (md5.isNull())
        return {};
    return StoreQuery(managedObjectContext(), entity::kTopic,
        QStringLiteral("booklist contains[cd] %@ and historydate = nil"), { md5 })
        .as<CvTopic>();
}

QStringList CvModelTool::getRefTopicsOfBookList(const QStringList &md5s)
{
    const auto context = managedObjectContext();
    QStringList visible;
    for (const auto &row : StoreQuery(context, entity::kTopic, QStringLiteral("historydate = nil"))
                               .properties({ attr::kTopicid })
                               .dictionaries())
        visible.append(row.value(attr::kTopicid).toString());
    QStringList identities = md5s;
    for (const QString &md5 : md5s) {
        if (md5.size() == 64)
            identities.append(md5.left(32));
    }
    QStringList out;
    for (const auto &row : StoreQuery(context, entity::kBookNote,
             QStringLiteral("bookmd5 in %@ and topicid in %@"), { identities, visible })
                               .properties({ attr::kTopicid })
                               .groupBy({ attr::kTopicid })
                               .dictionaries())
        out.append(row.value(attr::kTopicid).toString());
    return out;
}

QList<std::shared_ptr<CvTopic>> CvModelTool::getTopics()
{
    const auto context = managedObjectContext();
    return newestFirst(context, libraryQuery(context));
}

QList<QVariantMap> CvModelTool::getTopicsAsID()
{
    const auto context = managedObjectContext();
    return newestFirstRows(context, libraryQuery(context), kLibraryListKeys);
}

QList<std::shared_ptr<CvTopic>> CvModelTool::searchTopics(
    const QString &text, const QString &tag, TopicSearchOptions options)
{
    return newestFirst(managedObjectContext(), searchQuery(*this, text, tag, options));
}

QList<QVariantMap> CvModelTool::searchTopicsAsID(
    const QString &text, const QString &tag, TopicSearchOptions options)
{
    return newestFirstRows(managedObjectContext(), searchQuery(*this, text, tag, options), kSearchKeys);
}

QString CvModelTool::getDefaultTopicTitle(const std::shared_ptr<CvBook> &book)
{
    return QCoreApplication::translate("Localizable", "DefaultTopicPrefix") + getBookTitle(book);
}

QString CvModelTool::getMyTopicOfBook(const std::shared_ptr<CvBook> &book)
{
    const auto context = managedObjectContext();
    if (!book || !context)
        return {};
    const QString md5 = book->md5real();
    const NoteServiceAccount account = signedInAccount();
    const QVariant thumbnail = book->value(attr::kThumbnail);
    const QDateTime now = fnd::Clock::now();

    // A found notebook gets the book's cover and a title when it has none.
    const auto adopt = [&](CvTopic &topic) {
        if (thumbnail.isValid() && topic.listValue(attr::kThumbnails).isEmpty())
            topic.setValue(attr::kThumbnails, QVariantList { thumbnail });
        if (topic.title().isEmpty())
            topic.setTitle(getDefaultTopicTitle(book));
    };
    const auto make = [&](bool hidden) {
        auto topic = store::recordCast<CvTopic>(context->insertNewObject(entity::kTopic));
        if (!topic)
            return topic;
        topic->setTopicid(newUuid());
        topic->setValue(attr::kDate, now);
        topic->setLocalbookmd5(md5);
        if (hidden)
            topic->setValue(attr::kHistorydate, now);
        if (thumbnail.isValid())
            topic->setValue(attr::kThumbnails, QVariantList { thumbnail });
        topic->setTitle(getDefaultTopicTitle(book));
        topic->setValue(attr::kLastvisit, now);
        return topic;
    };

    const QueryFragment main = md5FormatString(attr::kLocalbookmd5, md5);
    QVariantList arguments = main.arguments;
    arguments << md5;
    const auto topics = StoreQuery(context, entity::kTopic,
        QStringLiteral("((%1) or booklist contains %@) and historydate = nil and "
                       "(islink = nil or islink = NO)")
            .arg(main.format),
        arguments)
                            .as<CvTopic>();
    for (const auto &topic : topics) {
        if (isEqualToMd5(topic->localbookmd5(), md5) && isMine(*topic, account)) {
            adopt(*topic);
            return topic->topicid();
        }
    }
    for (const auto &topic : topics) {
        if (!isMine(*topic, account))
            continue;
        adopt(*topic);
        // The book also gets a hidden notebook of its own, once: making one on every call would
        // pile up a hidden notebook per opening of the book.
        bool hasHistory = false;
        for (const auto &hidden : StoreQuery(context, entity::kTopic,
                 main.format
                     + QStringLiteral(" and historydate != nil and forumid = nil and "
                                      "(islink = nil or islink = NO)"),
                 main.arguments)
                                      .as<CvTopic>()) {
            if (isEqualToMd5(hidden->localbookmd5(), md5) && isMine(*hidden, account)) {
                hasHistory = true;
                break;
            }
        }
        if (!hasHistory)
            make(true);
        return topic->topicid();
    }
    const auto topic = make(false);
    if (!topic)
        return {};
    setTopicDirty(topic->topicid());
    return topic->topicid();
}

int getNoteCountOfBook(CvModelTool &tool, const QString &bookmd5)
{
    return int(StoreQuery(tool.managedObjectContext(), entity::kBookNote,
        QStringLiteral("bookmd5 = %@ and groupnoteid = nil and topicid != %@"), { bookmd5, kBookmarkTopicId })
                   .properties({ attr::kNoteid })
                   .dictionaries()
                   .size());
}

std::shared_ptr<CvTopic> CvModelTool::getBookmarkTopic()
{
    // The bookmarks live in the live store whatever tool is asked.
    CvModelTool *tool = sharedInstance();
    if (auto topic = tool->getTopicFromId(kBookmarkTopicId))
        return topic;
    const auto context = tool->managedObjectContext();
    if (!context)
        return nullptr;
    auto topic = store::recordCast<CvTopic>(context->insertNewObject(entity::kTopic));
    if (!topic)
        return nullptr;
    const QDateTime now = fnd::Clock::now();
    topic->setTopicid(kBookmarkTopicId);
    topic->setValue(attr::kDate, now);
    topic->setLocalbookmd5(QStringLiteral(""));
    topic->setTitle(QStringLiteral("BOOKMARKS"));
    topic->setValue(attr::kLastvisit, now);
    topic->setValue(attr::kHistorydate, now);
    tool->setTopicDirty(kBookmarkTopicId);
    EditCommit::save(*tool, EditCommit::Notice::ByCaller);
    return topic;
}

QList<int> CvModelTool::getBookmarkedPagesOfBook(const QString &md5)
{
    QList<int> pages;
    if (md5.isNull())
        return pages;
    for (const auto &row : StoreQuery(managedObjectContext(), entity::kBookNote,
             QStringLiteral("topicid = %@ and startpage != nil and bookmd5 = %@"), { kBookmarkTopicId, md5 })
                               .properties({ attr::kNoteid, attr::kStartpage })
                               .dictionaries())
        pages.append(row.value(attr::kStartpage).toInt());
    return pages;
}

void CvModelTool::deleteTopic(const QString &topicId)
{
    const auto context = managedObjectContext();
    const auto topic = getTopicFromId(topicId);
    if (!topic || !context)
        return;
    const QString evernoteId = topic->string(attr::kEvernoteid);
    if (!evernoteId.isEmpty() && topic->syncmode().toInt() == 2 && !topic->boolValue(attr::kIslink))
        fnd::NotificationCenter::defaultCenter().post(notif::kDeleteTopicFromEvernote,
            static_cast<const void *>(this), QVariantMap { { QStringLiteral("notebookGuid"), evernoteId } });

    QSet<QString> mediaKeys;
    for (const auto &note :
        StoreQuery(context, entity::kBookNote, QStringLiteral("topicid = %@"), { topicId })
            .as<CvBookNote>()) {
        for (const QString &key : note->string(attr::kMediaList).split(QLatin1Char('-'), Qt::SkipEmptyParts))
            mediaKeys.insert(key);
        // Pending review rows of a deleted note would keep counting as due in the all-notebook
        // counts and fire reminders for nothing.
        clearDueOfNote(note->noteid());
        context->deleteObject(note);
    }
    context->deleteObject(topic);

    // The deleted notes are pending deletions, which the counts leave out already. A count that
    // fails keeps the media: -1 is not "no note lists it".
    for (const QString &key : std::as_const(mediaKeys)) {
        if (StoreQuery(context, entity::kBookNote, QStringLiteral("media_list contains %@"), { key })
                .countOrFail()
            != 0)
            continue;
        if (const auto media
            = StoreQuery(context, entity::kMedia, QStringLiteral("md5 = %@"), { key }).first())
            context->deleteObject(media);
    }
    for (const auto &copy :
        StoreQuery(context, entity::kBookNoteSync, QStringLiteral("topicid = %@"), { topicId }).objects())
        context->deleteObject(copy);
}

std::shared_ptr<CvBookNote> CvModelTool::getFirstNoteOnBook(const std::shared_ptr<CvBookNote> &note)
{
    QSet<QString> visited;
    return firstNoteOnBook(note, visited);
}

std::shared_ptr<CvBookNote> CvModelTool::firstNoteOnBook(
    const std::shared_ptr<CvBookNote> &note, QSet<QString> &visited)
{
    // Each note is searched once per call: a child list leading back into the subtree (sync,
    // imports) ends the walk instead of recursing without end.
    if (!note || visited.contains(note->noteid()))
        return nullptr;
    visited.insert(note->noteid());
    if (note->startpage().isValid())
        return note;
    const QString linked = note->noteidOnBook();
    if (!linked.isEmpty()) {
        if (auto found = getNoteFromId(linked))
            return found;
    }
    for (const QString &childId : mindlinksToArray(note->mindlinks())) {
        if (childId.isEmpty())
            continue;
        if (auto found = firstNoteOnBook(getNoteFromId(childId), visited))
            return found;
    }
    return nullptr;
}
