// Where the notebook pane's views stand: each notebook's outline row and map offset and zoom, kept
// in the UI status across rebuilds and launches, the notes a rebuilt view is to show, and which
// note counts as the pane's focused one.
#include "notebook/NoteSearchViewController.h"

#include "notebook/NotebookPaneHost.h"

#include "base/views/CoachingCounters.h"
#include "base/views/StudyWorkspaceState.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "notebook/NotebookScrollPositions.h"
#include "outline/DigestTableView.h"
#include "outline/DigestTableViewCell.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/Window.h"

#include <QCoreApplication>

namespace pos = NotebookScrollPositions;

namespace {

// The note of the first outline row on screen, or null.
std::shared_ptr<CvBookNote> firstVisibleNote(const DigestTableView &outline)
{
    // Sorted so that the result is the topmost row whatever order the table lists them in. Rows
    // without a note are passed over.
    QList<ui::IndexPath> rows = outline.indexPathsForVisibleRows();
    std::sort(rows.begin(), rows.end());
    for (const ui::IndexPath &row : rows) {
        if (const std::shared_ptr<NoteInfo> info = outline.rowAt(row); info && info->note)
            return info->note;
    }
    return nullptr;
}

// Without a workspace state the answer is no, which agrees with the layout's fallback to the
// notebook alone.
bool documentOnly()
{
    const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    return workspace && workspace->displayMode() == StudyDisplayMode::DocumentOnly;
}

} // namespace

// A view that does not exist has no entry at all, while an outline with no note on screen has an
// empty one. saveScrollPos relies on the difference: the first keeps the older saved position, the
// second replaces it.
QVariantMap NoteSearchViewController::currentPositions() const
{
    QVariantMap positions;
    if (m_noteTableView) {
        const std::shared_ptr<CvBookNote> first = firstVisibleNote(*m_noteTableView);
        positions.insert(pos::kDigestViewScrollPosKey,
            first ? QVariantMap { { pos::kNoteIdKey, first->noteid() } } : QVariantMap());
    }
    if (m_noteMindMap) {
        const qreal scale = m_noteMindMap->zoomScale();
        // The offset is stored in map units together with its scale, and loadScrollPos converts it
        // back with that same scale, so the two must be saved and read as a pair.
        positions.insert(pos::kMindMapScrollPosKey,
            QVariantMap {
                { pos::kOffsetKey, pos::mapUnitsFromContentOffset(m_noteMindMap->contentOffset(), scale) },
                { pos::kScaleKey, float(scale) } });
    }
    return positions;
}

// Reads the whole UI status, changes this notebook's entries and writes it all back, which leaves
// other notebooks and other settings as they were. The status holds one map per view, keyed by
// notebook id. Nothing is written when neither view exists.
void NoteSearchViewController::saveScrollPos()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (m_currTopic.isEmpty() || !tool || (!m_noteTableView && !m_noteMindMap))
        return;
    QVariantMap status = tool->getUiStatus().value_or(QVariantMap());
    const QVariantMap now = currentPositions();
    for (const QString &key : { pos::kDigestViewScrollPosKey, pos::kMindMapScrollPosKey }) {
        if (!now.contains(key))
            continue;
        // toMap() returns a copy, so the changed map has to be put back into the status to have
        // any effect.
        QVariantMap byTopic = status.value(key).toMap();
        byTopic.insert(m_currTopic, now.value(key));
        status.insert(key, byTopic);
    }
    tool->setUiStatus(status);
}

// Applies the saved positions to those views that exist. An outline position comes in two forms: a
// point, or the id of the first visible note, which is the form saveScrollPos writes. The point is
// tried first.
void NoteSearchViewController::loadScrollPos()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (m_currTopic.isEmpty() || !tool)
        return;
    const QVariantMap status = tool->getUiStatus().value_or(QVariantMap());
    // A missing key gives an empty map or an invalid value at each step, so a notebook with
    // nothing saved passes through without a check of its own.
    const QVariant outlinePos = status.value(pos::kDigestViewScrollPosKey).toMap().value(m_currTopic);
    if (m_noteTableView && outlinePos.isValid()) {
        DigestTableView &outline = *m_noteTableView;
        if (const std::optional<QPointF> point = pos::pointFromValue(outlinePos)) {
            // Pulled back so that the last screenful shows, never above the top.
            qreal y = point->y();
            // With content 1000 high and a frame of 400, a saved y of 800 becomes 600. With
            // content of only 300 it becomes -100, which the qMax below turns into 0.
            if (y + outline.frame().height() > outline.contentSize().height())
                y = outline.contentSize().height() - outline.frame().height();
            outline.setContentOffset(QPointF(point->x(), qMax<qreal>(0, y)), false);
        } else {
            const QString noteid = outlinePos.toMap().value(pos::kNoteIdKey).toString();
            const NoteInfoList &rows = outline.infoLst();
            // The index in the list serves directly as the row in section 0. If the note is no
            // longer listed, the outline stays where it is.
            for (int i = 0; i < rows.size(); ++i) {
                if (!noteid.isEmpty() && rows.at(i)->note && rows.at(i)->note->noteid() == noteid) {
                    outline.scrollToRowAtIndexPath(
                        ui::IndexPath::forRow(i, 0), ui::TableView::ScrollPosition::Top, false);
                    break;
                }
            }
        }
    }
    const QVariantMap mapPos = status.value(pos::kMindMapScrollPosKey).toMap().value(m_currTopic).toMap();
    if (m_noteMindMap && !mapPos.isEmpty()) {
        // A missing scale reads as 0, so the test below also rejects entries without one.
        const qreal scale = mapPos.value(pos::kScaleKey).toFloat();
        const std::optional<QPointF> units = pos::pointFromValue(mapPos.value(pos::kOffsetKey));
        if (scale > 0 && units) {
            // Zoom goes first because the offset is worked out for this scale, and a later change
            // of zoom could move the content again.
            m_noteMindMap->setZoomScale(scale, false);
            m_noteMindMap->setContentOffset(pos::contentOffsetFromMapUnits(*units, scale), true);
        }
        m_noteMindMap->checkContentVisible();
    }
}

// The saved position is applied first, so that a note the rebuilt view was asked to show wins over
// it. Each start note is used once and then cleared; if its view does not exist yet, the note
// waits for a later call.
void NoteSearchViewController::restorePos()
{
    loadScrollPos();
    if (m_noteTableView && m_startNoteTableView) {
        fnd::NotificationCenter::defaultCenter().post(notif::kFocusNoteInDigestView,
            static_cast<const void *>(this),
            { { QStringLiteral("note"), QVariant::fromValue(m_startNoteTableView) } });
        m_startNoteTableView.reset();
    }
    if (m_noteMindMap && m_startNoteMindMap) {
        m_noteMindMap->zoomSelectionSet({ m_startNoteMindMap });
        m_startNoteMindMap.reset();
    }
}

// Records the positions in the pane and tells the host, without writing to the store as
// saveScrollPos does. The record is replaced as a whole, so a view that no longer exists drops out
// of it.
void NoteSearchViewController::updateScrollPos()
{
    QVariantMap positions;
    const QVariantMap now = currentPositions();
    if (now.contains(pos::kDigestViewScrollPosKey))
        positions.insert(QStringLiteral("digestViewScrollPos"), now.value(pos::kDigestViewScrollPosKey));
    if (now.contains(pos::kMindMapScrollPosKey))
        positions.insert(QStringLiteral("mindMapScrollPos"), now.value(pos::kMindMapScrollPosKey));
    m_scrollPos = positions;
    if (NotebookPaneHost *host = m_host)
        host->scrollPositionsRecorded();
}

// The outline's focused note comes first, then the first selected note on the map, whether or not
// either is on screen. With the document alone, only the footnote being edited counts, and only
// once it has an id.
std::shared_ptr<CvBookNote> NoteSearchViewController::focusNote() const
{
    if (documentOnly())
        return m_editingFootNote && !m_editingFootNote->noteid().isEmpty() ? m_editingFootNote : nullptr;
    if (m_noteTableView) {
        if (std::shared_ptr<CvBookNote> focused = m_noteTableView->getFocusNote())
            return focused;
    }
    const MindMapCanvas *canvas = mindmapView();
    if (canvas && !canvas->selViewLst().isEmpty() && canvas->selViewLst().first().note)
        return canvas->selViewLst().first().note->note();
    return nullptr;
}

// Unlike focusNote, this asks the map first and accepts only a note that is on screen. A map
// selection out of sight does not end the search: the outline's focus is tried next.
std::shared_ptr<CvBookNote> NoteSearchViewController::visibleFocusNote() const
{
    if (documentOnly())
        return m_editingFootNote && !m_editingFootNote->noteid().isEmpty() ? m_editingFootNote : nullptr;
    const MindMapCanvas *canvas = mindmapView();
    // The check for a loaded view belongs here because view() below could otherwise load it from a
    // const method.
    if (canvas && !canvas->selViewLst().isEmpty() && canvas->selViewLst().first().note && isViewLoaded()) {
        const MindMapNote &node = *canvas->selViewLst().first().note;
        const ui::View *pane = const_cast<NoteSearchViewController *>(this)->view();
        // Both rectangles are in the pane's coordinates, so the overlap is what shows of the note.
        // An overlap of 2 by 4 is 8 and does not count; 2 by 6 is 12 and does.
        const QRectF seen = canvas->convertRectTo(node.frame(), pane).intersected(pane->bounds());
        // A sliver at the pane's edge is not a note the user can see.
        if (seen.width() * seen.height() > 10)
            return node.note();
    }
    if (m_noteTableView) {
        const std::shared_ptr<CvBookNote> focused = m_noteTableView->getFocusNote();
        if (!focused)
            return nullptr;
        // Rows are matched by note id, so a row holding another object for the same note still
        // counts.
        for (const ui::IndexPath &row : m_noteTableView->indexPathsForVisibleRows()) {
            const std::shared_ptr<NoteInfo> info = m_noteTableView->rowAt(row);
            if (info && info->note && info->note->noteid() == focused->noteid())
                return focused;
        }
    }
    return nullptr;
}

// ---- The pinch hint ---------------------------------------------------------------------------------

void NoteSearchViewController::delayShowPinchCoach()
{
    // The hint needs an outline that is on screen at this moment, since its frame is given in
    // window coordinates and would mean nothing without a window.
    if (!m_noteTableView || documentOnly() || !isViewLoaded() || !view()->window() || view()->isHidden())
        return;
    // Folded beyond the first level the hint shows pinching open, else pinching closed.
    const bool folded = m_noteTableView->foldScale() > 1;
    const QRectF frame = m_noteTableView->convertRectTo(m_noteTableView->bounds(), view()->window());
    fnd::NotificationCenter::defaultCenter().post(notif::kShowHUD, static_cast<const void *>(this),
        { { QStringLiteral("message"), QCoreApplication::translate("Localizable", "OutlinePinchPrompt") },
            { QStringLiteral("frame"), frame },
            { QStringLiteral("image"),
                QVariant::fromValue(
                    ui::Image::imageNamed(folded ? QStringLiteral("pinch") : QStringLiteral("pinchout"))) },
            { QStringLiteral("duration"), m_style.pinchHintSeconds },
            { QStringLiteral("prompt_timeout0"), m_style.pinchHintRepeatSeconds },
            { QStringLiteral("prompt_timeout1"), m_style.pinchHintLaterSeconds },
            { QStringLiteral("prompt_name"),
                folded ? QStringLiteral("OutlinePinchPrompt0") : QStringLiteral("OutlinePinchPrompt1") } });
}
