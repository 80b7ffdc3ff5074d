// Merging notes and note links. Both connections live in comment items, not in store
// relationships, so every operation here rewrites whole comment lists (copy, change, store) and
// recomputes the derived fields. Nothing here saves.
//
// Invariants kept across every operation, also over data that sync or an import wrote:
//   - a note is never its own leader: a merge that would close a cycle is refused, and a
//     "LinkNote" item naming the note that holds it is never followed to that note;
//   - releasing a member never deletes the note that releases it, even when the two name each
//     other as leader;
//   - a member's own members move with its links when it is merged, and are never deleted by it;
//   - walks along `groupnoteid` keep a visited set, so a chain that leads back ends.
#include "model/CvModelTool.h"

#include "model/CvBookNote.h"
#include "platform/foundation/Clock.h"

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
            && CvModelTool::linkTarget(CvBookNote::itemText(item)) == targetId)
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

} // namespace

// ---- Merging ---------------------------------------------------------------------------------

bool CvModelTool::leaderChainReaches(const CvBookNote &note, const QString &targetId)
{
    QSet<QString> visited{note.noteid()};
    QString next = note.groupnoteid();
    while (!next.isEmpty() && !visited.contains(next)) {
        if (next == targetId)
            return true;
        visited.insert(next);
        const auto leader = getNoteFromId(next);
        if (!leader)
            return false;
        next = leader->groupnoteid();
    }
    return false;
}

void CvModelTool::storeItems(CvBookNote &note, const QVariantList &items, const QDateTime &at)
{
    note.setNotes(items);
    note.updateMediaList();
    note.setNote_date(at);
}

void CvModelTool::addNoteLink(const std::shared_ptr<CvBookNote> &leader,
                              const std::shared_ptr<CvBookNote> &member)
{
    if (!leader || !member || leader->topicid() != member->topicid())
        return;
    const QString leaderId = leader->noteid();
    const QString memberId = member->noteid();
    // Either would make a note its own leader and hide it for good.
    if (leaderId == memberId || leaderChainReaches(*leader, memberId))
        return;
    const QDateTime now = fnd::Clock::now();

    QVariantList items = leader->notes();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QVariantMap item = items[i].toMap();
        if (isLinkItem(item) && noteidOf(item) == memberId) {
            items.removeAt(i);
            break;
        }
    }
    QVariantMap link{{kNoteid, memberId}, {kType, CvBookNote::kLinkNote}};
    copyExcerpt(link, member.get());

    if (leader->highlight_style().isEmpty())
        leader->setHighlight_style(member->highlight_style());
    const QString title = member->notetitle();
    if (!title.isEmpty())
        items.append(QVariantMap{
            {kText, title}, {kType, CvBookNote::kTextNote}, {kNoteid, memberId}, {kTitleFlag, true}});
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
            if (const auto moved = getNoteFromId(noteidOf(item)))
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
        const QString own = leader->mindlinks();
        leader->setMindlinks(own.isEmpty() ? children : own + QLatin1Char('|') + children);
        member->setMindlinks(QString());
    }
    if (hasPlaceInBook(*member))
        member->setGroupnoteid(leaderId);
    else
        deleteBookNote(memberId);

    setNotesAndUpdateMediaList(leader, items);
    leader->setNote_date(now);
}

bool CvModelTool::removeNoteLink(const std::shared_ptr<CvBookNote> &leader, const QString &memberId)
{
    if (!leader)
        return false;
    QVariantList items = leader->notes();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QVariantMap item = items[i].toMap();
        if (!isLinkItem(item) || noteidOf(item) != memberId)
            continue;
        if (const auto member = getNoteFromId(memberId))
            member->setGroupnoteid(QString());
        items.removeAt(i);
        storeItems(*leader, items, fnd::Clock::now());
        return true;
    }
    return false;
}

bool CvModelTool::hasMerged(const CvBookNote &note)
{
    for (const QVariant &v : note.notes()) {
        if (v.toMap().contains(kNoteid))
            return true;
    }
    return false;
}

void CvModelTool::giveItemBack(const CvBookNote &leader, const QString &ownerId, const QVariantMap &item,
                               const QDateTime &at)
{
    auto owner = getNoteFromId(ownerId);
    if (!owner) {
        const auto context = managedObjectContext();
        if (context)
            owner = store::recordCast<CvBookNote>(context->insertNewObject(QStringLiteral("BookNote")));
        if (!owner)
            return;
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
        setNotesAndUpdateMediaList(owner, items);
    }
    owner->setNote_date(at);
}

void CvModelTool::unmergeAllNoteLinks(const std::shared_ptr<CvBookNote> &leader)
{
    if (!leader)
        return;
    const QString leaderId = leader->noteid();
    const QVariantList items = leader->notes();
    QVariantList kept = items;
    bool changed = false;
    for (const QVariant &v : items) {
        const QVariantMap item = v.toMap();
        if (!item.contains(kNoteid))
            continue;
        const QString ownerId = noteidOf(item);
        const QDateTime now = fnd::Clock::now();
        changed = true;
        if (ownerId == leaderId) {
            // Taken over from the leader itself (only data from elsewhere says so). Giving it back
            // would append it to the list this loop then overwrites, losing it, or release the
            // leader from its own leader. A title becomes the leader's title again, a link to
            // itself goes, anything else stays as the leader's own item.
            const qsizetype at = kept.indexOf(v);
            if (at < 0)
                continue;
            if (isLinkItem(item) || item.value(kTitleFlag).toBool()) {
                if (!isLinkItem(item))
                    leader->setNotetitle(CvBookNote::itemText(item));
                else if (leader->groupnoteid() == leaderId)
                    leader->setGroupnoteid(QString());
                kept.removeAt(at);
            } else {
                QVariantMap own = item;
                own.remove(kNoteid);
                kept[at] = own;
            }
        } else if (isLinkItem(item)) {
            if (const auto member = getNoteFromId(ownerId)) {
                member->setGroupnoteid(QString());
                member->setNote_date(now);
            }
            kept.removeOne(v);
        } else {
            giveItemBack(*leader, ownerId, item, now);
            kept.removeAll(v);
        }
    }
    if (!changed)
        return;
    storeItems(*leader, kept, fnd::Clock::now());
    if (leader->notes().isEmpty() && leader->notetitle().isEmpty() && leader->highlight_pic().isEmpty()
        && leader->highlight_text().isEmpty())
        deleteBookNote(leaderId);
}

void CvModelTool::refreshNotelinks(const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return;
    QVariantList items = note->notes();
    bool anyLink = false;
    for (QVariant &v : items) {
        QVariantMap item = v.toMap();
        if (!isLinkItem(item))
            continue;
        anyLink = true;
        const auto target = getNoteFromId(noteidOf(item));
        copyExcerpt(item, target.get());
        item.remove(QStringLiteral("html"));
        item.remove(QStringLiteral("rtf"));
        v = item;
    }
    if (!anyLink)
        return;
    setNotesAndUpdateMediaList(note, items);
    note->setNote_date(fnd::Clock::now());
}

void CvModelTool::setNotesAndUpdateMediaList(const std::shared_ptr<CvBookNote> &note,
                                             const QVariantList &items)
{
    if (!note)
        return;
    const QString ownId = note->noteid();
    const QSet<QString> before = memberIds(note->notes());
    note->setNotes(items);
    const QSet<QString> after = memberIds(items);
    for (const QString &id : before) {
        if (after.contains(id) || id == ownId)
            continue;
        const auto member = getNoteFromId(id);
        if (!member)
            continue;
        member->setGroupnoteid(QString());
        // Deleting the member deletes its own members; when this note is one of them (a cycle
        // from elsewhere) it leaves that group first instead of being deleted with it.
        if (note->groupnoteid() == id)
            note->setGroupnoteid(QString());
        deleteBookNote(id);
    }
    note->updateMediaList();
    note->setNote_date(fnd::Clock::now());
}

void CvModelTool::setNotes(const std::shared_ptr<CvBookNote> &note, const QVariantList &items,
                           const QVariantMap &complexItem)
{
    if (!note)
        return;
    QVariantList all = items;
    if (!complexItem.isEmpty())
        all.append(complexItem);
    setNotesAndUpdateMediaList(note, all);
    if (!complexItem.isEmpty())
        note->setQuestionIndex(int(all.size()) + 2);
}

// ---- Link comments ---------------------------------------------------------------------------

QString CvModelTool::linkTarget(const QString &text)
{
    static const QString kScheme = QStringLiteral("revuvivudivud://");
    if (!text.contains(kScheme))
        return {};
    static const QRegularExpression kPattern(QStringLiteral("\\brevuvivudivud://note/[a-zA-Z0-9\\-]+\\b"));
    const QRegularExpressionMatch match = kPattern.match(text);
    return match.hasMatch() ? match.captured(0).mid(kNotePrefix.size()) : QString();
}

QString CvModelTool::linkLabel(const QString &text)
{
    static const QRegularExpression kUrl(QStringLiteral("revuvivudivud://note/[a-zA-Z0-9\\-]+"));
    QString label = text;
    return label.remove(kUrl).trimmed();
}

QList<QVariantMap> CvModelTool::linkNotes(const CvBookNote &note)
{
    QList<QVariantMap> out;
    for (const QVariant &v : note.notes()) {
        const QVariantMap item = v.toMap();
        if (!isType(item, CvBookNote::kTextNote))
            continue;
        const QString text = CvBookNote::itemText(item);
        const QString target = linkTarget(text);
        if (target.isNull())
            continue;
        const QVariantMap pair{{kNoteid, target}, {QStringLiteral("linktext"), linkLabel(text)}};
        if (!out.contains(pair))
            out.append(pair);
    }
    return out;
}

bool CvModelTool::removeLink(const std::shared_ptr<CvBookNote> &note, const QString &targetId)
{
    if (!note)
        return false;
    QVariantList items = note->notes();
    const qsizetype at = findLinkComment(items, targetId);
    if (at < 0)
        return false;
    items.removeAt(at);
    storeItems(*note, items, fnd::Clock::now());
    return true;
}

bool CvModelTool::annotateLink(const std::shared_ptr<CvBookNote> &note, const QString &targetId,
                               const QString &label)
{
    if (!note)
        return false;
    QVariantList items = note->notes();
    const qsizetype at = findLinkComment(items, targetId);
    if (at < 0)
        return false;
    const QString url = CvBookNote::noteUrl(targetId);
    QVariantMap item = items[at].toMap();
    item.insert(kText, label.isEmpty() ? url : label + QLatin1Char(' ') + url);
    items[at] = item;
    storeItems(*note, items, fnd::Clock::now());
    return true;
}

QVariantMap CvModelTool::transLinkNote(const QVariantMap &item, bool textFirst)
{
    if (!isType(item, CvBookNote::kTextNote))
        return item;
    const QString target = linkTarget(CvBookNote::itemText(item));
    const auto note = target.isNull() ? nullptr : getNoteFromId(target);
    if (!note)
        return item;
    const QVariant part = note->questionPart(textFirst);
    if (part.typeId() == QMetaType::QString)
        return {{kExcerptText, part}, {kType, CvBookNote::kLinkNote}, {kNoteid, target}};
    if (part.typeId() == QMetaType::QVariantMap && part.toMap().contains(QStringLiteral("paint")))
        return {{kExcerptPic, part}, {kType, CvBookNote::kLinkNote}, {kNoteid, target}};
    return item;
}

QVariantMap CvModelTool::linkAndCommentCount(const CvBookNote &note)
{
    // Empty entries of a child list written elsewhere name no child.
    qsizetype links = note.mindlinks().split(QLatin1Char('|'), Qt::SkipEmptyParts).size();
    int comments = 0;
    for (const QVariant &v : note.notes()) {
        const QVariantMap item = v.toMap();
        const QVariantMap shown = transLinkNote(item);
        if (shown != item && isLinkItem(shown) && shown.contains(kNoteid))
            ++links;
        else
            ++comments;
    }
    return {{QStringLiteral("commentCount"), comments}, {QStringLiteral("linkCount"), int(links)}};
}
