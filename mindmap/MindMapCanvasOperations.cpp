// Deleting and colouring the focus node, and the operations on the selection: deleting notes with
// or without their subtrees, hiding, folding and unfolding branches, a new child or sibling of the
// one selected node, and the colour picker for the selected notes. Every change is one undo step;
// the map is then rebuilt from the store through the refresh the canvas posts.
#include "mindmap/MindMapCanvas.h"

#include "base/SenderKey.h"
#include "base/views/DeleteTreeAlert.h"
#include "base/views/StudyPaneQuestions.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/MindMapTiledView.h"
#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/HighlightColorQueue.h"
#include "model/HighlightStyle.h"
#include "model/ModelNotifications.h"
#include "model/NoteColorRequest.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Window.h"

namespace {

// The room a new child or sibling keeps from the map's edge when the map scrolls to it (points on
// screen).
constexpr qreal kNewNodeRoom = 20;

} // namespace

// The note's own topic wins over the one the map shows; the result is empty when neither is known.
QString MindMapCanvas::topicOfEdit(const std::shared_ptr<MindMapNote> &node) const
{
    if (node && node->note() && !node->note()->topicid().isEmpty())
        return node->note()->topicid();
    return m_parentScrollView ? m_parentScrollView->currTopic() : QString();
}

// The callback may run after the caller has returned, so callers capture ids and look the notes up
// again instead of holding on to nodes.
void MindMapCanvas::confirmDelete(int count, std::function<void()> confirmed)
{
    confirmTreeDelete(window(), count, std::move(confirmed), m_deleteAlert);
}

// Call this once the edit's scope has closed, because the reload reads the store.
void MindMapCanvas::reloadAfterEdit()
{
    // The views beside the map reload on the refresh; the map, which posts it, reloads here.
    if (m_parentScrollView)
        m_parentScrollView->refreshFromDB();
    delayRefreshDB(0);
}

// ---- The focus node ---------------------------------------------------------------------------------

void MindMapCanvas::deleteCard()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto node = m_focusNote;
    if (!tool || !node || !node->note())
        return;
    // The edit works on the store's record for this id rather than on the one the node holds; a
    // note already gone from the store ends the command here.
    const QString noteid = node->noteid();
    const auto stored = tool->getNoteFromId(noteid);
    if (!stored)
        return;
    // Read before the deletion, while the record is still there to ask.
    const QString topicid = stored->topicid();
    {
        // The deletion and the clearing of the topic's hashtags share one edit, so a single undo
        // takes back both.
        EditCommit edit(QStringLiteral("deleteNoteCard"),
            { { QStringLiteral("noteid"), noteid }, { QStringLiteral("topicid"), topicid } });
        tool->deleteBookNoteKeepingChildren(stored);
        tool->clearHashtagsOfTopic(topicid);
        edit.commit();
    }
    // The selection and its marks refer to the node just deleted, so they are dropped before the
    // map is rebuilt.
    emptySelection();
    reloadAfterEdit();
}

void MindMapCanvas::deleteTree()
{
    const auto node = m_focusNote;
    if (!node || !node->note())
        return;
    // The id alone goes into the callback: the map may be rebuilt while the alert is open, and the
    // node would then be stale. The count shown covers the notes that the node gathers from its
    // branch.
    const QString noteid = node->noteid();
    confirmDelete(int(node->getAllNotes(false).size()), [this, noteid] { deleteTreeOf(noteid); });
}

// Looks the note up afresh, since it may have been deleted between the question and the answer;
// then nothing happens.
void MindMapCanvas::deleteTreeOf(const QString &noteid)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto stored = tool ? tool->getNoteFromId(noteid) : nullptr;
    if (!stored)
        return;
    const QString topicid = stored->topicid();
    {
        EditCommit edit(QStringLiteral("deleteNoteTree"),
            { { QStringLiteral("noteid"), noteid }, { QStringLiteral("topicid"), topicid } });
        tool->deleteBookNoteTree(noteid, authorForWriting());
        tool->clearHashtagsOfTopic(topicid);
        edit.commit();
    }
    emptySelection();
    // The map reloads itself first and the other panes are then told directly that both the
    // notebook and its tree changed, with the canvas named as the sender.
    if (m_parentScrollView)
        m_parentScrollView->refreshFromDB();
    EditCommit::tellPanes(
        StoreChange { StoreChange::Notebook | StoreChange::Tree, topicid }, senderKey(this));
}

QString MindMapCanvas::getHighlightStyleFromColorType(int color, int fillType)
{
    return HighlightStyle::styleName(color, fillType);
}

// Recolours the focus node in place without rebuilding the map. The slot is turned into a colour
// by the colour queue, the stored note is changed in one edit, and the node and the tiles under it
// are redrawn by hand.
void MindMapCanvas::setColorType(int slot)
{
    const auto node = m_focusNote;
    const auto note = node ? node->note() : nullptr;
    if (!note)
        return;
    const int color = HighlightColorQueue::colorOfSlot(slot);
    const QString topicid = topicOfEdit(node);
    {
        EditCommit edit(QStringLiteral("changeNoteStyle"),
            { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), topicid } });
        // A style name combines colour and fill, so the note's present fill type is passed along;
        // a new colour leaves the fill as it was.
        note->setHighlight_style(getHighlightStyleFromColorType(color, note->highStyleFillType()));
        note->setNote_date(fnd::Clock::now());
        edit.commit();
    }
    // The node keeps its own copy of the colour, which has to be brought in line with the note
    // before it is redrawn.
    node->setBackgroundColor(note->highlightColor(RgbaColor::clear()));
    node->refresh();
    // A node with a parent also has the parent's shape layers updated, so the wider allBounds is
    // redrawn; for a root its own frame is enough.
    if (const auto parent = node->parentNote()) {
        parent->updateShapeLayers();
        refreshTiles(node->allBounds());
    } else {
        refreshTiles(node->frame());
    }
    EditCommit::tellPanes(StoreChange { StoreChange::Note, topicid }, senderKey(this));
}

// ---- The selection ----------------------------------------------------------------------------------

void MindMapCanvas::multiDelete()
{
    // Folded nodes take their hidden branch with them here, while the delete menu's version below
    // removes each selected note alone and keeps its children.
    deleteMultiCard(true);
}

void MindMapCanvas::deleteMultiCard()
{
    deleteMultiCard(false);
}

// Collects the ids and the number of notes to go, asks when that number is two or more, and
// deletes by id. With autoDeleteTree a folded note is deleted with its subtree; otherwise its
// children stay in the map.
void MindMapCanvas::deleteMultiCard(bool autoDeleteTree)
{
    const QList<std::shared_ptr<MindMapNote>> nodes = getNoteArrayInSelection();
    if (nodes.isEmpty())
        return;
    // The selection as it is now: the alert's answer deletes these notes.
    QStringList ids;
    int count = 0;
    for (const auto &node : nodes) {
        if (!node->note())
            continue;
        ids << node->noteid();
        // Three selected nodes, one of them folded with getAllNotes giving 5, count as 1 + 1 + 5 =
        // 7 with autoDeleteTree and as 3 without it.
        count += autoDeleteTree && node->note()->mindclose() ? int(node->getAllNotes(false).size()) : 1;
    }
    if (ids.isEmpty())
        return;
    // The first node's topic stands for the whole selection, both in the edit and when the
    // hashtags are cleared.
    const QString topicid = topicOfEdit(nodes.first());
    // Everything the deletion needs is captured by value, because it may run after this method has
    // returned; the model tool and the author are fetched when it runs.
    auto remove = [this, ids, topicid, autoDeleteTree] {
        CvModelTool *tool = CvModelTool::sharedInstance();
        if (!tool)
            return;
        const QString author = authorForWriting();
        {
            EditCommit edit(QStringLiteral("deleteMultiNotes"), { { QStringLiteral("topicid"), topicid } });
            for (const QString &id : ids) {
                const auto note = tool->getNoteFromId(id);
                if (!note)
                    continue; // went with a subtree deleted before it
                // The fold state is read again from the store here, so a note folded or unfolded
                // since the question was asked is treated by its present state.
                if (autoDeleteTree && note->mindclose())
                    tool->deleteBookNoteTree(id, author);
                else
                    tool->deleteBookNoteKeepingChildren(note);
            }
            emptySelection();
            tool->clearHashtagsOfTopic(topicid);
            edit.commit();
        }
        reloadAfterEdit();
    };
    // A single note goes without a question. One folded node whose branch counts 5 still asks, as
    // the count is of notes and not of nodes.
    if (count < 2)
        remove();
    else
        confirmDelete(count, std::move(remove));
}

// Works from the topmost selected nodes: a selected node under another selected one goes with that
// one's subtree and needs no deletion of its own.
void MindMapCanvas::deleteMultiTree()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QList<std::shared_ptr<MindMapNote>> nodes = getTopNoteArrayInSelection();
    if (!tool || nodes.isEmpty())
        return;
    const QString topicid = topicOfEdit(nodes.first());
    const QString author = authorForWriting();
    {
        EditCommit edit(QStringLiteral("deleteMultiNotes"), { { QStringLiteral("topicid"), topicid } });
        for (const auto &node : nodes)
            if (node->note())
                tool->deleteBookNoteTree(node->noteid(), author);
        emptySelection();
        tool->clearHashtagsOfTopic(topicid);
        edit.commit();
    }
    reloadAfterEdit();
}

void MindMapCanvas::multiHide()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QList<std::shared_ptr<MindMapNote>> nodes = getTopNoteArrayInSelection();
    if (!tool || nodes.isEmpty())
        return;
    const QString topicid = topicOfEdit(nodes.first());
    {
        EditCommit edit(QStringLiteral("hideMultiNotes"), { { QStringLiteral("topicid"), topicid } });
        // One time is taken for the whole operation, so all notes hidden together carry the same
        // date.
        const QDateTime now = fnd::Clock::now();
        for (const auto &node : nodes) {
            const auto note = node->note();
            if (!note)
                continue;
            // The ids returned cover the notes below this one and not the note itself, hence the
            // prepend; a note with no children is hidden alone.
            QList<std::shared_ptr<CvBookNote>> notes
                = tool->getNotesFromIds(tool->getAllChildnotesOfNote(note));
            notes.prepend(note);
            for (const auto &n : std::as_const(notes)) {
                n->setHidden(true);
                n->setNote_date(now);
            }
        }
        tool->setTopicDirty(topicid);
        edit.commit();
    }
    reloadAfterEdit();
}

// Sets the fold state through the whole branch of the topmost selected nodes, not just on those
// nodes, so unfolding opens every level at once.
void MindMapCanvas::multiExpandOrCollapse(bool expand)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QList<std::shared_ptr<MindMapNote>> nodes = getTopNoteArrayInSelection();
    if (!tool || nodes.isEmpty())
        return;
    const QString topicid = topicOfEdit(nodes.first());
    {
        EditCommit edit(QStringLiteral("expandOrCollapseRows"), { { QStringLiteral("topicid"), topicid } });
        for (const auto &node : nodes) {
            const auto note = node->note();
            if (!note)
                continue;
            QStringList ids = tool->getAllChildnotesOfNote(note);
            ids.prepend(note->noteid());
            for (const QString &id : std::as_const(ids)) {
                const auto n = tool->getNoteFromId(id);
                // Notes without mindlinks have nothing to fold and are left unwritten. For A with
                // child B, whose child is C, the state is set on A and B and C is skipped.
                if (n && !n->mindlinks().isEmpty())
                    n->setMindclose(!expand);
            }
        }
        edit.commit();
    }
    reloadAfterEdit();
}

// Adds an empty note beside or below the one selected node, selects it and opens its title editor.
// Returns null, with nothing added, when the selection is not exactly one node, the map is
// read-only, or the tool or the services are missing.
std::shared_ptr<MindMapNote> MindMapCanvas::newChildOrSibling(bool child)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    AppStoreServices *services = AppStoreServices::current();
    const QList<std::shared_ptr<MindMapNote>> selected = getNoteArrayInSelection();
    if (!tool || !services || selected.size() != 1 || (m_parentScrollView && m_parentScrollView->readOnly()))
        return nullptr;
    const auto s = selected.first();
    // The topic the map shows comes first here, the reverse of topicOfEdit, so the new note
    // belongs to the map it is added to.
    const QString topicid = m_parentScrollView ? m_parentScrollView->currTopic() : topicOfEdit(s);
    const auto topic = tool->getTopicFromId(topicid);
    // A missing topic counts as style 0, which gives the layout with children on the right; style
    // 1 centres them below.
    const int mapStyle = topic ? topic->mapStyle().toInt() : 0;
    const QString id = services->GetUUID();
    auto node = std::make_shared<MindMapNote>();
    {
        EditCommit edit(QStringLiteral("newSibling"), { { QStringLiteral("topicid"), topicid } });
        const auto m
            = tool->makeNote(id, topicid, m_parentScrollView ? m_parentScrollView->currBook() : QString());
        // Leaves the edit's scope without a commit.
        if (!m)
            return nullptr;
        m->setStartpage(0);
        m->setEndpage(0);
        m->setHighlight_style(QStringLiteral("tarnel-annotation1c"));
        tool->updateTopicMindlinks(topicid, m);
        node->setFrame(QRectF(0, 0, 400, 150));
        node->setNote(m);
        node->setLayoutMode(
            mapStyle == 1 ? MindMapNote::LayoutMode::CentredBelow : MindMapNote::LayoutMode::ChildrenRight);
        // The node's switch is for the map on screen and mindclose is in the stored note, so both
        // are opened; the note is written to only if it was folded.
        const auto expand = [](const std::shared_ptr<MindMapNote> &n) {
            n->setExpandSwitch(true);
            if (n->note() && n->note()->mindclose())
                n->note()->setMindclose(false);
        };
        const auto parent = s->parentNote();
        // A new child goes last among the selected node's children, which is opened first so that
        // the child can be seen.
        if (child) {
            expand(s);
            s->addChild(node);
        } else if (!parent) {
            // A root has no parent to hold a sibling, so the new node becomes its first child
            // instead: children A, B become new, A, B.
            expand(s);
            const auto kids = s->childNotes();
            if (kids.isEmpty())
                s->addChild(node);
            else
                s->insertChild(node, kids.first());
        } else if (const auto next = s->nextSibling()) {
            // Placed ahead of the next sibling, and so directly after the selected node: A,
            // selected, C becomes A, selected, new, C. The last sibling has no next one, and the
            // new node is appended.
            parent->insertChild(node, next);
        } else {
            parent->addChild(node);
        }
        // The node list is set again before the commit, so any change that placing the new node
        // makes to the notes falls into the same undo step.
        m_notes.append(node);
        setNotes(m_notes);
        edit.commit();
    }
    // The entry needs no view, as setSelViewLst makes the mark itself. It frames the mark on the
    // node, so it has to follow setNotes.
    setSelViewLst({ { node, nullptr } });
    m_focusNote = node;
    // A node placed past the map's edge is brought whole into view before its title editor opens
    // over it, so that the title is typed where it can be seen.
    if (m_parentScrollView) {
        // The frame is converted to the scroll view's coordinates before the margin is added, so
        // the margin is 20 points at any zoom. A node shown at 100, 100 with size 200 by 75 asks
        // for 80, 80 with size 240 by 115.
        const QRectF shown = convertRectTo(node->frame(), m_parentScrollView);
        m_parentScrollView->scrollRectToVisible(
            shown.adjusted(-kNewNodeRoom, -kNewNodeRoom, kNewNodeRoom, kNewNodeRoom), false);
    }
    beginEditNote(node, true);
    refreshTiles();
    // The map already holds the new node, so it is not reloaded, which would replace the node
    // being edited; the other panes are told instead.
    EditCommit::tellPanes(
        StoreChange { StoreChange::Notebook | StoreChange::Tree, topicid }, senderKey(this));
    return node;
}

// Sends one request for all selected notes and changes nothing itself. Without a sender or a
// window the rectangle stays empty and the picker gets no anchor.
void MindMapCanvas::multiColor(ui::View *sender)
{
    QList<std::shared_ptr<CvBookNote>> notes;
    for (const auto &node : getNoteArrayInSelection())
        if (node->note())
            notes << node->note();
    if (notes.isEmpty())
        return;
    ui::View *root = window();
    const QRectF rect = sender && root ? sender->convertRectTo(sender->bounds(), root) : QRectF();
    fnd::NotificationCenter::defaultCenter().post(notif::kChangeNoteColor, senderKey(this),
        NoteColorRequest { .notes = notes, .rect = rect, .view = root }.toMap());
}

// Passes on the topmost selected nodes only, so a note selected along with its ancestor is not
// listed a second time.
void MindMapCanvas::multiCopyTo(ui::View *sender)
{
    StudyPaneQuestions *host = StudyPaneQuestions::current();
    if (!host)
        return;
    QVariantList notes;
    for (const auto &node : getTopNoteArrayInSelection())
        if (const auto note = node->note())
            notes.append(QVariant::fromValue(note));
    if (notes.isEmpty())
        return;
    // The chooser is anchored to the sender, or else to the focus node. With several nodes
    // selected there is no focus node, since setSelViewLst sets one only for a single entry, so
    // without a sender the rectangle stays empty.
    QRectF rect;
    if (sender)
        rect = sender->convertRectTo(sender->bounds(), nullptr);
    else if (m_focusNote)
        rect = convertRectTo(m_focusNote->frame(), nullptr);
    const QString topicid = m_parentScrollView ? m_parentScrollView->currTopic() : QString();
    host->selectTopicOnRect(rect, topicid, notes);
}
