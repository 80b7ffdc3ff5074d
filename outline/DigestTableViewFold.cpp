// Folding in the outline: one note's fold with the shown rows updated in place, and the many-note
// folds (the selected subtrees, the whole notebook), which only change the store and leave the
// rows to the refresh they post.
//
// A fold exists only in the tree: in a sorted list no command here changes anything. The one-note
// toggle opens no undo group (its callers do); the many-note folds are one undo step each.
#include "outline/DigestTableView.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "outline/OutlineHost.h"

namespace {

// A note with children folds (true) or opens; one without keeps no fold mark. Opening clears the
// mark instead of storing false.
void setFolded(CvBookNote &note, bool folded)
{
    if (note.mindlinks().isEmpty())
        return;
    if (folded)
        note.setMindclose(true);
    else
        note.clear(attr::kMindclose);
}

} // namespace

void DigestTableView::refilterShownRows()
{
    NoteInfoList shown;
    for (const auto &row : std::as_const(m_infoLstBack)) {
        if (shownUnderFolds(*row, m_infoLstBack.size()))
            shown.append(row);
    }
    m_infoLst = shown;
    if (m_sectionLst.isEmpty())
        m_sectionLst.append(Section { 0, 0, m_currTopic, {}, {} });
    m_sectionLst.first().count = int(m_infoLst.size());
}

void DigestTableView::expandOrCollapseNote(const std::shared_ptr<CvBookNote> &note)
{
    if (m_sortType != 0 || !note)
        return;
    {
        EditCommit edit;
        note->setMindclose(!note->mindclose());
        edit.commit();
    }
    const int index = shownIndexOf(note->noteid());
    const int before = int(m_infoLst.size());
    if (m_infoLstBack.isEmpty()) {
        loadBookNotes(nullptr, false);
        return;
    }
    refilterShownRows();
    const int delta = int(m_infoLst.size()) - before;
    bool accepted = index >= 0;
    if (accepted) {
        beginUpdates();
        reloadRowsAtIndexPaths({ ui::IndexPath { 0, index } }, RowAnimation::None);
        QList<ui::IndexPath> changed;
        for (int d = 1; d <= std::abs(delta); ++d)
            changed.append(ui::IndexPath { 0, index + d });
        if (delta > 0)
            insertRowsAtIndexPaths(changed, RowAnimation::None);
        else if (delta < 0)
            deleteRowsAtIndexPaths(changed, RowAnimation::None);
        accepted = endUpdates();
    }
    if (!accepted)
        reloadData();
    const OutlineHost *host = m_host;
    if (host && host->isMixMode())
        armRefreshDB(kRefreshDBDelayMs);
}

void DigestTableView::multiExpandOrCollapse(bool expand)
{
    if (m_sortType != 0)
        return;
    const QList<std::shared_ptr<CvBookNote>> top = getTopNoteArrayInSelection();
    if (top.isEmpty())
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString topicid = top.first()->topicid();
    EditCommit edit(QStringLiteral("expandOrCollapseRows"), { { QStringLiteral("topicid"), topicid } });
    for (const auto &note : top) {
        for (const auto &each : tool->getNotesFromIds(tool->getAllChildnotesOfNote(note)))
            setFolded(*each, !expand);
    }
    edit.commit();
    armRefreshTopic(topicid);
}

void DigestTableView::expandOrCollapseAll(bool expand)
{
    if (m_sortType != 0 || m_currTopic.isEmpty())
        return;
    EditCommit edit(QStringLiteral("expandOrCollapseRows"), { { QStringLiteral("topicid"), m_currTopic } });
    for (const auto &note : CvModelTool::sharedInstance()->getTopicNotes(m_currTopic))
        setFolded(*note, !expand);
    edit.commit();
    armRefreshTopic(m_currTopic);
}
