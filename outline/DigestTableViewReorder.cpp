// Row reordering: a mainly vertical mouse drag on a row lifts it. The row's picture floats over the
// window (RowLift, in the root view), while an empty placeholder row takes the row's place in
// the table and travels under the pointer one row at a time. Each step of the placeholder moves the
// row in the tree (its level and parent from its new neighbours, its folded subtree with it) and
// writes the child lists that changed, so the store always holds the tree shown; the whole drag is
// one undo step. In the outer sixths of the table the outline scrolls by itself, faster the
// nearer the pointer is to the edge, up to kAutoScrollMaxStep points a frame (RowEdgeScroller).
//
// An open note with children folds when lifted, so its subtree travels with it, and opens again
// once it has settled. A note that may not be changed stays where it is and the user is told.
#include "outline/DigestTableView.h"

#include "base/SenderKey.h"
#include "base/views/CoachingCounters.h"
#include "model/CvBookNote.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "outline/DigestTableViewCell.h"
#include "outline/OutlineHost.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/GestureRecognizer.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// The row's cell as shown now (rows reloaded a moment ago get theirs at layout).
DigestTableViewCell *shownCell(DigestTableView &table, const ui::IndexPath &path)
{
    table.layoutIfNeeded();
    return dynamic_cast<DigestTableViewCell *>(table.cellForRowAtIndexPath(path));
}

} // namespace

ui::View *DigestTableView::floatingHost() const
{
    ui::Window *w = window();
    if (!w)
        return nullptr;
    if (ui::ViewController *root = w->rootViewController(); root && root->view())
        return root->view();
    return w;
}

bool DigestTableView::placeholderInPlace()
{
    if (!m_addingIndexPath || !m_grabbedObject)
        return false;
    if (rowAt(*m_addingIndexPath) == m_grabbedObject)
        return true;
    // The rows were built again while the drag ran: the placeholder follows the dragged note.
    const int index = m_grabbedObject->note ? shownIndexOf(m_grabbedObject->note->noteid()) : -1;
    if (index < 0)
        return false;
    m_grabbedObject = m_infoLst[index];
    m_addingIndexPath = ui::IndexPath { 0, index };
    reloadData();
    return true;
}

void DigestTableView::needsCreatePlaceholderForRowAtIndexPath(const ui::IndexPath &indexPath)
{
    m_grabbedObject = rowAt(indexPath);
}

void DigestTableView::needsReplacePlaceholderForRowAtIndexPath(const ui::IndexPath &)
{
    m_grabbedObject.reset();
}

void DigestTableView::reloadVisibleRowsExceptIndexPath(const ui::IndexPath &indexPath)
{
    QList<ui::IndexPath> rows = indexPathsForVisibleRows();
    rows.removeAll(indexPath);
    if (!rows.isEmpty() && !reloadRowsAtIndexPaths(rows, RowAnimation::None))
        reloadData();
}

void DigestTableView::needsMoveRowAtIndexPath(const ui::IndexPath &fromPath, const ui::IndexPath &toPath)
{
    const auto flat = [this](const ui::IndexPath &p) {
        return (p.section >= 0 && p.section < m_sectionLst.size() ? m_sectionLst[p.section].offset : 0)
            + p.row;
    };
    const int from = flat(fromPath);
    int to = flat(toPath);
    if (from < 0 || from >= m_infoLst.size() || to < 0 || to >= m_infoLst.size())
        return;
    const std::shared_ptr<NoteInfo> info = m_infoLst[from];
    const int oldLevel = info->level;
    if (const auto parent = info->parentNote.lock())
        parent->dirty = true;
    m_infoLst.removeAt(from);

    // The deeper of the two new neighbours decides the level.
    int level = 0;
    if (to > 0) {
        level = std::max(0, m_infoLst[to - 1]->level);
        if (to < m_infoLst.size())
            level = std::max(level, m_infoLst[to]->level);
    }
    info->parentNote.reset();
    if (level >= 1) {
        for (int k = to - 1; k >= 0; --k) {
            if (m_infoLst[k]->level == level - 1) {
                info->parentNote = m_infoLst[k];
                m_infoLst[k]->dirty = true;
                break;
            }
        }
    }

    // The subtree, folded rows included, moves with the row in the full list.
    const int b = info->note ? indexInBackArray(*info) : -1;
    if (b >= 0) {
        qsizetype end = b + 1;
        while (end < m_infoLstBack.size() && m_infoLstBack[end]->level > oldLevel)
            ++end;
        NoteInfoList block = m_infoLstBack.mid(b, end - b);
        m_infoLstBack.remove(b, end - b);
        for (qsizetype k = 1; k < block.size(); ++k)
            block[k]->level += level - oldLevel;
        qsizetype at = m_infoLstBack.size();
        if (to < m_infoLst.size()) {
            const int before = indexInBackArray(*m_infoLst[to]);
            if (before >= 0)
                at = before;
        }
        for (qsizetype k = 0; k < block.size(); ++k)
            m_infoLstBack.insert(at + k, block[k]);
    }

    info->level = level;
    if (from != to && (oldLevel == 0 || level == 0))
        m_topicLinksDirty = true;
    m_infoLst.insert(to, info);
    updateDirty();
}

void DigestTableView::updateAddingIndexPathForCurrentLocation(ui::GestureRecognizer &recognizer)
{
    if (!placeholderInPlace())
        return;
    const ui::IndexPath adding = *m_addingIndexPath;
    const QPointF at = recognizer.locationInView(this);
    QRectF moving = rectForRowAtIndexPath(adding);
    moving.moveTop(at.y() - m_dragOrderOffset - moving.height() * 0.5);
    for (const ui::IndexPath &path : indexPathsForRowsInRect(moving)) {
        if (path == adding)
            continue;
        const QRectF r = rectForRowAtIndexPath(path);
        if (r.intersected(moving).height() < kPlaceholderOverlap)
            continue;
        const qreal mid = r.y() + r.height() * 0.5;
        if (mid < moving.y() || mid > moving.y() + moving.height())
            continue;
        beginUpdates();
        deleteRowsAtIndexPaths({ adding }, RowAnimation::None);
        insertRowsAtIndexPaths({ path }, RowAnimation::None);
        needsMoveRowAtIndexPath(adding, path);
        m_addingIndexPath = path;
        if (!endUpdates())
            reloadData();
        return;
    }
}

void DigestTableView::scrollTable(ui::GestureRecognizer &recognizer)
{
    if (!m_addingIndexPath)
        return;
    m_scroller.scrollStep();
    const QPointF at = recognizer.locationInView(this);
    if (ui::View *host = floatingHost(); host && at.y() >= 0)
        m_lift.follow(*host, at.y() - m_dragOrderOffset);
    updateAddingIndexPathForCurrentLocation(recognizer);
}

void DigestTableView::handleLongpressGesture(ui::GestureRecognizer &recognizer)
{
    using State = ui::GestureRecognizer::State;
    const QPointF at = recognizer.locationInView(this);
    ui::View *host = floatingHost();
    switch (recognizer.state()) {
    case State::Began: {
        if (m_addingIndexPath)
            return;
        if (m_infoLstBack.isEmpty())
            loadBookNotes(nullptr, false);
        const auto path = indexPathForRowAtPoint(at);
        const auto row = path ? rowAt(*path) : nullptr;
        if (!row || !row->note)
            return;
        ui::PopupMenu::dismissShownMenu(true);
        if (OutlineHost *outlineHost = m_host)
            outlineHost->dismissBookTips();
        m_room.cancelRelease();
        setContentInset(ui::EdgeInsets {});
        const QRectF rect = rectForRowAtIndexPath(*path);
        m_dragOrderOffset = at.y() - rect.y() - rect.height() * 0.5;
        const std::shared_ptr<CvBookNote> note = row->note;
        m_reorderEdit = std::make_unique<EditCommit>(QStringLiteral("moveNoteInOutline"),
            QVariantMap {
                { QStringLiteral("topicid"), m_currTopic }, { QStringLiteral("noteid"), note->noteid() } });
        m_reorderRecognizer = &recognizer;

        // The subtree travels folded: its rows move inside the full list only.
        m_dragNote.reset();
        if (!note->mindlinks().isEmpty() && !note->mindclose()) {
            expandOrCollapseNote(note);
            m_dragNote = note;
        }

        if (auto *cell = shownCell(*this, *path); cell && host) {
            m_lift.lift(*cell, rect, *host, at.y() - m_dragOrderOffset);
            cell->endEditing(true);
        }

        beginUpdates();
        deleteRowsAtIndexPaths({ *path }, RowAnimation::None);
        insertRowsAtIndexPaths({ *path }, RowAnimation::None);
        needsCreatePlaceholderForRowAtIndexPath(*path);
        m_addingIndexPath = path;
        if (!endUpdates())
            reloadData();

        if (editable(note.get()) && hasTree()) {
            m_scroller.start([this] {
                if (m_reorderRecognizer)
                    scrollTable(*m_reorderRecognizer);
            });
        } else {
            fnd::NotificationCenter::defaultCenter().post(notif::kShowHUD, senderKey(this),
                { { QStringLiteral("message"),
                      QCoreApplication::translate("Localizable", "NoteMoveWarning") },
                    { QStringLiteral("duration"), kMoveWarningSeconds },
                    { QStringLiteral("frame"), convertRectTo(bounds(), nullptr) } });
        }
        return;
    }
    case State::Changed: {
        if (!m_addingIndexPath || !placeholderInPlace() || !m_scroller.isRunning())
            return;
        if (host)
            m_lift.follow(*host, at.y() - m_dragOrderOffset);
        updateAddingIndexPathForCurrentLocation(recognizer);
        m_scroller.follow(at.y() - contentOffset().y() - m_dragOrderOffset);
        return;
    }
    case State::Ended:
    case State::Cancelled:
    case State::Failed: {
        if (!m_addingIndexPath)
            return;
        m_scroller.stop();
        m_reorderRecognizer = nullptr;
        m_room.releaseLater();
        if (!m_lift.picture() || !host) {
            finishReorder();
            return;
        }
        placeholderInPlace();
        const std::weak_ptr<const int> alive = m_alive;
        m_lift.settle(*host, rectForRowAtIndexPath(*m_addingIndexPath), [this, alive] {
            if (!alive.expired())
                finishReorder();
        });
        return;
    }
    default:
        return;
    }
}

void DigestTableView::finishReorder()
{
    m_lift.drop();
    if (m_addingIndexPath && placeholderInPlace()) {
        const ui::IndexPath path = *m_addingIndexPath;
        if (DigestTableViewCell *cell = shownCell(*this, path))
            cell->endEditing(true);
        beginUpdates();
        deleteRowsAtIndexPaths({ path }, RowAnimation::None);
        insertRowsAtIndexPaths({ path }, RowAnimation::None);
        needsReplacePlaceholderForRowAtIndexPath(path);
        if (!endUpdates())
            reloadData();
        reloadVisibleRowsExceptIndexPath(path);
    } else {
        m_grabbedObject.reset();
        reloadData();
    }
    CoachingCounters::raise(CoachingTask::OutlineDrag);
    reopenDragNote();
    m_addingIndexPath.reset();
    m_dragNote.reset();
    if (m_reorderEdit) {
        // Taken first: closing the step turns the event loop once.
        const std::unique_ptr<EditCommit> edit = std::move(m_reorderEdit);
        edit->commit();
    }
}
