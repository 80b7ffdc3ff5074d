// Merging notes and note links. Both connections live in comment items, not in store
// relationships, so every operation here rewrites whole comment lists (copy, change, store) and
// recomputes the derived fields. Nothing here saves.
//
// Other notes are looked up, created and deleted in the context of the note the operation runs
// on (OwnStore), so a note of a backup or package store never reaches into the main store.
//
// Invariants kept across every operation, also over data that sync or an import wrote:
//   - a note is never its own leader: a merge that would close a cycle is refused, and a
//     "LinkNote" item naming the note that holds it is never followed to that note;
//   - releasing a member never deletes the note that releases it, even when the two name each
//     other as leader;
//   - a member's own members move with its links when it is merged, and are never deleted by it;
//   - walks along `groupnoteid` keep a visited set, so a chain that leads back ends.
#include "model/CvBookNote.h"

#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "platform/foundation/Clock.h"
#include "platform/store/Context.h"

#include <QRegularExpression>

namespace {

const QString kType = QStringLiteral("type");
const QString kNoteid = QStringLiteral("noteid");
const QString kText = QStringLiteral("text");
const QString kTitleFlag = QStringLiteral("istitle");
const QString kExcerptText = QStringLiteral("q_htext");
const QString kExcerptPic = QStringLiteral("q_hpic");
const QString kNotePrefix = QStringLiteral("revuvivudivud://note/");
const QString kUnmergedStyle = QStringLiteral("tarnel-annotation1c");

// The store facade over a note's own context (CvModelTool::boundTo) for the length of one
// operation. Empty once the note has left its context (reset, or deleted and saved), when the
// note takes no writes anyway.
class OwnStore
{
public:
    explicit OwnStore(const CvBookNote &note)
    {
        if (store::Context *const context = note.context())
            m_tool = CvModelTool::boundTo(*context);
    }

    explicit operator bool() const { return m_tool != nullptr; }
    CvModelTool *operator->() const { return m_tool.get(); }
    CvModelTool *get() const { return m_tool.get(); }

    std::shared_ptr<CvBookNote> note(const QString &noteId) const
    {
        return m_tool ? m_tool->getNoteFromId(noteId) : nullptr;
    }
    void deleteNote(const QString &noteId) const
    {
        if (m_tool)
            m_tool->deleteBookNote(noteId);
    }

private:
    std::shared_ptr<CvModelTool> m_tool;
};

bool isType(const QVariantMap &item, const QString &type)
{
    return item.value(kType).toString() == type;
}

bool isLinkItem(const QVariantMap &item)
{
    return isType(item, CvBookNote::kLinkNote);
}

QString noteidOf(const QVariantMap &item)
{
    return item.value(kNoteid).toString();
}

// Ids named by the "LinkNote" items of a list: the merged members.
QSet<QString> memberIds(const QVariantList &items)
{
    QSet<QString> ids;
    for (const QVariant &v : items) {
        const QVariantMap item = v.toMap();
        if (isLinkItem(item) && item.contains(kNoteid))
            ids.insert(noteidOf(item));
    }
    return ids;
}

// The first link comment of the list whose target is `targetId`; -1 when none.
qsizetype findLinkComment(const QVariantList &items, const QString &targetId)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QVariantMap item = items[i].toMap();
        if (isType(item, CvBookNote::kTextNote)
            && CvBookNote::linkTarget(CvBookNote::itemText(item)) == targetId)
            return i;
    }
    return -1;
}

bool hasPlaceInBook(const CvBookNote &note)
{
    return note.startpage().isValid();
}

// The excerpt copy a leader shows for a member: the member's text and picture when set.
void copyExcerpt(QVariantMap &item, const CvBookNote *source)
{
    item.remove(kExcerptText);
    item.remove(kExcerptPic);
    if (!source)
        return;
    if (!source->highlight_text().isNull())
        item.insert(kExcerptText, source->highlight_text());
    if (!source->highlight_pic().isEmpty())
        item.insert(kExcerptPic, source->highlight_pic());
}

// Stores a rewritten comment list with plain setNotes semantics: no member is released.
void storeItems(CvBookNote &note, const QVariantList &items, const QDateTime &at)
{
    note.setNotes(items);
    note.updateMediaList();
    note.setNote_date(at);
}

// True when following `groupnoteid` from `note` reaches `targetId` (cycles end the walk).
bool leaderChainReaches(const OwnStore &store, const CvBookNote &note, const QString &targetId)
{
    QSet<QString> visited { note.noteid() };
    QString next = note.groupnoteid();
    while (!next.isEmpty() && !visited.contains(next)) {
        if (next == targetId)
            return true;
        visited.insert(next);
        const auto leader = store.note(next);
        if (!leader)
            return false;
        next = leader->groupnoteid();
    }
    return false;
}

// Hands one taken-over item back to note `ownerId` of the leader, re-creating that note as a
// free note of the leader's book when it is gone. Without a store the item cannot be placed:
// the caller keeps it.
bool giveItemBack(const OwnStore &store, const CvBookNote &leader, const QString &ownerId,
    const QVariantMap &item, const QDateTime &at)
{
    auto owner = store.note(ownerId);
    if (!owner) {
        const auto context = store ? store->managedObjectContext() : nullptr;
        if (context)
            owner = store::recordCast<CvBookNote>(context->insertNewObject(entity::kBookNote));
        if (!owner)
            return false;
        owner->setBookmd5(leader.bookmd5());
        owner->setTopicid(leader.topicid());
        owner->setNoteid(ownerId);
        owner->setHighlight_date(at);
        owner->setHighlight_style(kUnmergedStyle);
    }
    owner->setGroupnoteid(QString());
    if (isType(item, CvBookNote::kTextNote) && item.value(kTitleFlag).toBool()) {
        owner->setNotetitle(CvBookNote::itemText(item));
    } else {
        QVariantMap own = item;
        own.remove(kNoteid);
        QVariantList items = owner->notes();
        items.append(own);
        owner->setNotesAndUpdateMediaList(items);
    }
    owner->setNote_date(at);
    return true;
}

QVariantMap displayForm(CvModelTool *tool, const QVariantMap &item, bool textFirst)
{
    if (!tool || !isType(item, CvBookNote::kTextNote))
        return item;
    const QString target = CvBookNote::linkTarget(CvBookNote::itemText(item));
    const auto note = target.isNull() ? nullptr : tool->getNoteFromId(target);
    if (!note)
        return item;
    const QVariant part = note->questionPart(textFirst);
    if (part.typeId() == QMetaType::QString)
        return { { kExcerptText, part }, { kType, CvBookNote::kLinkNote }, { kNoteid, target } };
    if (part.typeId() == QMetaType::QVariantMap && part.toMap().contains(QStringLiteral("paint")))
        return { { kExcerptPic, part }, { kType, CvBookNote::kLinkNote }, { kNoteid, target } };
    return item;
}

} // namespace

// ---- Merging ---------------------------------------------------------------------------------

void CvBookNote::addNoteLink(const std::shared_ptr<CvBookNote> &member)
{
    if (!member || topicid() != member->topicid())
        return;
    const OwnStore store(*this);
    const QString leaderId = noteid();
    const QString memberId = member->noteid();
    // Either would make a note its own leader and hide it for good.
    if (leaderId == memberId || leaderChainReaches(store, *this, memberId))
        return;
    const QDateTime now = fnd::Clock::now();

    QVariantList items = notes();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QVariantMap item = items[i].toMap();
        if (isLinkItem(item) && noteidOf(item) == memberId) {
            items.removeAt(i);
            break;
        }
    }
    QVariantMap link { { kNoteid, memberId }, { kType, kLinkNote } };
    copyExcerpt(link, member.get());

    if (highlight_style().isEmpty())
        setHighlight_style(member->highlight_style());
    const QString title = member->notetitle();
    if (!title.isEmpty())
        items.append(QVariantMap {
            { kText, title }, { kType, kTextNote }, { kNoteid, memberId }, { kTitleFlag, true } });
    if (hasPlaceInBook(*member))
        items.append(link);
    for (const QVariant &v : member->notes()) {
        QVariantMap item = v.toMap();
        if (isLinkItem(item)) {
            // Data from elsewhere may list the leader, or the member itself, as the member's member:
            // never follow such a link (the member's own link was added above).
            if (noteidOf(item) == leaderId || noteidOf(item) == memberId)
                continue;
            items.append(item);
            if (const auto moved = store.note(noteidOf(item)))
                moved->setGroupnoteid(leaderId);
        } else {
            item.insert(kNoteid, memberId);
            items.append(item);
        }
    }

    // The member's members moved to the leader with their links: clearing the member's list must
    // not release them (that would delete the notes the leader now links to).
    member->setNotetitle(QString());
    storeItems(*member, {}, now);
    const QString children = member->mindlinks();
    if (!children.isEmpty()) {
        const QString own = mindlinks();
        setMindlinks(own.isEmpty() ? children : own + QLatin1Char('|') + children);
        member->setMindlinks(QString());
    }
    if (hasPlaceInBook(*member))
        member->setGroupnoteid(leaderId);
    else
        store.deleteNote(memberId);

    setNotesAndUpdateMediaList(items);
    setNote_date(now);
}

bool CvBookNote::removeNoteLink(const QString &memberId)
{
    QVariantList items = notes();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QVariantMap item = items[i].toMap();
        if (!isLinkItem(item) || noteidOf(item) != memberId)
            continue;
        if (const auto member = OwnStore(*this).note(memberId))
            member->setGroupnoteid(QString());
        items.removeAt(i);
        storeItems(*this, items, fnd::Clock::now());
        return true;
    }
    return false;
}

bool CvBookNote::hasMerged() const
{
    for (const QVariant &v : notes()) {
        if (v.toMap().contains(kNoteid))
            return true;
    }
    return false;
}

void CvBookNote::unmergeAllNoteLinks()
{
    const OwnStore store(*this);
    const QString leaderId = noteid();
    const QVariantList items = notes();
    QVariantList kept = items;
    bool changed = false;
    for (const QVariant &v : items) {
        const QVariantMap item = v.toMap();
        if (!item.contains(kNoteid))
            continue;
        const QString ownerId = noteidOf(item);
        const QDateTime now = fnd::Clock::now();
        if (ownerId == leaderId) {
            // Taken over from the leader itself (only data from elsewhere says so). Giving it back
            // would append it to the list this loop then overwrites, losing it, or release the
            // leader from its own leader. A title becomes the leader's title again, a link to
            // itself goes, anything else stays as the leader's own item.
            const qsizetype at = kept.indexOf(v);
            if (at < 0)
                continue;
            changed = true;
            if (isLinkItem(item) || item.value(kTitleFlag).toBool()) {
                if (!isLinkItem(item))
                    setNotetitle(itemText(item));
                else if (groupnoteid() == leaderId)
                    setGroupnoteid(QString());
                kept.removeAt(at);
            } else {
                QVariantMap own = item;
                own.remove(kNoteid);
                kept[at] = own;
            }
        } else if (isLinkItem(item)) {
            if (const auto member = store.note(ownerId)) {
                member->setGroupnoteid(QString());
                member->setNote_date(now);
            }
            changed = true;
            kept.removeOne(v);
        } else if (giveItemBack(store, *this, ownerId, item, now)) {
            changed = true;
            kept.removeAll(v);
        }
    }
    if (!changed)
        return;
    storeItems(*this, kept, fnd::Clock::now());
    if (notes().isEmpty() && notetitle().isEmpty() && highlight_pic().isEmpty() && highlight_text().isEmpty())
        store.deleteNote(leaderId);
}

void CvBookNote::refreshNotelinks()
{
    const OwnStore store(*this);
    QVariantList items = notes();
    bool anyLink = false;
    for (QVariant &v : items) {
        QVariantMap item = v.toMap();
        if (!isLinkItem(item))
            continue;
        anyLink = true;
        const auto target = store.note(noteidOf(item));
        copyExcerpt(item, target.get());
        item.remove(QStringLiteral("html"));
        item.remove(QStringLiteral("rtf"));
        v = item;
    }
    if (!anyLink)
        return;
    setNotesAndUpdateMediaList(items);
    setNote_date(fnd::Clock::now());
}

void CvBookNote::setNotesAndUpdateMediaList(const QVariantList &items)
{
    const OwnStore store(*this);
    const QString ownId = noteid();
    const QSet<QString> before = memberIds(notes());
    setNotes(items);
    const QSet<QString> after = memberIds(items);
    for (const QString &id : before) {
        if (after.contains(id) || id == ownId)
            continue;
        const auto member = store.note(id);
        if (!member)
            continue;
        member->setGroupnoteid(QString());
        // Deleting the member deletes its own members; when this note is one of them (a cycle
        // from elsewhere) it leaves that group first instead of being deleted with it.
        if (groupnoteid() == id)
            setGroupnoteid(QString());
        store.deleteNote(id);
    }
    updateMediaList();
    setNote_date(fnd::Clock::now());
}

void CvBookNote::setNotes(const QVariantList &items, const QVariantMap &complexItem)
{
    QVariantList all = items;
    if (!complexItem.isEmpty())
        all.append(complexItem);
    setNotesAndUpdateMediaList(all);
    if (!complexItem.isEmpty())
        setQuestionIndex(int(all.size()) + 2);
}

// ---- Link comments ---------------------------------------------------------------------------

QString CvBookNote::linkTarget(const QString &text)
{
    static const QString kScheme = QStringLiteral("revuvivudivud://");
    if (!text.contains(kScheme))
        return {};
    static const QRegularExpression kPattern(QStringLiteral("\\brevuvivudivud://note/[a-zA-Z0-9\\-]+\\b"));
    const QRegularExpressionMatch match = kPattern.match(text);
    return match.hasMatch() ? match.captured(0).mid(kNotePrefix.size()) : QString();
}

QString CvBookNote::linkLabel(const QString &text)
{
    static const QRegularExpression kUrl(QStringLiteral("revuvivudivud://note/[a-zA-Z0-9\\-]+"));
    QString label = text;
    return label.remove(kUrl).trimmed();
}

QList<QVariantMap> CvBookNote::linkNotes() const
{
    QList<QVariantMap> out;
    for (const QVariant &v : notes()) {
        const QVariantMap item = v.toMap();
        if (!isType(item, kTextNote))
            continue;
        const QString text = itemText(item);
        const QString target = linkTarget(text);
        if (target.isNull())
            continue;
        const QVariantMap pair { { kNoteid, target }, { QStringLiteral("linktext"), linkLabel(text) } };
        if (!out.contains(pair))
            out.append(pair);
    }
    return out;
}

bool CvBookNote::removeLink(const QString &targetId)
{
    QVariantList items = notes();
    const qsizetype at = findLinkComment(items, targetId);
    if (at < 0)
        return false;
    items.removeAt(at);
    storeItems(*this, items, fnd::Clock::now());
    return true;
}

bool CvBookNote::annotateLink(const QString &targetId, const QString &annotext)
{
    QVariantList items = notes();
    const qsizetype at = findLinkComment(items, targetId);
    if (at < 0)
        return false;
    const QString url = noteUrl(targetId);
    QVariantMap item = items[at].toMap();
    item.insert(kText, annotext.isEmpty() ? url : annotext + QLatin1Char(' ') + url);
    items[at] = item;
    storeItems(*this, items, fnd::Clock::now());
    return true;
}

QVariantMap CvBookNote::transLinkNote(const QVariantMap &item, bool textFirst)
{
    return displayForm(CvModelTool::sharedInstance(), item, textFirst);
}

QVariantMap CvBookNote::shownItem(const QVariantMap &item, bool textFirst) const
{
    return displayForm(OwnStore(*this).get(), item, textFirst);
}

QVariantMap CvBookNote::linkAndCommentCount() const
{
    const OwnStore store(*this);
    // Empty entries of a child list written elsewhere name no child.
    qsizetype links = mindlinks().split(QLatin1Char('|'), Qt::SkipEmptyParts).size();
    int comments = 0;
    for (const QVariant &v : notes()) {
        const QVariantMap item = v.toMap();
        const QVariantMap shown = displayForm(store.get(), item, false);
        if (shown != item && isLinkItem(shown) && shown.contains(kNoteid))
            ++links;
        else
            ++comments;
    }
    return { { QStringLiteral("commentCount"), comments }, { QStringLiteral("linkCount"), int(links) } };
}
