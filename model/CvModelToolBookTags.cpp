// Book tags of the store facade: the tag tree kept in "|"-joined child lists (`taglinks`), the
// tag lists (`taglist`) of book settings and notebooks, the items of a tag with its sub-tags, the
// searches by tag name, and deleting a tag or a subtree with the deletion recorded for sync.
//
// Child lists come from other devices and imports and may lead back to an ancestor. Every walk
// keeps the set of tags it has expanded and expands each once per call, so a cycle ends the walk
// instead of recursing without end.
#include "model/CvModelTool.h"

#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvBookTag.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "model/StoreQuery.h"

const QString CvModelTool::kUncategorizedTag = QStringLiteral("Uncategorized");

namespace {

// Room made up front in the sets of the name searches (large libraries collect thousands).
constexpr qsizetype kSetRoom = 1543;

QStringList entries(const QString &list)
{
    return list.split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

// The entries joined again; nil (a null string) when none is left.
QString joinedOrNil(const QStringList &list)
{
    return list.isEmpty() ? QString() : list.join(QLatin1Char('|'));
}

// Drops the first entry equal to `id` from a "|"-joined list attribute and stores the list back
// without empty entries (nil when empty), also when the id was absent.
void removeFirstEntry(CvRecord &record, const QString &key, const QString &id)
{
    QStringList list = entries(record.string(key));
    list.removeOne(id);
    record.setString(key, joinedOrNil(list));
}

template <class T> QList<store::RecordPtr> records(const QList<std::shared_ptr<T>> &typed)
{
    return QList<store::RecordPtr>(typed.cbegin(), typed.cend());
}

// Ids of the tag and its sub-tags in pre-order (a tag's own items come before its children's),
// each once; ids without a record are skipped with their subtree. Empty for an unknown tag.
QStringList tagSubtree(CvModelTool &tool, const QString &tagId)
{
    QStringList out;
    QSet<QString> expanded;
    QStringList pending { tagId }; // a stack: the next tag to expand is last
    while (!pending.isEmpty()) {
        const QString id = pending.takeLast();
        if (expanded.contains(id))
            continue;
        const auto tag = tool.getBookTag(id);
        if (!tag)
            continue;
        expanded.insert(id);
        out.append(id);
        const QStringList children = entries(tag->taglinks());
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            pending.append(*it);
    }
    return out;
}

// The items `fetch` answers for each tag, each item once by `key` (first occurrence kept).
template <class Item, class Fetch, class Key>
QList<Item> itemsOnce(const QStringList &tagIds, const Fetch &fetch, const Key &key)
{
    QList<Item> out;
    QSet<QString> seen;
    for (const QString &id : tagIds) {
        for (const Item &item : fetch(id)) {
            const QString k = key(item);
            if (!seen.contains(k)) {
                seen.insert(k);
                out.append(item);
            }
        }
    }
    return out;
}

// The tag tree's expansion for getAllSubtags(): adds each tag's id and, once per id, its children
// fetched as dictionaries.
void expandSubtags(const std::shared_ptr<store::Context> &context, const QList<QVariantMap> &tags,
    QStringList &out, QSet<QString> &listed, QSet<QString> &expanded)
{
    for (const QVariantMap &tag : tags) {
        const QString id = tag.value(attr::kTagid).toString();
        if (!listed.contains(id)) {
            listed.insert(id);
            out.append(id);
        }
        if (expanded.contains(id))
            continue;
        expanded.insert(id);
        const QVariant links = tag.value(attr::kTaglinks);
        if (!links.isValid())
            continue;
        const auto children = StoreQuery(
            context, entity::kBookTag, QStringLiteral("tagid in %@"), { entries(links.toString()) })
                                  .properties({ attr::kTagid, attr::kTaglinks })
                                  .dictionaries();
        expandSubtags(context, children, out, listed, expanded);
    }
}

// The ids of every tag whose name holds `name` and of all their sub-tags.
QStringList tagsNamed(CvModelTool &tool, const QString &name)
{
    if (name.isNull())
        return {};
    return tool.getAllSubtags(StoreQuery(
        tool.managedObjectContext(), entity::kBookTag, QStringLiteral("tagname contains[cd] %@"), { name })
                                  .properties({ attr::kTagid, attr::kTaglinks })
                                  .dictionaries());
}

} // namespace

QList<std::shared_ptr<CvBookTag>> CvModelTool::getBookTags()
{
    return StoreQuery(managedObjectContext(), entity::kBookTag).as<CvBookTag>();
}

std::shared_ptr<CvBookTag> CvModelTool::getBookTag(const QString &tagId)
{
    if (tagId.isNull())
        return nullptr;
    return store::recordCast<CvBookTag>(
        StoreQuery(managedObjectContext(), entity::kBookTag, QStringLiteral("tagid = %@"), { tagId })
            .first());
}

std::shared_ptr<CvBookTag> CvModelTool::getParentBookTag(const QString &tagId)
{
    if (tagId.isNull())
        return nullptr;
    return store::recordCast<CvBookTag>(StoreQuery(
        managedObjectContext(), entity::kBookTag, QStringLiteral("taglinks contains[cd] %@"), { tagId })
                                            .first());
}

QList<std::shared_ptr<CvBookTag>> CvModelTool::getTagLinkers(const QString &tagId)
{
    if (tagId.isNull())
        return {};
    return StoreQuery(
        managedObjectContext(), entity::kBookTag, QStringLiteral("taglinks contains %@"), { tagId })
        .as<CvBookTag>();
}

QList<std::shared_ptr<CvBookTag>> CvModelTool::getBookTags(const std::shared_ptr<CvBook> &book)
{
    const auto config = book ? getBookConfigFromMd5(book->md5real()) : nullptr;
    if (!config)
        return {};
    return StoreQuery(managedObjectContext(), entity::kBookTag, QStringLiteral("tagid in %@"),
        { entries(config->string(attr::kTaglist)) })
        .as<CvBookTag>();
}

QList<std::shared_ptr<CvBookTag>> CvModelTool::getTopicTags(const std::shared_ptr<CvTopic> &topic)
{
    if (!topic)
        return {};
    const auto config = getBookConfigFromMd5(topic->localbookmd5());
    const QStringList bookTags = config ? entries(config->string(attr::kTaglist)) : QStringList();
    return StoreQuery(managedObjectContext(), entity::kBookTag, QStringLiteral("tagid in %@ or tagid in %@"),
        { bookTags, entries(topic->string(attr::kTaglist)) })
        .as<CvBookTag>();
}

QList<std::shared_ptr<CvBookConfig>> CvModelTool::getBookConfigsByTag(const QString &tagId)
{
    if (tagId.isNull())
        return {};
    return StoreQuery(
        managedObjectContext(), entity::kBookConfig, QStringLiteral("taglist contains %@"), { tagId })
        .as<CvBookConfig>();
}

QList<std::shared_ptr<CvTopic>> CvModelTool::getTopicsByTag(const QString &tagId)
{
    if (tagId.isNull())
        return {};
    return StoreQuery(
        managedObjectContext(), entity::kTopic, QStringLiteral("taglist contains %@"), { tagId })
        .as<CvTopic>();
}

QList<QVariantMap> CvModelTool::getTopicsByTagAsID(const QString &tagId)
{
    if (tagId.isNull())
        return {};
    return StoreQuery(
        managedObjectContext(), entity::kTopic, QStringLiteral("taglist contains %@"), { tagId })
        .properties({ attr::kTopicid })
        .dictionaries();
}

QList<std::shared_ptr<CvBookConfig>> CvModelTool::getAllBookConfigsByTag(const QString &tagId)
{
    if (tagId == kUncategorizedTag)
        return StoreQuery(managedObjectContext(), entity::kBookConfig,
            QStringLiteral("taglist = nil or taglist = %@"), { QStringLiteral("") })
            .as<CvBookConfig>();
    return itemsOnce<std::shared_ptr<CvBookConfig>>(
        tagSubtree(*this, tagId), [this](const QString &id) { return getBookConfigsByTag(id); },
        [](const std::shared_ptr<CvBookConfig> &config) { return config->md5real(); });
}

QList<std::shared_ptr<CvTopic>> CvModelTool::getAllTopicsByTag(const QString &tagId)
{
    if (tagId == kUncategorizedTag)
        return StoreQuery(managedObjectContext(), entity::kTopic,
            QStringLiteral("taglist = nil or taglist = %@"), { QStringLiteral("") })
            .as<CvTopic>();
    return itemsOnce<std::shared_ptr<CvTopic>>(
        tagSubtree(*this, tagId), [this](const QString &id) { return getTopicsByTag(id); },
        [](const std::shared_ptr<CvTopic> &topic) { return topic->topicid(); });
}

QList<QVariantMap> CvModelTool::getAllTopicsByTagAsID(const QString &tagId)
{
    if (tagId == kUncategorizedTag)
        return StoreQuery(managedObjectContext(), entity::kTopic,
            QStringLiteral("taglist = nil or taglist = %@"), { QStringLiteral("") })
            .properties({ attr::kTopicid })
            .dictionaries();
    return itemsOnce<QVariantMap>(
        tagSubtree(*this, tagId), [this](const QString &id) { return getTopicsByTagAsID(id); },
        [](const QVariantMap &row) { return row.value(attr::kTopicid).toString(); });
}

namespace {

StoreQuery booksOfConfigs(
    const std::shared_ptr<store::Context> &context, const QList<std::shared_ptr<CvBookConfig>> &configs)
{
    QStringList md5s;
    for (const auto &config : configs)
        md5s.append(config->md5real());
    StoreQuery query(context, entity::kBook, QStringLiteral("md5 in %@ or md5long in %@"), { md5s, md5s });
    query.sortBy(attr::kLastvisit, false);
    return query;
}

} // namespace

QList<std::shared_ptr<CvBook>> CvModelTool::getAllBooksByTag(const QString &tagId)
{
    return booksOfConfigs(managedObjectContext(), getAllBookConfigsByTag(tagId)).as<CvBook>();
}

QList<QVariantMap> CvModelTool::getAllBooksByTagAsID(const QString &tagId)
{
    return booksOfConfigs(managedObjectContext(), getAllBookConfigsByTag(tagId))
        .properties({ attr::kMd5, attr::kMd5long })
        .dictionaries();
}

QStringList CvModelTool::getAllSubtags(const QList<QVariantMap> &tags)
{
    QStringList out;
    QSet<QString> listed;
    QSet<QString> expanded;
    listed.reserve(kSetRoom);
    expanded.reserve(kSetRoom);
    expandSubtags(managedObjectContext(), tags, out, listed, expanded);
    return out;
}

QStringList CvModelTool::searchBookmd5sByTagName(const QString &name, const std::optional<QStringList> &books)
{
    const auto context = managedObjectContext();
    QSet<QString> found;
    found.reserve(kSetRoom);
    for (const QString &id : tagsNamed(*this, name)) {
        for (const auto &row :
            StoreQuery(context, entity::kBookConfig, QStringLiteral("taglist contains[cd] %@"), { id })
                .properties({ attr::kMd5, attr::kMd5long })
                .dictionaries()) {
            for (const SchemaName key : { attr::kMd5, attr::kMd5long }) {
                const QVariant value = row.value(key);
                if (value.isValid())
                    found.insert(value.toString());
            }
        }
    }
    if (books)
        found.intersect(QSet<QString>(books->cbegin(), books->cend()));
    return found.values();
}

QStringList CvModelTool::searchTopicidsByTagName(const QString &name)
{
    const auto context = managedObjectContext();
    QSet<QString> found;
    found.reserve(kSetRoom);
    for (const QString &id : tagsNamed(*this, name)) {
        for (const auto &row :
            StoreQuery(context, entity::kTopic, QStringLiteral("taglist contains[cd] %@"), { id })
                .properties({ attr::kTopicid })
                .dictionaries())
            found.insert(row.value(attr::kTopicid).toString());
    }
    return found.values();
}

namespace {

// The record holding an item's tag list: settings and notebooks hold their own; a book's are in
// its settings, made when missing. Null for anything else.
std::shared_ptr<CvRecord> tagListHolder(CvModelTool &tool, const store::RecordPtr &item)
{
    if (auto config = store::recordCast<CvBookConfig>(item))
        return config;
    if (auto topic = store::recordCast<CvTopic>(item))
        return topic;
    if (auto book = store::recordCast<CvBook>(item))
        return tool.getBookConfigFromMd5(book->md5real());
    return nullptr;
}

} // namespace

void CvModelTool::addTag(const QString &tagId, const QList<store::RecordPtr> &items)
{
    if (tagId.isEmpty())
        return;
    for (const auto &item : items) {
        const auto holder = tagListHolder(*this, item);
        if (!holder)
            continue;
        QStringList list = holder->string(attr::kTaglist).split(QLatin1Char('|'));
        if (list.contains(tagId))
            continue;
        list.append(tagId);
        list.removeAll(QString());
        holder->setString(attr::kTaglist, joinedOrNil(list));
    }
}

void CvModelTool::removeTag(const QString &tagId, const QList<store::RecordPtr> &items)
{
    for (const auto &item : items) {
        const auto holder = tagListHolder(*this, item);
        if (holder && !holder->isNil(attr::kTaglist))
            removeFirstEntry(*holder, attr::kTaglist, tagId);
    }
}

void CvModelTool::removeAllTagLinkers(const QString &tagId)
{
    for (const auto &tag : getTagLinkers(tagId))
        removeFirstEntry(*tag, attr::kTaglinks, tagId);
}

void CvModelTool::deleteBookTag(const QString &tagId)
{
    if (tagId.isNull())
        return;
    const auto tag = getBookTag(tagId);
    // Stale references go too, so the lists are cleared also when no record has the id.
    removeTag(tagId, records(getBookConfigsByTag(tagId)));
    removeTag(tagId, records(getTopicsByTag(tagId)));
    removeAllTagLinkers(tagId);
    if (!tag)
        return;
    if (const auto setting = getSetting()) {
        QVariantMap status = setting->uistatus();
        QVariantList deleted = status.value(QStringLiteral("deltags")).toList();
        deleted.append(tagId);
        status.insert(QStringLiteral("deltags"), deleted);
        setting->setUistatus(status);
    }
    if (const auto context = managedObjectContext())
        context->deleteObject(tag);
}

void CvModelTool::deleteBookTagTree(const QString &tagId)
{
    QSet<QString> visited;
    deleteBookTagTree(tagId, visited);
}

void CvModelTool::deleteBookTagTree(const QString &tagId, QSet<QString> &visited)
{
    if (tagId.isNull() || visited.contains(tagId))
        return;
    visited.insert(tagId);
    // The children are read before any deletion rewrites this tag's list.
    if (const auto tag = getBookTag(tagId)) {
        for (const QString &child : entries(tag->taglinks()))
            deleteBookTagTree(child, visited);
    }
    deleteBookTag(tagId);
}
