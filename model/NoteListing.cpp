/*
 * Runs one store query built from the request and the parsed filter, wraps each note in an entry,
 * and then links, numbers and sorts the entries. The order of the steps matters: linking needs all
 * entries in the id map, levels and subtree minimums need the finished links, and the outline sort
 * reads all of these. Fetch order has a lasting effect, because the earlier of two parents keeps a
 * disputed child. Parents are held weakly, so the result's lists and map are what keep the tree
 * alive.
 */
#include "model/NoteListing.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/MergeSort.h"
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
        // The raw pointer stays usable after `parent` goes out of scope because the list being
        // built owns the entries.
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

QList<std::shared_ptr<CvBookNote>> fetchNotes(const NoteListing::Request &request,
    const NoteListFilter::Conditions &conditions, std::optional<QVariantMap> &review)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const bool one = request.topicIds.size() == 1;
    // With both review words present the due notes win and the queue is not read. `review` stays
    // unset without a review word, which keeps "no review asked" apart from "no note has a
    // review".
    if (conditions.onlyDue)
        review = tool->getDueNotes(request.reviewTopic);
    else if (conditions.onlyQueue)
        review = tool->getQueueNotes(request.reviewTopic);

    QString format = one ? QStringLiteral("topicid = %@ and groupnoteid = nil")
                         : QStringLiteral("topicid in %@ and groupnoteid = nil");
    // Arguments must be appended in the order their %@ appear in the format: notebooks, review
    // ids, requested ids, then the filter's own.
    QVariantList arguments { one ? QVariant(request.topicIds.first()) : QVariant(request.topicIds) };
    if (review) {
        format += QStringLiteral(" and noteid in %@");
        arguments.append(QVariant(review->keys()));
    }
    if (request.onlyIds) {
        format += QStringLiteral(" and noteid in %@");
        arguments.append(QVariant(*request.onlyIds));
    }
    // The sign of zindex separates hidden from visible notes. This last condition holds no %@, so
    // the filter's arguments can still close the list.
    format += conditions.format
        + (request.hidden ? QStringLiteral(" and zindex < 0") : QStringLiteral(" and zindex >= 0"));
    arguments += conditions.arguments;

    StoreQuery query(tool->managedObjectContext(), entity::kBookNote, format, arguments);
    switch (request.order) {
    case NoteListing::Request::Order::Stored:
        break;
    case NoteListing::Request::Order::NoteDateNewest:
        query.sortBy(attr::kNoteDate, false);
        break;
    case NoteListing::Request::Order::TitleAscending:
        query.sortBy(attr::kNotetitle, true);
        break;
    case NoteListing::Request::Order::HighlightDateNewest:
        query.sortBy(attr::kHighlightDate, false);
        break;
    }
    // The limit counts fetched notes. "#QA#" is applied afterwards in list(), so the final list
    // can be shorter even when more notes would match.
    if (request.limit > 0)
        query.limit(request.limit);
    return query.as<CvBookNote>();
}

// Links every listed child to its parent and drops, from the stored child lists, the ids that
// would give a note a second parent or close a loop.
bool linkAndRepair(
    const NoteInfoList &list, const QHash<QString, std::shared_ptr<NoteInfo>> &byId, bool write, bool stamp)
{
    bool repaired = false;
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
            // A child without a parent can be above this entry only as its topmost ancestor, so
            // that one comparison finds every loop, including a note that lists itself. If A lists
            // B and B lists A, with A fetched first, B's topmost ancestor is A and A is dropped
            // from B's list. An id repeated in one list fails the first test the second time.
            if (child && (!child->parentNote.expired() || topmost(entry.get(), list.size()) == child.get())) {
                changed = true;
                continue;
            }
            if (child) {
                child->parentNote = entry;
                // The index counts all stored ids, also dropped and unlisted ones: in "p|q|r" with
                // q dropped, r keeps 2. Gaps do no harm because only the order of siblings is
                // compared.
                child->parentIndex = int(i);
            }
            kept.append(children[i]);
        }
        // Without `write` the entries are still linked as a forest, but the stored list keeps its
        // ids and nothing is reported as repaired.
        if (changed && write) {
            entry->note->setMindlinks(kept.join(bar));
            if (stamp)
                entry->note->setNote_date(fnd::Clock::now());
            repaired = true;
        }
    }
    return repaired;
}

std::optional<QHash<QString, int>> rootOrderOf(const CvTopic *topic)
{
    // An unset order makes the sort skip the root place step; an empty one would give all roots
    // the same place, -1.
    if (!topic)
        return std::nullopt;
    QHash<QString, int> order;
    int place = 0;
    for (const QString &id : topic->mindlinks().split(QLatin1Char('|'))) {
        // Empty pieces use up no place: "a||b" gives a 0 and b 1. A repeated id ends with its last
        // place.
        if (!id.isEmpty())
            order.insert(id, place++);
    }
    return order;
}

} // namespace

NoteInfoList NoteListing::listNotesInTopics(const QStringList &topicIds, const QString &filter)
{
    Request request;
    request.topicIds = topicIds;
    request.topicOrder = topicIds;
    // The book lookup, the review notebook and the root order each belong to a single notebook, so
    // they are set only here. An empty id list takes the other branch.
    if (topicIds.size() == 1) {
        request.filterTopic = CvModelTool::sharedInstance()->getTopicFromId(topicIds.first());
        request.reviewTopic = request.filterTopic ? request.filterTopic->topicid() : QString();
        request.rootOrder = rootOrderOf(request.filterTopic.get());
    } else {
        request.limit = kMultiNotebookLimit;
    }
    request.filter = filter;
    return list(request).ordered;
}

NoteListing::Result NoteListing::list(const Request &request)
{
    const NoteListFilter::Conditions conditions = request.filter.isEmpty()
        ? NoteListFilter::Conditions {}
        : NoteListFilter::parse(request.filter, request.filterTopic.get());

    std::optional<QVariantMap> review;
    QList<std::shared_ptr<CvBookNote>> notes = fetchNotes(request, conditions, review);
    if (conditions.onlyQA)
        notes.removeIf([](const std::shared_ptr<CvBookNote> &note) { return note->qaPartCount() <= 1; });
    // This must come before linking: the note with the latest review then goes first and keeps a
    // child that two notes claim.
    if (review && request.reviewTimeOrder) {
        std::vector<std::shared_ptr<CvBookNote>> byTime(notes.begin(), notes.end());
        const QVariantMap &times = *review;
        mergeSort(byTime, [&times](const auto &a, const auto &b) {
            return times.value(a->noteid()).toDateTime() > times.value(b->noteid()).toDateTime();
        });
        notes = QList<std::shared_ptr<CvBookNote>>(byTime.begin(), byTime.end());
    }

    Result result;
    NoteInfoList &list = result.fetched;
    list.reserve(notes.size());
    result.byId.reserve(notes.isEmpty() ? 1543 : notes.size());
    for (const auto &note : notes) {
        auto entry = std::make_shared<NoteInfo>();
        entry->note = note;
        // The map gets its copy before the move below empties `entry`. When two records share an
        // id, both stay in the list but child links reach only the later one.
        result.byId.insert(note->noteid(), entry);
        list.append(std::move(entry));
    }

    result.repaired = linkAndRepair(
        list, result.byId, request.repairWithFilter || request.filter.isEmpty(), request.stampRepairs);

    for (const auto &entry : list) {
        const qsizetype at = request.topicOrder.indexOf(entry->note->topicid());
        // Left unset for a notebook outside topicOrder, and the sort then skips the notebook step
        // for that entry.
        if (at >= 0)
            entry->topicIndex = int(at);
        entry->level = ancestorCount(*entry, list.size());
    }

    // Each root keeps the entry of its subtree that comes first in book order; of equals, the last.
    QHash<const NoteInfo *, NoteListOrder::BookKey> minKeys;
    for (const auto &entry : list) {
        // Notes without a start page cannot be a subtree's first note; if a subtree has no other,
        // its root's minInfo stays empty.
        if (!entry->note->startpage().isValid())
            continue;
        NoteInfo *root = topmost(entry.get(), list.size());
        const NoteListOrder::BookKey key = NoteListOrder::keyOf(*entry->note);
        const auto current = minKeys.constFind(root);
        // For pages 5, 3, 7 in fetch order, 5 is stored first, 3 replaces it, and 7 compares as
        // later and is passed over.
        if (current == minKeys.cend() || NoteListOrder::bookOrder(*current, key) >= 0) {
            root->minInfo = entry;
            minKeys.insert(root, key);
        }
    }

    result.ordered = request.treeOrder ? NoteListOrder::sorted(list, request.rootOrder) : list;
    return result;
}

int NoteListing::getNoteLevel(const QString &noteId, const QHash<QString, std::shared_ptr<NoteInfo>> &noteMap)
{
    // Parents are weak references, so the count stops at the first ancestor that no longer exists;
    // the map's owner has to keep them alive.
    const auto entry = noteMap.value(noteId);
    // Bounded by the map's size: a map whose parents loop still answers.
    return entry ? ancestorCount(*entry, noteMap.size()) : 0;
}
