// Combining notes on the map: the top selected nodes grouped under a new note of their own, or
// merged into a new leader note that collects their texts (excerpt notes staying behind as its
// hidden members); a subtree merged into its top note; a leader split into its members again.
// Each is one undo step followed by a refresh of the views of the notebook.
#include "mindmap/MindMapCanvas.h"

#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "model/AppStoreServices.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/NoteTreeEdit.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

void postRefresh(const void *object, const QString &topicid)
{
    EditCommit::tellPanes(StoreChange { StoreChange::Note | StoreChange::Tree, topicid }, object);
}

} // namespace

std::shared_ptr<MindMapNote> MindMapCanvas::multiGroup(bool merge)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    AppStoreServices *services = AppStoreServices::current();
    QList<std::shared_ptr<MindMapNote>> top = getTopNoteArrayInSelection();
    if (!tool || !services || top.isEmpty() || !top.first()->note())
        return nullptr;
    const auto first = top.first();
    const auto firstParent = first->parentNote();
    const bool shareParent = std::all_of(top.cbegin(), top.cend(),
        [&](const std::shared_ptr<MindMapNote> &n) { return n->parentNote() == firstParent; });
    const QString topicid = topicOfEdit(first);
    const auto topic = tool->getTopicFromId(topicid);
    const int mapStyle = topic ? topic->mapStyle().toInt() : 0;
    const QString id = services->GetUUID();
    auto group = std::make_shared<MindMapNote>();
    bool merged = false;
    {
        EditCommit edit(QStringLiteral("groupMultiNotes"), { { QStringLiteral("topicid"), topicid } });
        if (merge) {
            // Selected nodes below another selected node come out of their parents and go too.
            for (const auto &node : getNoteArrayInSelection()) {
                if (top.contains(node))
                    continue;
                node->removeFromParent();
                top.append(node);
            }
        }
        const auto m
            = tool->makeNote(id, topicid, m_parentScrollView ? m_parentScrollView->currBook() : QString());
        if (!m)
            return nullptr;
        m->setStartpage(0);
        m->setEndpage(0);
        m->setHighlight_style(first->note()->highlight_style());
        m->setMindposByPoint(first->frame().topLeft());
        tool->updateTopicMindlinks(topicid, m);
        group->setFrame(QRectF(first->frame().topLeft(), QSizeF(400, 150)));
        group->setLayoutMode(
            mapStyle == 1 ? MindMapNote::LayoutMode::CentredBelow : MindMapNote::LayoutMode::ChildrenRight);
        group->setNote(m);
        m_notes.append(group);
        // The new note takes the first node's place: among its siblings, in the root order, or
        // (nodes of different branches) as a root where it stood.
        if (shareParent && firstParent)
            firstParent->insertChild(group, first);
        else if (!firstParent)
            tool->replaceAllMindLinkers(first->noteid(), id);
        for (const auto &node : std::as_const(top)) {
            if (!merge) {
                group->addChild(node);
                continue;
            }
            if (!node->note())
                continue;
            node->removeFromParent();
            m->addNoteLink(node->note());
            merged = true;
        }
        setNotes(m_notes);
        emptySelection();
        if (m->qaPartCount() > 1)
            tool->checkStudyOfNote(id, topicid);
        edit.commit();
    }
    setSelViewLst({ { group, nullptr } });
    m_focusNote = group;
    if (merged) {
        postRefresh(nullptr, topicid);
    } else {
        beginEditNote(group, true);
        refreshTiles();
        postRefresh(static_cast<const void *>(this), topicid);
    }
    return group;
}

void MindMapCanvas::mergeChildren()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QList<std::shared_ptr<MindMapNote>> selected = getNoteArrayInSelection();
    const auto leader = selected.isEmpty() ? nullptr : selected.first()->note();
    if (!tool || !leader)
        return;
    // Earlier changes go to disk first, so that a merge whose save fails rolls back only itself.
    // When they cannot be stored the user is told and nothing is merged.
    if (!EditCommit::save().isStored())
        return;
    const QString topicid = leader->topicid();
    {
        EditCommit edit(QStringLiteral("mergeChildren"), { { QStringLiteral("topicid"), topicid } });
        QList<std::shared_ptr<CvBookNote>> members;
        for (const QString &id : tool->getAllChildnotesOfNote(leader)) {
            if (id == leader->noteid())
                continue;
            if (const auto n = tool->getNoteFromId(id)) {
                NoteTreeEdit::detach(n, &edit);
                members.append(n);
            }
        }
        for (const auto &member : std::as_const(members))
            leader->addNoteLink(member);
        if (leader->qaPartCount() > 1)
            tool->checkStudyOfNote(leader->noteid(), topicid);
        edit.commit();
    }
    postRefresh(nullptr, topicid);
}

void MindMapCanvas::unmerge()
{
    const auto leader = m_focusNote ? m_focusNote->note() : nullptr;
    if (!leader)
        return;
    const QString topicid = leader->topicid();
    {
        EditCommit edit(QStringLiteral("unmergeNote"),
            { { QStringLiteral("noteid"), leader->noteid() }, { QStringLiteral("topicid"), topicid } });
        leader->unmergeAllNoteLinks();
        edit.commit();
    }
    postRefresh(nullptr, topicid);
}
