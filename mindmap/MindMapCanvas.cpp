/*
 * Wires the canvas to its tiled view and gesture recognisers, passes nodes and links on to the
 * layer that draws them, and tells other panes about changes in bursts. The setters keep their
 * data here and push it to the tiled layer without redrawing; refreshTiles does that once
 * everything is in place. The destructor undoes the hookups that point back at the canvas.
 */
#include "mindmap/MindMapCanvas.h"

#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapNotifications.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/MindMapTiledView.h"
#include "mindmap/NoteTitleBackView.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/LongPressGestureRecognizer.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/TapGestureRecognizer.h"

namespace {

// A new request replaces the pending one of the same target and action, so a burst of events
// coalesces into one call, made the delay after the last.
void reschedule(const void *target, const QByteArray &action, int delayMs, std::function<void()> fn)
{
    // With a delay of 200 ms, requests at 0 and 150 ms give one call, at 350 ms.
    fnd::DelayedCalls::cancel(target, action, {});
    fnd::DelayedCalls::perform(target, action, {}, delayMs, std::move(fn));
}

} // namespace

MindMapCanvas::MindMapCanvas(const QRectF &frame)
    : ui::View(frame)
    , m_tiledView(std::make_shared<MindMapTiledView>(QRectF(QPointF(0, 0), frame.size())))
{
    // Two handlers serve four recognisers: the space-bar pan shares the long press's, and the two
    // ordinary pans share the other.
    const auto handLongPress = [this](ui::GestureRecognizer &g) { handleLongPress(g); };
    const auto handPan = [this](ui::GestureRecognizer &g) { handlePanGesture(g); };
    m_longG = std::make_shared<ui::LongPressGestureRecognizer>(handLongPress);
    m_longG->setMinimumPressDuration(kLongPressSeconds);
    m_panGSpace = std::make_shared<ui::PanGestureRecognizer>(handLongPress);
    m_panG = std::make_shared<ui::PanGestureRecognizer>(handPan);
    m_panG2 = std::make_shared<ui::PanGestureRecognizer>(handPan);
    m_tapG = std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer &g) { handleTapGesture(g); });
    m_dTapG = std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer &g) { handleDTapGesture(g); });
    m_dTapG->setNumberOfTapsRequired(2);
    for (const std::shared_ptr<ui::GestureRecognizer> &g :
        std::initializer_list<std::shared_ptr<ui::GestureRecognizer>> {
            m_longG, m_panGSpace, m_panG, m_panG2, m_tapG, m_dTapG }) {
        // Makes the canvas the judge of which gesture may begin, through
        // gestureRecognizerShouldBegin.
        g->setDelegate(this);
        addGestureRecognizer(g);
    }
    // Only m_panG2 waits for the single tap to fail; m_panG does not.
    m_panG2->requireGestureRecognizerToFail(m_tapG);
    m_tiledView->setAutoresizesSubviews(true);
    addSubview(m_tiledView);
    // The handler captures this, so the id is kept for the destructor to remove it.
    m_doubleClickObserver = fnd::NotificationCenter::defaultCenter().addHandler(
        mindmap::kDoubleClickRidovezuze, nullptr, [this](const fnd::Notification &n) {
            doubleClickRidovezuze(n.value(QStringLiteral("pos")).toPointF());
        });
}

MindMapCanvas::~MindMapCanvas()
{
    fnd::NotificationCenter::defaultCenter().removeObserverById(m_doubleClickObserver);
    // The back view is shared and may live on elsewhere, so its pointer to the canvas is cut.
    if (m_editBackView)
        m_editBackView->setEditor(nullptr);
    // The recognisers are shared as well and must not keep a delegate that is gone.
    for (const std::shared_ptr<ui::GestureRecognizer> &g :
        std::initializer_list<std::shared_ptr<ui::GestureRecognizer>> {
            m_longG, m_panGSpace, m_panG, m_panG2, m_tapG, m_dTapG })
        g->setDelegate(nullptr);
    // Pending calls, such as the one delayRefreshDB makes, capture this.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

void MindMapCanvas::setNotes(QList<std::shared_ptr<MindMapNote>> notes)
{
    m_notes = std::move(notes);
    // Reads the member, because the parameter has been moved from.
    m_tiledView->layer()->setNotes(m_notes);
}

void MindMapCanvas::setLinks(QList<MindMapLink> links)
{
    m_links = std::move(links);
    // The layer takes links and reverse map as a pair. Between setLinks and setReverseMap it holds
    // one new and one old half, so redraw only after both.
    m_tiledView->layer()->setLinks(m_links, m_reverseMap);
}

void MindMapCanvas::setReverseMap(QHash<QString, QList<MindMapLink>> reverse)
{
    m_reverseMap = std::move(reverse);
    m_tiledView->layer()->setLinks(m_links, m_reverseMap);
}

void MindMapCanvas::refreshTiles(const QRectF &rect)
{
    m_tiledView->refreshTiles(rect);
}

void MindMapCanvas::setNeedsDisplayInRect(const QRectF &rect, const std::shared_ptr<MindMapNote> &node)
{
    // The test reads m_reverseMap, which must therefore be current. A null node redraws just the
    // rectangle.
    if (node && node->hasLinksInChildren(m_reverseMap))
        refreshTiles();
    else
        refreshTiles(rect);
}

void MindMapCanvas::delayRefreshDB(int delayMs)
{
    reschedule(static_cast<const void *>(this), "delayRefreshDB", delayMs, [this] {
        // Read when the call fires, not when it was requested: if the map changes notebook during
        // the delay, the new one is reported. Without a scroll view the id is null.
        const QString topicid = m_parentScrollView ? m_parentScrollView->currTopic() : QString();
        EditCommit::tellPanes(
            StoreChange { StoreChange::Note | StoreChange::Tree, topicid }, static_cast<const void *>(this));
    });
}
