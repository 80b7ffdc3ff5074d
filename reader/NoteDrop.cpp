#include "reader/NoteDrop.h"

#include "base/MD5Additions.h"
#include "base/views/CoachingCounters.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/NoteLinkUrl.h"
#include "model/NoteTextEdit.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/uikit/Image.h"
#include "reader/DropReader.h"
#include "reader/HighlightMaker.h"
#include "reader/PageBookmarks.h"
#include "reader/ReaderHosts.h"
#include "reader/ReaderWorkspace.h"

#include <QSet>

namespace {

using NotePtr = std::shared_ptr<CvBookNote>;
using NoteList = QList<NotePtr>;

// What one drop works with: the reader, the workspace around it (null: none) and the reader as the
// poster of the changes.
struct DropContext
{
    NoteDrop::Reader &reader;
    const ReaderWorkspace *workspace;
    const void *tag;
};

const QString kType = QStringLiteral("type");
const QString kText = QStringLiteral("text");
const QString kAuthor = QStringLiteral("author");

// The drop's pictures, strings and items: a drag's own item list when it brings one, else its
// pasteboard's.
DropReader::Drop dropOf(const QVariantMap &info)
{
    DropReader::Drop drop;
    const QVariant own = info.value(QStringLiteral("draggingItems"));
    if (own.isValid()) {
        const QVariantMap items = own.toMap();
        for (const QVariant &image : items.value(QStringLiteral("images")).toList())
            if (image.canConvert<QImage>())
                drop.images.append(image.value<QImage>());
        drop.strings = items.value(QStringLiteral("strings")).toStringList();
        for (const QVariant &item : items.value(QStringLiteral("items")).toList())
            drop.items.append(item.toMap());
        return drop;
    }
    if (const ui::Pasteboard *board = ui::DragInfo::pasteboard(info)) {
        drop.items = board->items();
        drop.images = board->images();
        drop.strings = board->strings();
    }
    return drop;
}

bool hasExcerpt(const CvBookNote &note)
{
    return !note.highlight_pic().isEmpty() || !note.highlight_text().isEmpty();
}

bool hasLinkComment(const CvBookNote &note)
{
    for (const QVariant &item : note.notes())
        if (item.toMap().value(kType).toString() == CvBookNote::kLinkNote)
            return true;
    return false;
}

// Empty for dropped text: no excerpt, no comment and no title.
bool hasContent(const CvBookNote &note)
{
    return hasExcerpt(note) || !note.notes().isEmpty() || !note.notetitle().isEmpty();
}

// Empty for dropped notes: no title, no excerpt, no comments and no children.
bool isEmptyTarget(const CvBookNote &note)
{
    return !hasContent(note) && note.mindlinks().isEmpty();
}

QVariantMap commentItem(const QString &type, const QString &author)
{
    QVariantMap item { { kType, type } };
    if (!author.isNull())
        item.insert(kAuthor, author);
    return item;
}

void checkStudy(const CvBookNote &note)
{
    if (note.qaPartCount() > 1)
        CvModelTool::sharedInstance()->checkStudyOfNote(note.noteid(), note.topicid());
}

QString titleFromText(const QString &text)
{
    return NoteTextEdit::cleanTitle(text);
}

void postChanged(const void *sender, const NotePtr &note)
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    center.post(notif::kReloadDigestNotes, sender,
        { { QStringLiteral("note"), QVariant::fromValue(note) },
            { QStringLiteral("command"), QStringLiteral("modify") } });
    EditCommit::tellPanes(StoreChange { StoreChange::Note, note->topicid() }, sender);
}

// A note of another notebook comes over as a clone (its dragged tree deleted when it was cut);
// a note of this notebook as it is. Null when the clone failed.
NotePtr noteInNotebook(const NotePtr &note, const QString &topicId, bool deleteTree)
{
    if (note->topicid() == topicId)
        return note;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QStringList ids = tool->cloneNote(note, topicId);
    if (deleteTree)
        tool->deleteBookNoteTree(note->noteid());
    const NoteList clones = tool->getNotesFromIds(ids.mid(0, 1));
    return clones.isEmpty() ? nullptr : clones.first();
}

// `placed` takes the empty note's place on the map and in every list; the empty note is deleted.
void replaceEmptyNote(const NotePtr &empty, const NotePtr &placed)
{
    placed->setMindpos(empty->mindpos());
    placed->setHidden(false);
    CvModelTool *tool = CvModelTool::sharedInstance();
    tool->replaceAllMindLinkers(empty->noteid(), placed->noteid());
    tool->deleteBookNote(empty->noteid());
}

void finishNoteDrop(const DropContext &drop, const NotePtr &result, EditCommit &edit)
{
    result->setNote_date(fnd::Clock::now());
    checkStudy(*result);
    edit.markTopicDirty(drop.reader.topicId());
    edit.commit();
    postChanged(drop.tag, result);
}

// The in-app browser's address as one more text comment, once.
void addSourceAddress(
    const ReaderWorkspace *workspace, QVariantList &comments, bool fromWeb, const QString &author)
{
    if (!fromWeb
        || !fnd::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("corvane_dragsourceurl")))
        return;
    const QString url = workspace ? workspace->webBrowserUrl() : QString();
    if (url.isEmpty())
        return;
    for (const QVariant &entry : comments) {
        const QVariantMap item = entry.toMap();
        if (item.value(kType).toString() == CvBookNote::kTextNote
            && CvBookNote::itemText(item).compare(url, Qt::CaseInsensitive) == 0)
            return;
    }
    QVariantMap text = commentItem(CvBookNote::kTextNote, author);
    text.insert(kText, url);
    comments.append(text);
}

// A highlight of the current selection joined to the target, or taking its place; null when the
// selection made none.
NotePtr addSelectionToNote(const DropContext &drop, const NotePtr &target)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    // The new highlight would land at the notebook's root; the root list is put back after it.
    const std::shared_ptr<CvTopic> topic = tool->getTopicFromId(target->topicid());
    const QString rootLinks = topic ? topic->mindlinks() : QString();
    const NotePtr before = drop.reader.focusNote();
    const NotePtr made = drop.reader.highlightFromSelection();
    if (topic)
        topic->setMindlinks(rootLinks);
    // The focus note stays what it was when no highlight was made.
    if (!made || made == before || made == target)
        return nullptr;
    if (hasExcerpt(*target) || hasLinkComment(*target)) {
        target->addNoteLink(made);
        return target;
    }
    HighlightMaker::takeNotePlace(*made, *target);
    target->setNotetitle(QString());
    tool->deleteBookNote(target->noteid());
    checkStudy(*made);
    return made;
}

// The dragged items as note content, one undo step "DragToNote" and one save each; answers the note
// that stands for the target afterwards (a highlight that took its place). Cut and copy URLs of
// our note-link type fill `cut` and `copied` instead.
NotePtr addDraggedItems(const DropContext &drop, const DropReader::Result &dropped, NotePtr target,
    const QVariantMap &info, NoteList &cut, NoteList &copied)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const bool fromSelection = info.value(QStringLiteral("draggingFromSelection")).toBool();
    const bool fromWeb = info.value(QStringLiteral("draggingFromWeb")).toBool();
    const int linkType = info.value(QStringLiteral("draggingLinkType")).toInt();
    const bool linkOrArchive = dropped.linkDropped || dropped.archiveDropped;
    bool changed = false;

    for (const DropReader::Item &item : dropped.items) {
        // Cut and copy URLs count only under our own note-link type (in any other text they are
        // text), and they are taken before an undo step opens: they change nothing here.
        if (item.noteLink) {
            const QString cutId = NoteLinkUrl::noteId(NoteLinkUrl::Form::Cut, item.string);
            const QString copyId
                = cutId.isEmpty() ? NoteLinkUrl::noteId(NoteLinkUrl::Form::Copy, item.string) : QString();
            if (!cutId.isEmpty() || !copyId.isEmpty()) {
                if (NotePtr note = tool->getNoteFromId(cutId.isEmpty() ? copyId : cutId))
                    (cutId.isEmpty() ? copied : cut).append(note);
                continue;
            }
        }
        if (fromSelection)
            CoachingCounters::raise(CoachingTask::DragToNote);
        EditCommit edit(QStringLiteral("DragToNote"),
            { { QStringLiteral("noteid"), target->noteid() },
                { QStringLiteral("topicid"), target->topicid() } });
        edit.markTopicDirty(drop.reader.topicId());
        changed = true;
        if (fromSelection) {
            if (NotePtr made = addSelectionToNote(drop, target)) {
                target = made;
                target->setNote_date(fnd::Clock::now());
                edit.commit();
                continue;
            }
        }
        QVariantList comments = target->notes();
        const QString author = drop.reader.authorOfEdit(target.get());
        if (item.kind == DropReader::Item::Kind::Picture) {
            const QByteArray png = ui::Image(item.picture).pngData();
            const QString md5 = DataMD5Hex(png);
            if (!tool->hasMedia(md5))
                tool->setMedia(png, md5);
            QVariantMap picture = commentItem(CvBookNote::kPaintNote, author);
            picture.insert(QStringLiteral("paint"), md5);
            picture.insert(QStringLiteral("size"), QSizeF(item.picture.size()));
            comments.append(picture);
        } else if (hasContent(*target) || linkOrArchive) {
            if (item.kind == DropReader::Item::Kind::Rich) {
                QVariantMap rich = commentItem(CvBookNote::kHtmlNote, author);
                rich.insert(kText, item.rich.value(kText));
                rich.insert(QStringLiteral("html"), item.rich.value(QStringLiteral("html")));
                const QString extra = item.rich.contains(QStringLiteral("medialst"))
                    ? QStringLiteral("medialst")
                    : QStringLiteral("rtf");
                rich.insert(extra, item.rich.value(extra));
                comments.append(rich);
            } else {
                if (linkType == 2) {
                    // The named note gets a link back, so the two notes link each other.
                    const QString linkedId = NoteLinkUrl::noteId(NoteLinkUrl::Form::Note, item.string);
                    if (NotePtr linked = linkedId.isEmpty() ? nullptr : tool->getNoteFromId(linkedId)) {
                        QVariantList linkedComments = linked->notes();
                        QVariantMap back
                            = commentItem(CvBookNote::kTextNote, drop.reader.authorOfEdit(linked.get()));
                        back.insert(kText, CvBookNote::noteUrl(target->noteid()));
                        linkedComments.append(back);
                        linked->setNotesAndUpdateMediaList(linkedComments);
                        linked->setNote_date(fnd::Clock::now());
                    }
                }
                QVariantMap text = commentItem(CvBookNote::kTextNote, author);
                text.insert(kText, item.string);
                comments.append(text);
            }
        } else {
            target->setNotetitle(titleFromText(item.text()));
        }
        addSourceAddress(drop.workspace, comments, fromWeb, author);
        target->setNotesAndUpdateMediaList(comments);
        target->setNote_date(fnd::Clock::now());
        checkStudy(*target);
        edit.commit();
    }
    if (changed)
        postChanged(drop.tag, target);
    return target;
}

// Cut notes move under the target, or one takes an empty target's place.
void moveCutNotes(const DropContext &drop, const NoteList &cut, const NotePtr &target)
{
    const NoteList moved = NoteDrop::getTopNoteArrayInNotes(cut, target, false);
    if (moved.isEmpty())
        return;
    EditCommit edit(QStringLiteral("DragToNote"),
        { { QStringLiteral("noteid"), target->noteid() }, { QStringLiteral("topicid"), target->topicid() } });
    NotePtr result = target;
    if (isEmptyTarget(*target) && moved.size() == 1) {
        if (NotePtr note = noteInNotebook(moved.first(), drop.reader.topicId(), true)) {
            note->removeFromParent();
            replaceEmptyNote(target, note);
            result = note;
        }
    } else {
        for (const NotePtr &dragged : moved) {
            const NotePtr note = noteInNotebook(dragged, drop.reader.topicId(), true);
            if (!note)
                continue;
            note->removeFromParent();
            target->addChild(note);
            note->setHidden(false);
        }
        target->setMindclose(false);
    }
    finishNoteDrop(drop, result, edit);
}

// Clones of copied notes go under the target, or one takes an empty target's place.
void copyCopiedNotes(const DropContext &drop, const NoteList &copied, const NotePtr &target)
{
    const NoteList copies = NoteDrop::getTopNoteArrayInNotes(copied, nullptr, false);
    if (copies.isEmpty())
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    EditCommit edit(QStringLiteral("DragToNote"), { { QStringLiteral("topicid"), target->topicid() } });
    NotePtr result = target;
    auto cloneOf = [&drop, tool](const NotePtr &note) -> NotePtr {
        const QStringList ids = tool->cloneNote(note, drop.reader.topicId());
        return ids.isEmpty() ? nullptr : tool->getNoteFromId(ids.first());
    };
    if (isEmptyTarget(*target) && copies.size() == 1) {
        if (NotePtr clone = cloneOf(copies.first())) {
            replaceEmptyNote(target, clone);
            result = clone;
        }
    } else {
        for (const NotePtr &note : copies)
            if (NotePtr clone = cloneOf(note))
                target->addChild(clone);
        target->setMindclose(false);
    }
    finishNoteDrop(drop, result, edit);
}

} // namespace

QList<std::shared_ptr<CvBookNote>> NoteDrop::getTopNoteArrayInNotes(
    const QList<std::shared_ptr<CvBookNote>> &notes, const std::shared_ptr<CvBookNote> &excludeNote,
    bool sameTopic)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    // The excluded note and its ancestors: nothing may move under itself or its descendants.
    QSet<QString> excluded;
    for (NotePtr n = excludeNote; n && !excluded.contains(n->noteid()); n = tool->getParentNote(n->noteid()))
        excluded.insert(n->noteid());
    QSet<QString> given;
    for (const NotePtr &note : notes)
        if (note)
            given.insert(note->noteid());
    NoteList out;
    for (const NotePtr &note : notes) {
        if (!note || excluded.contains(note->noteid()))
            continue;
        if (sameTopic && excludeNote && note->topicid() != excludeNote->topicid())
            continue;
        bool underGiven = false;
        QSet<QString> visited { note->noteid() };
        for (NotePtr p = tool->getParentNote(note->noteid()); p && !visited.contains(p->noteid());
             p = tool->getParentNote(p->noteid())) {
            visited.insert(p->noteid());
            if (given.contains(p->noteid())) {
                underGiven = true;
                break;
            }
        }
        if (!underGiven)
            out.append(note);
    }
    return out;
}

NoteDrop::NoteDrop(std::unique_ptr<Reader> reader, const ReaderHosts &hosts, const void *readerTag)
    : m_reader(std::move(reader))
    , m_hosts(hosts)
    , m_readerTag(readerTag)
{
}

NoteDrop::~NoteDrop() = default;

void NoteDrop::dragToNote(const fnd::Notification &notification)
{
    if (!m_reader->isActiveReader())
        return;
    const QVariantMap info = notification.userInfo();
    NotePtr target = info.value(QStringLiteral("note")).value<NotePtr>();
    if (!target)
        return;
    const DropContext drop { *m_reader, m_hosts.workspace, m_readerTag };
    const DropReader::Result dropped = DropReader::read(dropOf(info));
    NoteList cut;
    NoteList copied;
    target = addDraggedItems(drop, dropped, target, info, cut, copied);
    moveCutNotes(drop, cut, target);
    copyCopiedNotes(drop, copied, target);
}
