#include "model/NoteListing.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/NoteListFilter.h"
#include "model/NoteListOrder.h"
#include "model/StoreQuery.h"
#include "platform/foundation/Clock.h"

#include <optional>

namespace {

// The topmost ancestor of an entry (the entry itself for a root). The parents form a forest while
// the list is built (the repair never links a loop), so the walk ends; the bound keeps it finite
// on any other input.
NoteInfo *topmost(NoteInfo *entry, qsizetype bound)
{
    for (qsizetype steps = 0; steps <= bound; ++steps) {
        const auto parent = entry->parentNote.lock();
        if (!parent)
            return entry;
        entry = parent.get();
    }
    return entry;
}

// The number of ancestors of an entry, under the same bound.
int ancestorCount(const NoteInfo &entry, qsizetype bound)
{
    int count = 0;
    for (auto parent = entry.parentNote.lock(); parent && count < bound; parent = parent->parentNote.lock())
        ++count;
    return count;
}

QList<std::shared_ptr<CvBookNote>> fetchNotes(
    const QStringList &topicIds, const NoteListFilter::Conditions &conditions, const CvTopic *topic)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const bool one = topicIds.size() == 1;
    std::optional<QVariantMap> review;
    const QString reviewTopic = topic ? topic->topicid() : QString();
    if (conditions.onlyDue)
        review = tool->getDueNotes(reviewTopic);
    else if (conditions.onlyQueue)
        review = tool->getQueueNotes(reviewTopic);

    QString format = one ? QStringLiteral("topicid = %@ and groupnoteid = nil")
                         : QStringLiteral("topicid in %@ and groupnoteid = nil");
    QVariantList arguments { one ? QVariant(topicIds.first()) : QVariant(topicIds) };
    if (review) {
        format += QStringLiteral(" and noteid in %@");
        arguments.append(QVariant(review->keys()));
    }
    format += conditions.format + QStringLiteral(" and zindex >= 0");
    arguments += conditions.arguments;

    StoreQuery query(tool->managedObjectContext(), entity::kBookNote, format, arguments);
    if (!one)
        query.limit(NoteListing::kMultiNotebookLimit);
    return query.as<CvBookNote>();
}

// Links every listed child to its parent and drops, from the stored child lists, the ids that
// would give a note a second parent or close a loop.
void linkAndRepair(const NoteInfoList &list, const QHash<QString, std::shared_ptr<NoteInfo>> &byId)
{
    const QLatin1Char bar('|');
    for (const auto &entry : list) {
        const QString links = entry->note->mindlinks();
        if (links.isEmpty())
            continue;
        const QStringList children = links.split(bar);
        QStringList kept;
        bool changed = false;
        for (qsizetype i = 0; i < children.size(); ++i) {
            const auto child = byId.value(children[i]);
            if (child && (!child->parentNote.expired() || topmost(entry.get(), list.size()) == child.get())) {
                changed = true;
                continue;
            }
            if (child) {
                child->parentNote = entry;
                child->parentIndex = int(i);
            }
            kept.append(children[i]);
        }
        if (changed) {
            entry->note->setMindlinks(kept.join(bar));
            entry->note->setNote_date(fnd::Clock::now());
        }
    }
}

std::optional<QHash<QString, int>> rootOrderOf(const CvTopic *topic)
{
    if (!topic)
        return std::nullopt;
    QHash<QString, int> order;
    int place = 0;
    for (const QString &id : topic->mindlinks().split(QLatin1Char('|'))) {
        if (!id.isEmpty())
            order.insert(id, place++);
    }
    return order;
}

} // namespace

NoteInfoList NoteListing::listNotesInTopics(const QStringList &topicIds, const QString &filter)
{
    const auto topic
        = topicIds.size() == 1 ? CvModelTool::sharedInstance()->getTopicFromId(topicIds.first()) : nullptr;
    const NoteListFilter::Conditions conditions
        = filter.isEmpty() ? NoteListFilter::Conditions {} : NoteListFilter::parse(filter, topic.get());

    QList<std::shared_ptr<CvBookNote>> notes = fetchNotes(topicIds, conditions, topic.get());
    if (conditions.onlyQA)
        notes.removeIf([](const std::shared_ptr<CvBookNote> &note) { return note->qaPartCount() <= 1; });

    NoteInfoList list;
    list.reserve(notes.size());
    QHash<QString, std::shared_ptr<NoteInfo>> byId;
    byId.reserve(notes.size());
    for (const auto &note : notes) {
        auto entry = std::make_shared<NoteInfo>();
        entry->note = note;
        byId.insert(note->noteid(), entry);
        list.append(std::move(entry));
    }

    linkAndRepair(list, byId);

    for (const auto &entry : list) {
        const qsizetype at = topicIds.indexOf(entry->note->topicid());
        if (at >= 0)
            entry->topicIndex = int(at);
        entry->level = ancestorCount(*entry, list.size());
    }

    // Each root keeps the entry of its subtree that comes first in book order; of equals, the last.
    QHash<const NoteInfo *, NoteListOrder::BookKey> minKeys;
    for (const auto &entry : list) {
        if (!entry->note->startpage().isValid())
            continue;
        NoteInfo *root = topmost(entry.get(), list.size());
        const NoteListOrder::BookKey key = NoteListOrder::keyOf(*entry->note);
        const auto current = minKeys.constFind(root);
        if (current == minKeys.cend() || NoteListOrder::bookOrder(*current, key) >= 0) {
            root->minInfo = entry;
            minKeys.insert(root, key);
        }
    }

    return NoteListOrder::sorted(list, rootOrderOf(topic.get()));
}

int NoteListing::getNoteLevel(const QString &noteId, const QHash<QString, std::shared_ptr<NoteInfo>> &noteMap)
{
    const auto entry = noteMap.value(noteId);
    // Bounded by the map's size: a map whose parents loop still answers.
    return entry ? ancestorCount(*entry, noteMap.size()) : 0;
}
