// The canvas's gesture rules, the hand-drag of the map, its cursor and actions, and the refresh
// timers of its edits (see the header).
#include "mindmap/MindMapCanvas.h"

#include "base/AppServices.h"
#include "mindmap/MindMapHost.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/SelContainView.h"
#include "model/CvBookNote.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/LongPressGestureRecognizer.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/TapGestureRecognizer.h"

namespace {

bool isRunning(const ui::GestureRecognizer &g)
{
    return g.state() == ui::GestureRecognizer::State::Began
        || g.state() == ui::GestureRecognizer::State::Changed;
}

} // namespace

bool MindMapCanvas::spacePressed() const
{
    const AppServices *services = AppServices::current();
    return services && services->spacePressed();
}

bool MindMapCanvas::onCommentButton(const QPointF &point) const
{
    for (const MindMapSelEntry &entry : m_selViewLst) {
        if (!entry.view)
            continue;
        for (const auto &sub : entry.view->subviews()) {
            if (sub->tag() != SelContainView::kCommentButtonTag)
                continue;
            if (sub->bounds().contains(convertPointTo(point, sub.get())))
                return true;
        }
    }
    return false;
}

// The handle is drawn by its mark, at the mark's lower right corner: found by the mark's geometry.
bool MindMapCanvas::onResizeHandle(const QPointF &point) const
{
    for (const MindMapSelEntry &entry : m_selViewLst) {
        const auto *mark = dynamic_cast<const SelContainView *>(entry.view.get());
        if (!mark)
            continue;
        if (mark->resizeHandleRect().contains(convertPointTo(point, mark)))
            return true;
    }
    return false;
}

bool MindMapCanvas::gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer)
{
    // The rules are tried in this order; the first that applies decides.
    if (recognizer == m_tapG.get()) {
        const QPointF point = recognizer->locationInView(this);
        if (onCommentButton(point) || onResizeHandle(point))
            return false;
    }
    if (recognizer == m_dTapG.get()) {
        const QPointF point = recognizer->locationInView(this);
        if (onCommentButton(point))
            return false;
        for (const auto &node : m_notes) {
            if (node->isHidden())
                continue;
            const QRectF area
                = node->switchBound().adjusted(-kSwitchMargin, -kSwitchMargin, kSwitchMargin, kSwitchMargin);
            if (area.contains(point))
                return false;
        }
    }
    if (recognizer == m_panG2.get())
        return false;
    const bool space = spacePressed();
    if (space && (recognizer == m_longG.get() || recognizer == m_panG.get()))
        return false;
    if (recognizer == m_panGSpace.get())
        return space;
    if (recognizer == m_longG.get()) {
        // A press on the handle of a selected node starts its resize, not the hand-drag.
        const QPointF point = recognizer->locationInView(this);
        const qreal scale = scaleForResize();
        for (qsizetype i = m_notes.size() - 1; i >= 0; --i) {
            const auto &node = m_notes[i];
            const auto parent = node->parentNote();
            if (parent && parent->hidden())
                continue;
            if (!node->resizeBoundForScale(scale).contains(point))
                continue;
            for (const MindMapSelEntry &entry : m_selViewLst)
                if (entry.note && entry.note->noteid() == node->noteid())
                    return false;
        }
        return true;
    }
    if (recognizer != m_panG.get())
        return true;
    if (isRunning(*m_longG) || m_writing)
        return false;
    if (m_parentScrollView && m_parentScrollView->readOnly())
        return false;
    return recognizer->numberOfTouches() == 1;
}

bool MindMapCanvas::gestureRecognizerShouldRecognizeSimultaneously(
    ui::GestureRecognizer *recognizer, ui::GestureRecognizer *other)
{
    // A single tap recognised on the first click leaves the double tap waiting for the second, as
    // separate tap recognisers of the touch interface do: a double click is also a single click.
    const auto isTap
        = [this](const ui::GestureRecognizer *g) { return g == m_tapG.get() || g == m_dTapG.get(); };
    return isTap(recognizer) && isTap(other);
}

void MindMapCanvas::handleLongPress(ui::GestureRecognizer &recognizer)
{
    switch (recognizer.state()) {
    case ui::GestureRecognizer::State::Began:
        m_dragStartPosition = recognizer.locationInView(this);
        break;
    case ui::GestureRecognizer::State::Changed:
        if (m_parentScrollView) {
            // The start is kept: as the map moves under the pointer, the canvas point under it
            // comes back to the start.
            const QPointF d = recognizer.locationInView(this) - m_dragStartPosition;
            const qreal z = m_parentScrollView->zoomScale();
            m_parentScrollView->setContentOffset(m_parentScrollView->contentOffset() - d * z);
        }
        break;
    default:
        break;
    }
}

ui::Cursor MindMapCanvas::cursorAtPoint(const QPointF &) const
{
    return isRunning(*m_longG) || spacePressed() ? ui::Cursor::OpenHand : ui::Cursor::Arrow;
}

bool MindMapCanvas::canPerformAction(const ui::Action &action, void *) const
{
    if (action == "titleHighlight:" || action == "noteHighlight:" || action == "delHighlight:"
        || action == "copyNoteTo:")
        return true;
    if (action == "gotoHighlight:") {
        const auto note = m_focusNote ? m_focusNote->note() : nullptr;
        return !m_focusNote || (note && !note->noteidOnBook().isEmpty());
    }
    return false;
}

void MindMapCanvas::refreshDBIfNeeded()
{
    const MindMapHost *host = m_host;
    if (host && host->isMixMode())
        delayRefreshDB(kRefreshDelayMs);
}

void MindMapCanvas::refreshSelViews()
{
    for (const MindMapSelEntry &entry : m_selViewLst) {
        if (!entry.view || !entry.note)
            continue;
        entry.view->setFrame(entry.note->frame());
        entry.view->setHidden(entry.note->isHidden());
    }
}
