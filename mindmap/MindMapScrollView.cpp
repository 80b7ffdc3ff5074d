/*
 * Shows a topic's nodes, or those below one note when m_currNote is set, in a scroll view that
 * zooms a canvas. updateFromDB builds the tree and hands it to the canvas, whose node list is
 * shared by selecting, zooming and drawing, and is also the drawing order. Requests to show notes
 * end in zoomToRecords, which reorders that list, sets the selection and zooms. Printing lends the
 * view the page's size, draws through the same path as the screen and restores it. Deferred work
 * is keyed by object and action, so a repeated request replaces the pending one and the destructor
 * can cancel it.
 */
#include "mindmap/MindMapScrollView.h"
#include "base/views/CvThemeColors.h"
#include "base/views/NoteEditability.h"
#include "mindmap/MindMapNotifications.h"

#include "base/AppServices.h"
#include "base/views/StudyPaneQuestions.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapHost.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapTiledLayer.h"
#include "mindmap/MindMapTiledView.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/MemoryPressureWatcher.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pdfkit/PdfOutput.h"
#include "platform/uikit/MenuController.h"
#include "platform/uikit/PanGestureRecognizer.h"

#include <QPainter>
#include <QThread>

namespace {

// A new request replaces the pending one of the same target and action, so a burst of events
// coalesces into one call, made the delay after the last.
void reschedule(const void *target, const QByteArray &action, int delayMs, std::function<void()> fn)
{
    fnd::DelayedCalls::cancel(target, action, {});
    fnd::DelayedCalls::perform(target, action, {}, delayMs, std::move(fn));
}

constexpr int kTiledPollMs = 200;
// The time without rendering after which tiles count as finished. If the last one ended 100 ms
// ago, checkTiledRendering looks again 200 ms later and, at 300 ms, is done.
constexpr qint64 kTiledQuietMs = 300;
constexpr int kSelectionRedrawMs = 300;
constexpr int kSubtreeNodeWidth = 500;
constexpr qreal kVisibleArea = 10000; // square canvas points a node must show to count as seen
constexpr qreal kMinimumMargin = 100;
constexpr int kContentCheckMs = 500;
constexpr int kSelectionZoomMs = 200;
constexpr int kFocusScrollPauseMs = 15000;
constexpr int kFocusRefreshDelayMs = 1500;
constexpr int kPdfPieces = 4; // threads at most that write a PDF page's trees
const QString kFocusNoteId = QStringLiteral("FocusNoteId");

QColor backgroundQColor()
{
    return toQColor(MindMapTiledLayer::backgroundColor());
}

// An empty list gives a null rectangle, which zoomToRecords takes as nothing to zoom to.
QRectF unitedFrames(const QList<std::shared_ptr<MindMapNote>> &nodes)
{
    QRectF r;
    for (const auto &n : nodes)
        r = r.united(n->frame());
    return r;
}

// The room asked for around the notes zoomed to: one note is seen with the map around it, several
// fill the view but for the minimum margin.
qreal spaceAround(qsizetype count, qreal viewWidth)
{
    // The five view widths are an upper limit that zoomToRecords cuts down to the room really
    // there. A count of zero, meaning the whole map, gets the minimum margin like several notes
    // do.
    return count == 1 ? 5 * viewWidth : kMinimumMargin;
}

// Whether `notes` are the records of the map's nodes `all`, one each, in the map's order (select
// all over an outline that lists the notes as the map draws them): then the nodes zoomed to are
// `all` itself, already in drawing order, and none is looked up.
bool inMapOrder(const QList<const CvBookNote *> &notes, const QList<std::shared_ptr<MindMapNote>> &all)
{
    if (notes.size() != all.size())
        return false;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const MindMapNote &node = *all.at(i);
        // The null test comes first because a node without a record would otherwise match a null
        // entry. Nodes without an id are refused here since placeOnTop leaves them out too.
        if (!notes.at(i) || node.noteRef().get() != notes.at(i) || node.noteid().isEmpty())
            return false;
    }
    return true;
}

// The nodes of `notes` into `found`, in the order given (a node twice when two notes lead to it),
// and the map's nodes into `order`: those not found first, then the found ones, each once, in the
// order of its last mention, so the nodes zoomed to draw on top.
void placeOnTop(const QList<const CvBookNote *> &notes, const QList<std::shared_ptr<MindMapNote>> &all,
    QList<std::shared_ptr<MindMapNote>> &found, QList<std::shared_ptr<MindMapNote>> &order)
{
    // A node holds the record of its note: most notes are found by their record, without
    // reading their ids. The map makes nodes only for notes merged into no other (a merge
    // rebuilds it), so a note with a node is its own; any other note is found by id, a merged
    // one by its leader's.
    QHash<const CvBookNote *, const std::shared_ptr<MindMapNote> *> byRecord;
    // Both tables point into `all`, so that list must not change until the order is complete; the
    // caller replaces the canvas's nodes afterwards.
    byRecord.reserve(all.size());
    for (const auto &node : all)
        if (node->noteRef())
            byRecord.insert(node->noteRef().get(), &node);
    QHash<QString, const std::shared_ptr<MindMapNote> *> byId;
    const auto nodeOfId = [&](const QString &id) -> const std::shared_ptr<MindMapNote> * {
        // Filled at the first note not found by its record, so a selection made up of the map's
        // own records does not pay for reading ids.
        if (byId.isEmpty()) {
            byId.reserve(all.size());
            for (const auto &node : all)
                byId.insert(node->noteid(), &node);
        }
        return byId.value(id);
    };
    found.reserve(notes.size());
    QHash<const MindMapNote *, qsizetype> lastPlace; // a node's last place in `found`
    lastPlace.reserve(notes.size());
    for (const CvBookNote *note : notes) {
        if (!note)
            continue;
        const std::shared_ptr<MindMapNote> *node = byRecord.value(note);
        // A node without an id is dropped here and does not go on to the search by id.
        if (node && (*node)->noteid().isEmpty())
            continue;
        if (!node) {
            const QString noteid = note->noteid();
            if (noteid.isEmpty())
                continue;
            const QString group = note->groupnoteid();
            node = nodeOfId(group.isEmpty() ? noteid : group);
        }
        if (!node)
            continue;
        // Inserting again overwrites, so what remains is the last mention.
        lastPlace.insert(node->get(), found.size());
        found.append(*node);
    }
    order.reserve(all.size());
    for (const auto &node : all)
        if (!lastPlace.contains(node.get()))
            order.append(node);
    // For notes a, b, a the found list is A, B, A with last places 2 for A and 1 for B. Place 0 is
    // passed over, and the order ends in B, A, with A on top.
    for (qsizetype i = 0; i < found.size(); ++i)
        if (lastPlace.value(found.at(i).get()) == i)
            order.append(found.at(i));
}

} // namespace

// The canvas is added and its size made the content size before the zoom limits and the centring,
// which both read it.
MindMapScrollView::MindMapScrollView(const QRectF &frame)
    : ui::ScrollView(frame)
    , m_canvas(std::make_shared<MindMapCanvas>())
{
    setShowsHorizontalScrollIndicator(true);
    setShowsVerticalScrollIndicator(true);
    setBouncesZoom(true);
    // The scroll and zoom callbacks below reach this object because it is its own delegate.
    setDelegate(this);
    setBackgroundColor(backgroundQColor());
    m_canvas->setParentScrollView(this);
    setMaximumZoomScale(kMaximumZoom);
    setCanvasZooming(true);
    // A wheel turned with Ctrl, Alt or Meta held zooms by the key step about the pointer.
    setWheelZoomFactor(kKeyZoomStep);
    addSubview(m_canvas);
    setContentSize(m_canvas->frame().size());
    setZoomScale(1.0);
    setMaxMinZoomScalesForCurrentBounds();
    const QSizeF content = contentSize();
    // Starts in the middle of the canvas: content 4000 wide in a view 1000 wide gives an offset of
    // 1500.
    setContentOffset(
        QPointF((content.width() - bounds().width()) / 2, (content.height() - bounds().height()) / 2));
    // Drags on nodes win over scrolling.
    panGestureRecognizer()->requireGestureRecognizerToFail(m_canvas->panG());
    panGestureRecognizer()->requireGestureRecognizerToFail(m_canvas->panG2());
    auto &center = fnd::NotificationCenter::defaultCenter();
    m_focusObserver = center.addHandler(notif::kFocusNoteInDigestView, nullptr,
        [this](const fnd::Notification &n) { FocusNoteInDigestView(n); });
    // The connection lines are rebuilt from the nodes when memory runs short.
    m_memoryObserver = center.addHandler(
        fnd::MemoryPressureWatcher::kMemoryWarningName, nullptr, [this](const fnd::Notification &) {
            for (const auto &node : m_canvas->notes())
                node->updateShapeLayers();
        });
}

// The two handlers and the calls delayed under this view's key capture it as a plain pointer, so
// they must be gone before it is.
MindMapScrollView::~MindMapScrollView()
{
    fnd::NotificationCenter::defaultCenter().removeObserverById(m_focusObserver);
    fnd::NotificationCenter::defaultCenter().removeObserverById(m_memoryObserver);
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(m_canvas.get()));
}

ui::View *MindMapScrollView::viewForZoomingInScrollView(ui::ScrollView *)
{
    return m_canvas.get();
}

bool MindMapScrollView::readOnly() const
{
    return m_readOnly || !NoteEditability::isEditable(nullptr);
}

void MindMapScrollView::setHost(MindMapHost *host)
{
    m_host = host;
    if (m_canvas)
        m_canvas->setHost(host);
}

void MindMapScrollView::scrollViewDidScroll(ui::ScrollView *)
{
    ui::MenuController::shared().setMenuVisible(false);
    if (MindMapHost *host = m_host)
        host->updateScrollPos();
}

void MindMapScrollView::scrollViewWillBeginDragging(ui::ScrollView *)
{
    // A drag while speech is running pauses the automatic scrolling to notes, which would
    // otherwise pull the map away from where the user moved it.
    const StudyPaneQuestions *host = StudyPaneQuestions::current();
    if (host && host->speaking())
        tempDisableFocusScroll();
}

void MindMapScrollView::scrollViewDidZoom(ui::ScrollView *)
{
    // The tiles follow the zoom's level of detail: at the zoom of the whole map, tiles drawn at
    // full size would be hundreds of megabytes for what the screen shows in a few.
    m_canvas->tiledView()->setZoomScale(zoomScale());
    ui::MenuController::shared().setMenuVisible(false);
    // Adjusted once the zoom has rested for 200 ms instead of at each step. The weak pointer lets
    // the canvas go before the call is made.
    reschedule(static_cast<const void *>(m_canvas.get()), "updateZoomOfSelViewLst", kSelectionZoomMs,
        [canvas = std::weak_ptr<MindMapCanvas>(m_canvas)] {
            if (const auto c = canvas.lock())
                c->updateZoomOfSelViewLst();
        });
}

void MindMapScrollView::layoutSubviews()
{
    ui::ScrollView::layoutSubviews();
    // The smallest zoom depends on the view's size, so it is worked out again at each layout.
    setMaxMinZoomScalesForCurrentBounds();
}

// The lower limit is the zoom at which the whole canvas fits. A 1000 by 800 view over a 20000 by
// 10000 canvas gives the smaller of 0.05 and 0.08, so 0.05. Capping it at kMaximumZoom keeps the
// limits in order when the view is far larger than the canvas.
void MindMapScrollView::setMaxMinZoomScalesForCurrentBounds()
{
    const QSizeF b = bounds().size();
    const QSizeF canvas = m_canvas->bounds().size();
    // Without a size there is no ratio to take, and the former limits stay.
    if (b.width() <= 0 || b.height() <= 0 || canvas.width() <= 0 || canvas.height() <= 0)
        return;
    setMaximumZoomScale(kMaximumZoom);
    setMinimumZoomScale(qMin(kMaximumZoom, qMin(b.width() / canvas.width(), b.height() / canvas.height())));
}

// The first load: builds the map without reusing nodes of another topic's size or age checks being
// skipped, shows it whole, and announces the wait that checkTiledRendering ends.
void MindMapScrollView::initTemplate()
{
    updateFromDB(true);
    setMaxMinZoomScalesForCurrentBounds();
    // An empty map leaves before the wait is announced, so no notice is left standing.
    if (m_canvas->notes().isEmpty())
        return;
    zoomSelectionSet({});
    fnd::NotificationCenter::defaultCenter().post(notif::kWaitHUD, static_cast<const void *>(this),
        { { QStringLiteral("view"), QVariant::fromValue(static_cast<void *>(superview())) } });
    reschedule(static_cast<const void *>(this), "checkTiledRendering", kTiledPollMs,
        [this] { checkTiledRendering(); });
}

void MindMapScrollView::checkTiledRendering()
{
    const auto &layer = m_canvas->tiledView()->layer();
    const QDateTime last = layer->lastRenderDate();
    // Between two tiles the count of running renders can be zero for a moment, so the time since
    // the last one is looked at too. When nothing was ever rendered the date is invalid and does
    // not hold up the end.
    const bool busy
        = layer->renderRef() != 0 || (last.isValid() && last.msecsTo(fnd::Clock::now()) < kTiledQuietMs);
    if (busy) {
        reschedule(static_cast<const void *>(this), "checkTiledRendering", kTiledPollMs,
            [this] { checkTiledRendering(); });
        return;
    }
    // Posted with the same sender as the start of the wait in initTemplate.
    fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD, static_cast<const void *>(this));
}

// Builds the nodes anew and replaces the canvas's nodes, links and reverse map together. The
// selection is not touched and may still hold nodes of the former tree; refreshFromDB takes care
// of that.
void MindMapScrollView::updateFromDB(bool keepCache)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    // Stays false when there is no stored state or the topic has no entry in it.
    bool questionMode = false;
    if (const std::optional<QVariantMap> status = tool->getUiStatus())
        questionMode = status->value(kQuestionModeMapKey).toMap().value(m_currTopic).toBool();

    MindMapTreeResult tree;
    if (!m_currNote.isEmpty()) {
        QList<std::shared_ptr<CvBookNote>> notes;
        // A root that no longer exists leaves the list empty, and with it the map.
        if (const auto root = tool->getNoteFromId(m_currNote)) {
            for (const QString &id : tool->getAllChildnotesOfNote(root))
                if (const auto n = tool->getNoteFromId(id))
                    notes.append(n);
        }
        tree = BuildMindMapTree(notes, false, kSubtreeNodeWidth, false, {}, false);
    } else {
        MindMapNodeCache cache;
        if (keepCache) {
            for (const auto &node : m_canvas->notes()) {
                const auto note = node->note();
                if (!note || node->noteid().isEmpty())
                    continue;
                const QDateTime refreshed = node->refreshDate();
                // A node is offered for reuse just when its date equals that of its note. Any
                // difference, earlier or later, or a missing date leads to a new node.
                if (refreshed.isValid() && refreshed == note->note_date())
                    cache.insert(node);
            }
        }
        tree = LoadMindMapTree(m_currBook, m_currTopic, false, questionMode, cache);
    }
    m_canvas->setNotes(tree.notes);
    m_canvas->setLinks(tree.links);
    m_canvas->setReverseMap(tree.reverse);
    // Comes last so that the tiles are redrawn from the new nodes and links.
    m_canvas->refreshTiles();
}

// Reloads the map and carries the search and the selection over to the new nodes.
void MindMapScrollView::refreshFromDB(bool keepCache)
{
    updateFromDB(keepCache);
    setSearchText(m_searchText, false);
    QHash<QString, std::shared_ptr<MindMapNote>> byId;
    for (const auto &node : m_canvas->notes())
        byId.insert(node->noteid(), node);
    QList<MindMapSelEntry> kept = m_canvas->selViewLst();
    // Goes backwards so that removing an entry does not shift those still to be looked at. An
    // entry is matched by note id and keeps its other contents; it is dropped when its node is
    // gone or now hidden.
    for (qsizetype i = kept.size() - 1; i >= 0; --i) {
        const auto fresh = kept[i].note ? byId.value(kept[i].note->noteid()) : nullptr;
        if (!fresh || fresh->isHidden())
            kept.removeAt(i);
        else
            kept[i].note = fresh;
    }
    m_canvas->setSelViewLst(kept);
}

void MindMapScrollView::zoomSelectionSet(const QList<std::shared_ptr<CvBookNote>> &notes, bool animated)
{
    zoomSelectionSet(notes, animated, spaceAround(notes.size(), frame().width()));
}

void MindMapScrollView::zoomSelectionSet(
    const QList<std::shared_ptr<CvBookNote>> &notes, bool animated, qreal space)
{
    // Plain pointers are enough here, as the caller's list holds the notes during the call.
    QList<const CvBookNote *> records;
    records.reserve(notes.size());
    for (const auto &note : notes)
        records.append(note.get());
    zoomToRecords(records, animated, space);
}

void MindMapScrollView::zoomSelectionSetOfRecords(const QList<const CvBookNote *> &notes, bool animated)
{
    zoomToRecords(notes, animated, spaceAround(notes.size(), frame().width()));
}

// Selects the nodes of the given notes, brings them to the front and zooms to them; an empty list
// clears the selection and shows the whole map. The zoom is the last step, so the selection
// changes even when there is nothing to zoom to.
void MindMapScrollView::zoomToRecords(const QList<const CvBookNote *> &notes, bool animated, qreal space)
{
    QRectF target;
    if (!notes.isEmpty()) {
        const QList<std::shared_ptr<MindMapNote>> &all = m_canvas->notes();
        QList<std::shared_ptr<MindMapNote>> found;
        QList<std::shared_ptr<MindMapNote>> order;
        if (inMapOrder(notes, all)) {
            // These are copies, needed because `all` refers to the canvas's own list, which
            // setNotes replaces.
            found = all;
            order = all;
        } else {
            placeOnTop(notes, all, found, order);
        }
        m_canvas->setNotes(order);
        // The new drawing order shows after the selection has rested for 300 ms, so stepping
        // quickly through notes costs one redraw.
        reschedule(static_cast<const void *>(m_canvas.get()), "refreshTiles", kSelectionRedrawMs,
            [canvas = std::weak_ptr<MindMapCanvas>(m_canvas)] {
                if (const auto c = canvas.lock())
                    c->refreshTiles();
            });
        QList<MindMapSelEntry> entries;
        entries.reserve(found.size());
        for (const auto &node : found)
            entries.append({ node, nullptr });
        m_canvas->setSelViewLst(entries);
        target = unitedFrames(found);
    } else {
        m_canvas->setSelViewLst({});
        target = unitedFrames(m_canvas->notes());
    }
    // Reached when none of the notes has a node, or when the map is empty.
    if (target.isEmpty())
        return;
    if (notes.size() == 1) {
        const qreal visibleWidth = frame().width() / zoomScale();
        // The margin fills the view at the present zoom, so a single note does not change it if it
        // fits. A view 1000 wide at zoom 0.5 shows 2000 points; a note 400 wide gets 800 on each
        // side, again 2000. A note 1900 wide would leave 50, gets the minimum of 100, and the view
        // zooms out a little.
        const qreal margin = qMax(kMinimumMargin, qMin(space, (visibleWidth - target.width()) / 2));
        target.adjust(-margin, -margin, margin, margin);
        // Gives the target the view's proportions, so its width decides the zoom. For 2000 points
        // in a 1000 by 800 view the height becomes 1600, centred on the note.
        const qreal height = target.width() * frame().height() / frame().width();
        target = QRectF(target.x(), target.center().y() - height / 2, target.width(), height);
    } else {
        target.adjust(-space, -space, space, space);
    }
    // During the pause the notes are still selected and raised; just the movement is left out.
    if (!m_disableFocusScroll)
        zoomToRect(target, animated);
}

// A map whose nodes are all inactive counts as empty too.
bool MindMapScrollView::isEmpty() const
{
    for (const auto &node : m_canvas->notes())
        if (!node->deactive())
            return false;
    return true;
}

// Brings the whole map back into view when no node shows enough of itself. This goes through the
// empty selection, so what was selected is cleared.
void MindMapScrollView::delayCheckContentVisible()
{
    const auto &nodes = m_canvas->notes();
    if (nodes.isEmpty())
        return;
    const qreal scale = zoomScale();
    // The visible part in canvas points: an offset of 500 at zoom 0.5 is canvas position 1000, and
    // a view 1000 wide covers 2000.
    const QRectF visible(contentOffset() / scale, bounds().size() / scale);
    for (const auto &node : nodes) {
        // Without an overlap the intersection is empty and its area zero. The limit equals a
        // visible piece of 100 by 100 points.
        const QRectF seen = node->frame().intersected(visible);
        if (seen.width() * seen.height() > kVisibleArea)
            return;
    }
    zoomSelectionSet({});
}

void MindMapScrollView::drawToContext(QPainter &painter)
{
    painter.save();
    const qreal scale = zoomScale();
    // Moving before scaling puts canvas point p at p * scale - offset: 1200 at zoom 0.5 with
    // offset 500 is drawn at 100.
    painter.translate(-contentOffset());
    painter.scale(scale, scale);
    const QRectF clip(contentOffset() / scale, bounds().size() / scale);
    painter.fillRect(clip, backgroundQColor());
    const auto &layer = m_canvas->tiledView()->layer();
    // The lines go first so that the nodes are drawn over them.
    layer->drawLines(painter, clip);
    pdfkit::PdfOutput *output = pdfkit::PdfOutput::forPainter(painter);
    const auto target = output ? MindMapNote::DrawTarget::PdfPage : MindMapNote::DrawTarget::Screen;
    const QList<std::shared_ptr<MindMapNote>> nodes = m_canvas->notes();
    QList<std::shared_ptr<MindMapNote>> roots;
    for (const auto &node : nodes) {
        // Only roots are gathered, since each draws its own tree. The subtree's bounds are tested
        // instead of the frame, because a root outside the view may have children inside it.
        if (!node->parentNote() && !node->hidden() && node->allBounds().intersects(clip))
            roots.append(node);
    }
    // Anything not written in pieces is drawn here, one tree after another in the same order.
    if (!output || !drawPdfPieces(*output, roots, clip)) {
        for (const auto &root : std::as_const(roots))
            root->drawTreeInContext(painter, *layer->imageCache(), clip, target);
    }
    painter.restore();
}

bool MindMapScrollView::drawPdfPieces(
    pdfkit::PdfOutput &output, const QList<std::shared_ptr<MindMapNote>> &roots, const QRectF &clip)
{
    // A page's text and lines cost its writer far more than drawing them into an image; its trees
    // are written in pieces at once, each piece a run of trees in drawing order.
    const int pieces
        = int(std::min<qsizetype>(std::min(QThread::idealThreadCount(), kPdfPieces), roots.size()));
    // With one processor or fewer than two trees there is nothing to share out, and the caller
    // draws them itself.
    if (pieces < 2)
        return false;
    // Lines are built and the geometry is captured before the pieces start, so the drawing threads
    // share one picture of the trees.
    for (const auto &root : roots)
        root->buildLinesForDrawing(clip);
    const std::shared_ptr<const MindMapDrawGeometry> geometry = MindMapDrawGeometry::capture(roots);
    MindMapImageCache &cache = *m_canvas->tiledView()->layer()->imageCache();
    // The function refers to local variables, so drawPieces must be finished with it before it
    // returns.
    return output.drawPieces(pieces, [&](QPainter &painter, int piece) {
        // Neighbouring pieces share a boundary, so no tree is missed or drawn twice. Ten trees in
        // four pieces give the runs 0 to 2, 2 to 5, 5 to 7 and 7 to 10, the end not included.
        const qsizetype first = roots.size() * piece / pieces, end = roots.size() * (piece + 1) / pieces;
        for (qsizetype i = first; i < end; ++i)
            roots.at(i)->drawTreeInContext(
                painter, cache, clip, MindMapNote::DrawTarget::PdfPage, geometry.get());
    });
}

// Borrows the view for one page: takes its size, shows the whole map, draws, then restores frame,
// zoom and position. The selection is cleared for this and not brought back.
void MindMapScrollView::renderToPDFPages(pdfkit::PdfOutput &context, const QSizeF &pageSize)
{
    const QPointF offset = contentOffset();
    const QSizeF content = contentSize();
    const qreal scale = zoomScale();
    const QRectF oldFrame = frame();
    setFrame(QRectF(oldFrame.topLeft(), pageSize));
    // The limits must fit the page before zooming, or the smallest zoom would still be that of the
    // screen.
    setMaxMinZoomScalesForCurrentBounds();

    // If no page could be started nothing is drawn and none is ended, but the view is restored all
    // the same.
    QPainter *painter = context.beginPage(pageSize);
    AppServices *services = AppServices::current();
    if (services)
        services->setPdfRendering(true);
    if (painter) {
        // Without animation, so that the zoom and offset read below are already those of the page.
        zoomSelectionSet({}, false);
        // The links lie over the badges where this page shows them: the map's own visible area.
        const qreal zoom = zoomScale();
        for (const auto &node : m_canvas->notes()) {
            const QRectF badge = node->badgeFrame();
            if (badge.isEmpty() || node->isHidden())
                continue;
            // From canvas to page coordinates: a badge at (1000, 400), 60 wide, at zoom 0.5 with
            // offset (300, 100) lies at (200, 100) and is 30 wide.
            const QRectF onPage(badge.topLeft() * zoom - contentOffset(), badge.size() * zoom);
            context.addLink(onPage, QString::fromLatin1(kNoteUrlFormat).arg(node->noteid()));
        }
        drawToContext(*painter);
    }
    setFrame(oldFrame);
    // The screen's limits come back before the saved zoom, which may lie outside those of the
    // page. The offset is set last because it was measured at that zoom and content size.
    setMaxMinZoomScalesForCurrentBounds();
    setZoomScale(scale);
    setContentSize(content);
    setContentOffset(offset);
    if (services)
        services->setPdfRendering(false);
    if (painter)
        context.endPage();
}

void MindMapScrollView::checkContentVisible()
{
    reschedule(static_cast<const void *>(this), "delayCheckContentVisible", kContentCheckMs,
        [this] { delayCheckContentVisible(); });
}

void MindMapScrollView::tempDisableFocusScroll()
{
    m_disableFocusScroll = true;
    // Each call starts the 15 seconds afresh, so the pause lasts until that long after the latest
    // one.
    reschedule(static_cast<const void *>(this), "cancelDisableFocusScroll", kFocusScrollPauseMs,
        [this] { cancelDisableFocusScroll(); });
}

void MindMapScrollView::cancelDisableFocusScroll()
{
    m_disableFocusScroll = false;
}

void MindMapScrollView::FocusNoteInDigestView(const fnd::Notification &notification)
{
    // A notification without a note gives a null pointer, which focusNote ignores.
    focusNote(notification.userInfo().value(QStringLiteral("note")).value<std::shared_ptr<CvBookNote>>());
}

// Selects and shows the node of a note, first lifting the topic's focus note if that may be what
// keeps the asked one out of the map. A view that is not on screen ignores the request.
void MindMapScrollView::focusNote(const std::shared_ptr<CvBookNote> &asked)
{
    if (!window() || !superview() || !asked)
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    std::shared_ptr<CvBookNote> note = asked;
    // A merged note has no node of its own; its group's leader stands for it.
    if (!note->groupnoteid().isEmpty())
        note = tool->getNoteFromId(note->groupnoteid());
    if (!note)
        return;
    bool inMap = false;
    for (const auto &node : m_canvas->notes())
        inMap = inMap || node->noteid() == note->noteid();
    if (!inMap && !m_readOnly) {
        const auto topic = tool->getTopicFromId(m_currTopic);
        QVariantMap options = topic ? topic->options().value_or(QVariantMap {}) : QVariantMap {};
        const QString focusId = options.value(kFocusNoteId).toString();
        // Tried just when a different focus note is set and the asked note is not hidden itself.
        if (topic && !focusId.isEmpty() && focusId != note->noteid() && !note->hidden()) {
            options.remove(kFocusNoteId);
            EditCommit edit(
                QStringLiteral("changeFocusNote"), { { QStringLiteral("topicid"), m_currTopic } });
            topic->setOptions(options);
            // When the change could not be stored the map stays as it was and nothing is scrolled.
            if (!edit.commit().isStored())
                return;
            refreshFromDB();
            m_canvas->delayRefreshDB(kFocusRefreshDelayMs);
            fnd::NotificationCenter::defaultCenter().post(
                mindmap::kUpdateFromFocusChanged, static_cast<const void *>(this));
            // Starts over with the rebuilt map. This happens once, because the option that led
            // here has been removed.
            focusNote(asked);
            return;
        }
    }
    // A pending visibility check could otherwise run after the zoom, show the whole map and clear
    // this selection.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "delayCheckContentVisible", {});
    zoomSelectionSet({ note });
}
