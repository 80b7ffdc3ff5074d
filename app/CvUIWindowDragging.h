#pragma once
// Dragging a selection between panes inside the window. The touch-style panes have no drag and
// drop of their own, so the root runs one: a pane puts the content on the general pasteboard and
// posts CreateDraggingAtPoint; a circular indicator appears under the pointer; the user drags it
// with the mouse while the root's drop-target chain (CvUIDragProcess: the workspace, then the
// shelf) is asked at every move; the target under the pointer gets the drop on release.
//
// States: idle (no indicator) -> shown (createDraggingAtPoint) -> dragging (pan began) -> idle on
// release, cancel, or a click on the indicator. A new indicator replaces a shown one.
// Invariants: the recognisers begin only on the indicator, so clicks elsewhere reach the panes
// underneath; the target found last always hears exitDragging before the chain is asked again
// (even when the same target answers); the indicator is dimmed (alpha 0.3) exactly while a target
// accepts. currentDragging keeps the last target after the drag ends, until the next drag's first
// check replaces it; it is a pane of the root, which outlives this object.
// Thread contract: main thread only.
#include "base/views/CvUIDragProcess.h"
#include "platform/uikit/GestureRecognizer.h"
#include "platform/uikit/GestureRecognizerDelegate.h"

#include <QPointF>
#include <QVariantMap>
#include <memory>

class RootOverlays;
class RootPanes;
namespace ui {
class View;
}

class CvUIWindowDragging : private ui::GestureRecognizerDelegate
{
public:
    static constexpr qreal kIndicatorSide = 100;
    static constexpr qreal kAcceptedAlpha = 0.3;
    static constexpr double kShowDuration = 0.3;
    static constexpr double kPromptSeconds = 2.0;

    // `panes` and `overlays` (the root) and `dropTargets` (the top of the root's drop-target chain)
    // outlive this object.
    CvUIWindowDragging(RootPanes &panes, const RootOverlays &overlays, CvUIDragProcess &dropTargets);
    ~CvUIWindowDragging() override;
    CvUIWindowDragging(const CvUIWindowDragging &) = delete;
    CvUIWindowDragging &operator=(const CvUIWindowDragging &) = delete;

    // Makes the pan and tap recognisers on the root view (once its view is loaded).
    void installRecognizers();

    // Shows the indicator centred at `windowPoint` (the touch-interface window's coordinates),
    // kept 50 points inside the root view; `fromWeb` marks a web page's content. When the
    // workspace shows the document only and no note line, it switches to document and notebook so
    // that there is a notebook to drop on.
    void createDraggingAtPoint(const QPointF &windowPoint, bool fromWeb);
    void removeDragging();
    // The pan recogniser's events, the pointer in the root view's coordinates.
    void handleDragging(ui::GestureRecognizer::State state, const QPointF &rootPoint);
    void handleTap();
    // The drag information as the drop targets get it, for the pointer at `rootPoint`.
    QVariantMap dragInfo(const QPointF &rootPoint) const;

    ui::View *draggingView() const { return m_draggingView.get(); }
    CvUIDragProcess *currentDragging() const { return m_currentDragging; }
    bool draggingFromWeb() const { return m_draggingFromWeb; }
    ui::GestureRecognizer *draggingG() const { return m_draggingG.get(); }
    ui::GestureRecognizer *tapG() const { return m_tapG.get(); }

private:
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer) override;
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer *recognizer, ui::Touch *touch) override;
    // Asks the root's chain and dims the indicator by the answer.
    void check(const QVariantMap &info);
    void showPrompt();

    RootPanes &m_panes;
    const RootOverlays &m_overlays;
    CvUIDragProcess &m_dropTargets;
    std::shared_ptr<ui::View> m_draggingView;
    CvUIDragProcess *m_currentDragging = nullptr;
    bool m_draggingFromWeb = false;
    QPointF m_startDraggingOffset;
    std::shared_ptr<ui::GestureRecognizer> m_draggingG, m_tapG;
};
