// The note tree in the store: child lists ("|"-joined ids in `mindlinks` of notes and of the
// notebook) read, rewritten and rebuilt in document order. Nothing here saves.
//
// Lists written by other devices may hold empty entries, duplicates and ids of deleted notes;
// every reader normalises through mindlinksToArray(), and the walks keep visited sets, so a cycle
// from sync or an import never recurses without end.
#include "model/CvModelTool.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvTopic.h"
#include "model/NotePositionOrder.h"
#include "model/StoreQuery.h"
#include "platform/foundation/Clock.h"

#include <QSet>

#include <algorithm>

namespace {

// The notebook's own list after a re-sort: the empty text (not nil) when it has no notes.
QString joinedOrEmpty(const QStringList &ids)
{
    const QString joined = ids.join(QLatin1Char('|'));
    // setString() stores a null string as nil, so the null that joining no ids can give is swapped
    // for empty text first.
    return joined.isNull() ? QStringLiteral("") : joined;
}

} // namespace

// The first occurrence of an id keeps its place. The empty string is handled like an id, so
// "a||b||a" gives "a", "", "b", and empty but non-null text gives one empty entry; callers drop it
// through arrayToMindlinks() or an isEmpty() test.
QStringList CvModelTool::mindlinksToArray(const QString &mindlinks)
{
    if (mindlinks.isNull())
        return {};
    QStringList out;
    QSet<QString> seen;
    for (const QString &id : mindlinks.split(QLatin1Char('|'))) {
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    return out;
}

// Drops empty entries but keeps duplicates. With nothing left the result is null, which
// setString() stores as nil, so a note that loses its last child ends up without a list.
QString CvModelTool::arrayToMindlinks(const QStringList &ids)
{
    QStringList kept;
    for (const QString &id : ids) {
        if (!id.isEmpty())
            kept.append(id);
    }
    return kept.isEmpty() ? QString() : kept.join(QLatin1Char('|'));
}

std::shared_ptr<CvBookNote> CvModelTool::getParentNote(const QString &noteId)
{
    if (noteId.isNull())
        return nullptr;
    // Matches text within the joined list, ignoring case and diacritics, and takes the first hit;
    // getNoteMindLinkers() respects case and returns every hit.
    return store::recordCast<CvBookNote>(StoreQuery(
        managedObjectContext(), entity::kBookNote, QStringLiteral("mindlinks contains[cd] %@"), { noteId })
                                             .first());
}

QList<std::shared_ptr<CvBookNote>> CvModelTool::getNoteMindLinkers(const QString &noteId)
{
    if (noteId.isNull())
        return {};
    return StoreQuery(
        managedObjectContext(), entity::kBookNote, QStringLiteral("mindlinks contains %@"), { noteId })
        .as<CvBookNote>();
}

void CvModelTool::removeAllMindLinkers(const QString &noteId)
{
    const QDateTime now = fnd::Clock::now();
    for (const auto &parent : getNoteMindLinkers(noteId)) {
        QStringList list = mindlinksToArray(parent->string(attr::kMindlinks));
        // The query may also return a parent that holds noteId just as part of a longer id. Whole
        // ids are compared here, so such an entry stays.
        list.removeAll(noteId);
        const QString joined = arrayToMindlinks(list);
        // The note date moves only when the stored text does, which includes a list that merely
        // lost duplicates or empty entries in the round trip.
        if (parent->isNil(attr::kMindlinks) || joined != parent->string(attr::kMindlinks)) {
            parent->setString(attr::kMindlinks, joined);
            parent->setValue(attr::kNoteDate, now);
        }
    }
}

void CvModelTool::replaceAllMindLinkers(const QString &oldNoteId, const QString &newNoteId)
{
    const QDateTime now = fnd::Clock::now();
    for (const auto &parent : getNoteMindLinkers(oldNoteId)) {
        QStringList list = mindlinksToArray(parent->string(attr::kMindlinks));
        // Removing the new id before looking up the old one keeps the index valid and the new id
        // single: "x|new|old|y" becomes "x|old|y", the old id is found at 1, and the result is
        // "x|new|y".
        list.removeAll(newNoteId);
        const qsizetype at = list.indexOf(oldNoteId);
        if (at >= 0)
            list[at] = newNoteId;
        const QString joined = arrayToMindlinks(list);
        // A null QString compares equal to an empty one, so nil is compared separately; without
        // that, empty text would not be turned into nil.
        if (joined != parent->string(attr::kMindlinks)
            || joined.isNull() != parent->isNil(attr::kMindlinks)) {
            parent->setString(attr::kMindlinks, joined);
            parent->setValue(attr::kNoteDate, now);
        }
    }
    // The notebook is reached through the new note, so that note must exist with its topicid set
    // before this call. Otherwise only the parent notes are updated.
    const auto newNote = getNoteFromId(newNoteId);
    const auto topic = newNote ? getTopicFromId(newNote->topicid()) : nullptr;
    if (!topic)
        return;
    QStringList roots = mindlinksToArray(topic->string(attr::kMindlinks));
    roots.removeAll(newNoteId);
    const qsizetype at = roots.indexOf(oldNoteId);
    if (at >= 0)
        roots[at] = newNoteId;
    topic->setString(attr::kMindlinks, arrayToMindlinks(roots));
}

void CvModelTool::updateTopicMindlinks(const QString &topicId, const std::shared_ptr<CvBookNote> &newNote)
{
    if (!newNote || newNote->noteid().isNull())
        return;
    const auto topic = getTopicFromId(topicId);
    if (!topic)
        return;
    // With a focus note, the new note joins that note's children and the notebook's own list is
    // left alone.
    const auto focus = topic->focusNote();
    const QString current = focus ? focus->string(attr::kMindlinks) : topic->string(attr::kMindlinks);

    QStringList roots;
    for (const QString &id : mindlinksToArray(current)) {
        if (!id.isEmpty() && getNoteFromId(id))
            roots.append(id);
    }
    // An empty list under a focus note just means it has no children yet. For the notebook itself,
    // the roots are rebuilt from its notes in page order.
    if (roots.isEmpty() && !focus)
        roots = rootNoteIds(topicId, true);
    // A note the caller inserted before this call is already among the rebuilt roots, in its
    // sorted place; appending it again would only add a duplicate that readers drop.
    if (!roots.contains(newNote->noteid()))
        roots.append(newNote->noteid());
    const QString joined = roots.join(QLatin1Char('|'));
    if (focus)
        focus->setString(attr::kMindlinks, joined);
    else
        topic->setString(attr::kMindlinks, joined);
}

// The note is inserted into the context but linked into no child list; insertNewNote() or
// updateTopicMindlinks() gives it a place in the tree.
std::shared_ptr<CvBookNote> CvModelTool::makeNote(
    const QString &noteId, const QString &topicId, const QString &bookmd5)
{
    const auto context = managedObjectContext();
    const auto note
        = context ? store::recordCast<CvBookNote>(context->insertNewObject(entity::kBookNote)) : nullptr;
    if (!note)
        return nullptr;
    const QDateTime now = fnd::Clock::now();
    note->setNoteid(noteId);
    note->setTopicid(topicId);
    note->setBookmd5(bookmd5);
    note->setHighlight_date(now);
    note->setNote_date(now);
    // Shown: lists of visible notes ask for zindex >= 0, which a missing value never meets.
    note->setZindex(0);
    return note;
}

void CvModelTool::insertNewNote(
    const std::shared_ptr<CvBookNote> &newNote, const std::shared_ptr<CvBookNote> &afterNote)
{
    if (!afterNote || !newNote)
        return;
    store::Record *target = nullptr;
    // The new note becomes a sibling: it goes into the list of the note that holds afterNote, or
    // into the notebook's list when no note does.
    std::shared_ptr<store::Record> owner = getParentNote(afterNote->noteid());
    if (!owner)
        owner = getTopicFromId(afterNote->topicid());
    target = owner.get();
    if (!target)
        return;
    QStringList list = mindlinksToArray(target->value(attr::kMindlinks).toString());
    const QString id = newNote->noteid();
    // Taken out before the position is looked up, so moving a listed note works too: placing c
    // after a in "a|b|c" goes through "a|b" to "a|c|b".
    list.removeAll(id);
    const qsizetype at = list.indexOf(afterNote->noteid());
    if (at >= 0)
        list.insert(at + 1, id);
    else
        list.append(id);
    target->setValue(attr::kMindlinks, arrayToMindlinks(list));
}

QStringList CvModelTool::rootNoteIds(const QString &topicId, bool byPage)
{
    const auto topic = getTopicFromId(topicId);
    const auto notes = getTopicNotes(topicId);
    // A root is a note that no child list among the notebook's notes names, so all lists must be
    // collected before the first note is judged.
    QSet<QString> children;
    for (const auto &note : notes) {
        for (const QString &id : note->string(attr::kMindlinks).split(QLatin1Char('|'), Qt::SkipEmptyParts))
            children.insert(id);
    }
    struct Root
    {
        QString id;
        int bookIndex = -1;
        NotePositionOrder::Key key;
        QDateTime date;
    };
    QList<Root> roots;
    for (const auto &note : notes) {
        if (children.contains(note->noteid()))
            continue;
        Root root;
        root.id = note->noteid();
        root.date = note->dateValue(attr::kHighlightDate);
        if (byPage) {
            // A root is placed by its first book mark note when there is one, and by its own
            // position otherwise.
            auto rep = getFirstBookMarkNote(note);
            if (!rep)
                rep = note;
            root.bookIndex = topic ? rep->bookIndexfromTopic(*topic) : -1;
            root.key = NotePositionOrder::keyOf(*rep);
        }
        roots.append(root);
    }
    if (byPage) {
        // A smaller book index comes first, so -1 precedes 0. Ties on index and position keep the
        // order of getTopicNotes(), which is why the sort is stable.
        std::stable_sort(roots.begin(), roots.end(), [](const Root &a, const Root &b) {
            if (a.bookIndex != b.bookIndex)
                return a.bookIndex < b.bookIndex;
            return NotePositionOrder::lessThan(a.key, b.key);
        });
    } else {
        // Notes without a valid date come first; equal dates keep their incoming order.
        std::stable_sort(roots.begin(), roots.end(), [](const Root &a, const Root &b) {
            if (a.date.isValid() != b.date.isValid())
                return !a.date.isValid();
            return a.date < b.date;
        });
    }
    QStringList ids;
    ids.reserve(roots.size());
    for (const Root &root : roots)
        ids.append(root.id);
    return ids;
}

// Replaces the notebook's own list even when a focus note is set, so a manual order of the roots
// is lost. Child lists of notes are not reordered.
void CvModelTool::sortTopicNotesByPage(const QString &topicId)
{
    if (const auto topic = getTopicFromId(topicId))
        topic->setString(attr::kMindlinks, joinedOrEmpty(rootNoteIds(topicId, true)));
}

void CvModelTool::sortTopicNotesByDate(const QString &topicId)
{
    if (const auto topic = getTopicFromId(topicId))
        topic->setString(attr::kMindlinks, joinedOrEmpty(rootNoteIds(topicId, false)));
}
