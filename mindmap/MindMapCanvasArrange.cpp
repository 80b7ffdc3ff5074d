// Arranging root nodes anew in columns that fill a square, and finding the neighbouring node in a
// direction for the arrow keys.
#include "mindmap/MindMapCanvas.h"

#include "base/views/NoteEditability.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "platform/foundation/DelayedCalls.h"

#include <algorithm>
#include <cmath>

namespace {

QPointF centreOf(const QRectF &r)
{
    return QPointF(r.x() + r.width() * 0.5, r.y() + r.height() * 0.5);
}

} // namespace

// ---- Arranging ------------------------------------------------------------------------------------

bool MindMapCanvas::arrangeable() const
{
    // Counts selected entries with no parent note and stops at the second, since a lone root has
    // nothing to be arranged against. Editability is not looked at here; arrangeNotes filters on
    // that itself.
    int roots = 0;
    for (const MindMapSelEntry &entry : m_selViewLst) {
        roots += entry.note && !entry.note->parentNote();
        if (roots > 1)
            return true;
    }
    return false;
}

void MindMapCanvas::arrangeSelection()
{
    arrangeNotes(getNoteArrayInSelection());
}

// Works in three passes: collect the movable roots with their bounds, sort them, then lay them out
// top to bottom in columns. Nothing is moved or saved when no root qualifies.
void MindMapCanvas::arrangeNotes(const QList<std::shared_ptr<MindMapNote>> &nodes)
{
    struct Candidate
    {
        std::shared_ptr<MindMapNote> node;
        QRectF bounds;
        int order = 0;
    };
    QList<Candidate> candidates;
    QPointF sum;
    qreal area = 0;
    for (const auto &node : nodes) {
        // The sort and the layout loop below dereference note() unchecked and rely on this filter.
        if (!node || node->parentNote() || !node->note())
            continue;
        if (!NoteEditability::isEditable(node->note().get()))
            continue;
        const QRectF b = node->allBounds();
        candidates.append({ node, b, 0 });
        // Centres are averaged without weighting by size, while the summed area later sets the
        // side of the square.
        sum += centreOf(b);
        area += b.width() * b.height();
    }
    if (candidates.isEmpty())
        return;
    qreal cx = sum.x() / candidates.size();
    qreal cy = sum.y() / candidates.size();
    // A centre outside the middle half on either axis resets both. With a canvas side of 1000, a
    // centre of (800, 400) becomes (500, 500).
    if (cx > kCanvasSide * 0.75 || cy < kCanvasSide * 0.25 || cx < kCanvasSide * 0.25
        || cy > kCanvasSide * 0.75) {
        cx = kCanvasSide / 2;
        cy = kCanvasSide / 2;
    }

    // The notebook's root order (a note missing from it counts as first), then modification,
    // then creation.
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString topicid = m_parentScrollView ? m_parentScrollView->currTopic() : QString();
    const auto topic = tool ? tool->getTopicFromId(topicid) : nullptr;
    const QStringList order = topic ? CvModelTool::mindlinksToArray(topic->focusMindlinks()) : QStringList();
    // indexOf gives -1 for a missing note, which is raised to 0, so it ties with the true first
    // root and the dates decide. Without a topic all are 0 and only the dates count.
    for (Candidate &c : candidates)
        c.order = std::max<int>(0, int(order.indexOf(c.node->noteid())));
    // Stable, so notes equal in order and both dates keep the sequence in which they were passed
    // in.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        if (a.order != b.order)
            return a.order < b.order;
        const auto na = a.node->note(), nb = b.node->note();
        if (na->note_date() != nb->note_date())
            return na->note_date() < nb->note_date();
        return na->highlight_date() < nb->highlight_date();
    });

    bool reload = false;
    {
        EditCommit edit(QStringLiteral("mindmapArrange"), { { QStringLiteral("topicid"), topicid } });
        // The extra half of the area leaves room for gaps and uneven column ends. Four 100 by 100
        // nodes give a side of about 245; with a gap of 20, two end at 220 and a third would end
        // at 340, so it opens a second column.
        const qreal side = std::sqrt(1.5 * area);
        const qreal x0 = cx - side / 2, y0 = cy - side / 2;
        qreal x = x0, y = y0, w = 0;
        for (const Candidate &c : std::as_const(candidates)) {
            // A new column, unless this node is its column's first: that one goes in even when
            // taller than the square.
            if (y > y0 && y + c.bounds.height() > y0 + side) {
                x += w + kArrangeGap;
                w = 0;
                y = y0;
            }
            // Shifts the frame by the distance its overall bounds must travel, keeping the offset
            // between the two. Bounds at x 300 with a frame at 320, sent to 1000, put the frame at
            // 1020.
            c.node->setFrame(c.node->frame().translated(x - c.bounds.x(), y - c.bounds.y()));
            // Asked before saveNotePos stores the new position; one note without a value is enough
            // to request the reload.
            if (!c.node->note()->pointValueFromMindpos())
                reload = true;
            c.node->saveNotePos();
            w = std::max(w, c.bounds.width());
            y += c.bounds.height() + kArrangeGap;
        }
        edit.commit();
    }
    refreshSelViews();
    if (reload && m_parentScrollView) {
        MindMapScrollView *scroll = m_parentScrollView;
        // Dropping the pending call first makes several arrangements in quick succession end in
        // one reload.
        fnd::DelayedCalls::cancel(static_cast<const void *>(this), "arrangeReload", {});
        fnd::DelayedCalls::perform(static_cast<const void *>(this), "arrangeReload", {},
            kArrangeReloadDelayMs, [scroll] { scroll->refreshFromDB(); });
    }
    refreshTiles();
}

// ---- Neighbours ------------------------------------------------------------------------------------

std::shared_ptr<MindMapNote> MindMapCanvas::leftNeighborOf(const std::shared_ptr<MindMapNote> &node) const
{
    return neighborOf(node, Side::Left);
}

std::shared_ptr<MindMapNote> MindMapCanvas::rightNeighborOf(const std::shared_ptr<MindMapNote> &node) const
{
    return neighborOf(node, Side::Right);
}

std::shared_ptr<MindMapNote> MindMapCanvas::topNeighborOf(const std::shared_ptr<MindMapNote> &node) const
{
    return neighborOf(node, Side::Top);
}

std::shared_ptr<MindMapNote> MindMapCanvas::bottomNeighborOf(const std::shared_ptr<MindMapNote> &node) const
{
    return neighborOf(node, Side::Bottom);
}

// Tries the tree relation first and falls back to the nearest note by position when that gives
// nothing usable.
std::shared_ptr<MindMapNote> MindMapCanvas::neighborOf(
    const std::shared_ptr<MindMapNote> &node, Side side) const
{
    if (node) {
        // The tree step, by the node's own layout: children to the right or below.
        const bool below = node->layoutMode() == MindMapNote::LayoutMode::CentredBelow;
        const auto firstChild = [&]() -> std::shared_ptr<MindMapNote> {
            const auto children = node->childNotes();
            return children.isEmpty() ? nullptr : children.first();
        };
        std::shared_ptr<MindMapNote> step;
        // With children below, siblings lie side by side, so left and right walk siblings while up
        // and down change level. The other layouts swap the two axes.
        switch (side) {
        case Side::Left:
            step = below ? node->prevSibling() : node->parentNote();
            break;
        case Side::Right:
            step = below ? node->nextSibling() : firstChild();
            break;
        case Side::Top:
            step = below ? node->parentNote() : node->prevSibling();
            break;
        case Side::Bottom:
            step = below ? firstChild() : node->nextSibling();
            break;
        }
        if (step && !step->deactive())
            return step;
    }
    // Without a starting node, the search begins at the middle of the visible area, converted to
    // canvas coordinates.
    QPointF ref;
    if (node) {
        ref = centreOf(node->frame());
    } else if (m_parentScrollView) {
        ref = centreOf(m_parentScrollView->convertRectTo(m_parentScrollView->bounds(), this));
    }
    // If no candidate lies on the wanted side, the starting node itself comes back, so the
    // selection can stay put. Null results only when there is no node and the canvas has no notes.
    std::shared_ptr<MindMapNote> best = node ? node : (m_notes.isEmpty() ? nullptr : m_notes.first());
    qreal bestDistance = 1e20;
    for (const auto &candidate : m_notes) {
        if (candidate->isHidden() || candidate->deactive())
            continue;
        const QPointF c = centreOf(candidate->frame());
        // The strict comparisons also exclude the starting node, whose centre equals the reference
        // point.
        const bool onSide = (side == Side::Left && c.x() < ref.x())
            || (side == Side::Right && c.x() > ref.x()) || (side == Side::Top && c.y() < ref.y())
            || (side == Side::Bottom && c.y() > ref.y());
        if (!onSide)
            continue;
        const qreal dx = c.x() - ref.x(), dy = c.y() - ref.y();
        const bool across = side == Side::Left || side == Side::Right;
        // Squared distance with the sideways offset counting double, which favours notes straight
        // ahead. Going right, a note at (150, 0) scores 22500 and beats a closer one at (100, 60),
        // which scores 24400.
        const qreal distance = across ? dx * dx + 4 * dy * dy : 4 * dx * dx + dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}
