// Dragging on the map: lifting a node with its subtree into a floating copy and dropping it as a
// root, onto another node, among its siblings or at a new place; resizing the selected nodes by a
// handle; and the rubber band that selects nodes, scrolling near the edges.
#include "base/SenderKey.h"
#include "base/views/CvThemeColors.h"
#include "mindmap/MindMapCanvas.h"

#include "base/Localized.h"
#include "base/views/CoachingCounters.h"
#include "base/views/NoteEditability.h"
#include "mindmap/MindMapHost.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapNoteFloatView.h"
#include "mindmap/MindMapNoteView.h"
#include "mindmap/MindMapPathLayer.h"
#include "mindmap/MindMapScrollView.h"
#include "mindmap/MindMapTiledLayer.h"
#include "mindmap/MindMapTiledView.h"
#include "model/CvBookNote.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/ShapeLayer.h"
#include "platform/uikit/Window.h"

#include <QSet>

#include <algorithm>

namespace {

// The touch interface's default animation length.
constexpr double kDefaultAnimation = 0.2;
// In seconds. Used only for a drop among the siblings, where the dropped float and the temporary
// float of the parent's subtree move together.
constexpr double kSortAnimation = 0.3;
constexpr qreal kTooltipLift = 60;
constexpr qreal kTooltipTopZone = 80;
constexpr qreal kTooltipWidth = 100;
constexpr qreal kTooltipHeight = 30;
constexpr qreal kFloatCorner = 30;
constexpr qreal kOutlineBorder = 5;
constexpr qreal kSelectionBorder = 10;
constexpr qreal kDraggedBorder = 8;
constexpr qreal kLineWidth = 5;

// Each key, joined with senderKey(this), names one pending delayed call, so that a later cancel
// can pick out that call and leave the canvas's other ones waiting.
const QByteArray kExpandBoard = QByteArrayLiteral("delayExpandBoard");
const QByteArray kRemoveFloatView = QByteArrayLiteral("delayRemoveFloatView:");
const QByteArray kCloseTempFloat = QByteArrayLiteral("delayCloseTempFloat");
const QByteArray kReloadAfterDrop = QByteArrayLiteral("reloadAfterDrop");
const QByteArray kReloadAfterResize = QByteArrayLiteral("reloadAfterResize");

// Gives an empty map for a null node or a node without a note, so callers may pass either without
// testing first.
QVariantMap editInfo(const std::shared_ptr<MindMapNote> &node)
{
    const auto note = node ? node->note() : nullptr;
    if (!note)
        return {};
    return { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), note->topicid() } };
}

// A view of `node` inside a float view whose origin lies at `origin`, drawing the node itself or
// only its rounded outline.
std::shared_ptr<MindMapNoteView> nodeView(const std::shared_ptr<MindMapNote> &node, const QPointF &origin,
    const std::shared_ptr<MindMapImageCache> &cache, bool display)
{
    // Node frames are in canvas coordinates. Taking `origin` away turns them into the float view's
    // own: a node at (230, 140) in a float at (200, 100) lies at (30, 40).
    const QRectF f = node->frame();
    auto view = std::make_shared<MindMapNoteView>(QRectF(f.topLeft() - origin, f.size()));
    view->setUserInteractionEnabled(false);
    view->setNote(node);
    view->setImageCache(cache);
    if (display) {
        view->setDisplayNote(true);
    } else {
        view->layer()->setCornerRadius(kFloatCorner);
        view->layer()->setBorderWidth(kOutlineBorder);
        view->layer()->setBorderColor(Qt::black);
    }
    return view;
}

std::shared_ptr<ui::View> frameView(const QRectF &frame, const QColor &color, qreal width)
{
    auto view = std::make_shared<ui::View>(frame);
    // The frame is decoration laid over the node views, so it takes no touches and has no fill
    // that would cover what it surrounds.
    view->setUserInteractionEnabled(false);
    view->setBackgroundColor(Qt::transparent);
    view->layer()->setCornerRadius(kFloatCorner);
    view->layer()->setBorderWidth(width);
    view->layer()->setBorderColor(color);
    return view;
}

// The subtree's connection lines, moved so that `origin` becomes the layer's origin.
void addLines(ui::Layer &into, const std::shared_ptr<MindMapNote> &node, const QPointF &origin)
{
    for (const MindMapShape &shape : node->getAllPaths(true)) {
        auto line = std::make_shared<MindMapPathLayer>();
        line->setNoteid(shape.noteid);
        // The shape's own translation brings its path into canvas coordinates, and `origin` then
        // takes it into the layer's. Both are applied in one step.
        line->setPath(shape.path.translated(shape.translation - origin).toPainterPath());
        line->setStrokeColor(toQColor(shape.strokeColor));
        // A fill with no alpha is handed on as an invalid QColor, the same value panBegan uses for
        // a line layer that is not to be filled.
        line->setFillColor(shape.fillColor.alpha > 0 ? toQColor(shape.fillColor) : QColor());
        line->setLineWidth(shape.lineWidth);
        line->setLineCap(shape.roundCap ? ui::ShapeLayer::LineCap::Round : ui::ShapeLayer::LineCap::Butt);
        into.addSublayer(line);
    }
}

// The line from the dragged node's parent to `target` (canvas), in a layer framed by its bounds.
void setLine(ui::ShapeLayer &layer, const std::shared_ptr<MindMapNote> &parent, const QRectF &target)
{
    // A root has no line to a parent. The path is emptied so that a line set earlier does not stay
    // on screen.
    if (!parent) {
        layer.setPath({});
        return;
    }
    const QPainterPath path = parent->pathToNoteFrame(target).toPainterPath();
    // The stroke reaches beyond the path, so the frame is widened by the line width on each side
    // to keep it from being cut. A path spanning (100, 50) to (300, 90) gets the frame (95, 45,
    // 210, 50), and its top left corner then lies at (5, 5) inside the layer.
    const QRectF box = path.boundingRect().adjusted(-kLineWidth, -kLineWidth, kLineWidth, kLineWidth);
    layer.setFrame(box);
    layer.setPath(path.translated(-box.topLeft()));
}

// Undoes the shift made by setLine: the path is stored relative to the layer and comes back here
// in canvas coordinates, without the margin for the stroke. A null layer gives an empty rectangle.
QRectF lineBox(const ui::ShapeLayer *layer)
{
    return layer ? layer->path().boundingRect().translated(layer->frame().topLeft()) : QRectF();
}

} // namespace

void MindMapCanvas::setDragLabels(std::shared_ptr<ui::Label> floatBtn, std::shared_ptr<ui::Label> deleteBtn,
    std::shared_ptr<ui::Label> tooltip)
{
    m_floatBtnView = std::move(floatBtn);
    m_deleteBtnView = std::move(deleteBtn);
    m_tooltipView = std::move(tooltip);
}

// The view whose coordinates the tooltip, the float label's area and the edge tests share. It is
// the tooltip's superview once the tooltip has been placed in one, otherwise the window, which can
// be null while the canvas is in none. Callers therefore test the result.
ui::View *MindMapCanvas::dragHostView() const
{
    if (m_tooltipView && m_tooltipView->superview())
        return m_tooltipView->superview();
    return window();
}

// `mayShow` decides only whether a hidden tooltip appears. One that is already visible is still
// recoloured, given the new text and moved.
void MindMapCanvas::placeTooltip(
    const QPointF &hostPoint, const QColor &background, const char *textKey, bool mayShow)
{
    if (!m_tooltipView)
        return;
    m_tooltipView->setBackgroundColor(background);
    m_tooltipView->setText(localized(textKey));
    // The tooltip sits above the pointer, where the finger does not cover it, but below it near
    // the top of the host. A pointer at y 200 puts the centre at 140, and one at y 50 puts it at
    // 110 instead of off the top at -10.
    const qreal anchor
        = hostPoint.y() < kTooltipTopZone ? hostPoint.y() + kTooltipLift : hostPoint.y() - kTooltipLift;
    if (m_tooltipView->isHidden()) {
        if (!mayShow)
            return;
        // A tooltip that was hidden starts as an empty rectangle at the anchor, so the animation
        // below lets it grow from there instead of sliding in from where it was last seen.
        m_tooltipView->setFrame(QRectF(hostPoint.x(), anchor, 0, 0));
        m_tooltipView->setHidden(false);
    }
    const std::shared_ptr<ui::Label> tooltip = m_tooltipView;
    ui::View::animate(kDefaultAnimation, [tooltip, hostPoint, anchor] {
        tooltip->setFrame(QRectF(
            hostPoint.x() - kTooltipWidth / 2, anchor - kTooltipHeight / 2, kTooltipWidth, kTooltipHeight));
    });
}

// Gives the scroll position to move to while the pointer is within kEdgeScroll of an edge of the
// host, or nothing when it is not. In a corner both axes move. The result is not limited to the
// content's size here, and the caller applies it.
std::optional<QPointF> MindMapCanvas::edgeScrollOffset(const QPointF &hostPoint, ui::View *host) const
{
    if (!m_parentScrollView || !host)
        return std::nullopt;
    QPointF offset = m_parentScrollView->contentOffset();
    const QSizeF size = host->bounds().size();
    bool edge = false;
    if (hostPoint.x() < kEdgeScroll) {
        offset.rx() -= kEdgeScroll;
        edge = true;
    }
    if (hostPoint.y() < kEdgeScroll) {
        offset.ry() -= kEdgeScroll;
        edge = true;
    }
    if (hostPoint.x() > size.width() - kEdgeScroll) {
        offset.rx() += kEdgeScroll;
        edge = true;
    }
    if (hostPoint.y() > size.height() - kEdgeScroll) {
        offset.ry() += kEdgeScroll;
        edge = true;
    }
    if (!edge)
        return std::nullopt;
    return offset;
}

std::shared_ptr<MindMapNote> MindMapCanvas::dropTargetAt(const QPointF &point) const
{
    // Searched from the back because nodes later in m_notes are drawn on top, so the topmost match
    // wins. The margin around each frame lets a drop just beside a node count. The node being
    // dragged and its group were hidden by panBegan, which keeps them from being their own target.
    for (qsizetype i = m_notes.size() - 1; i >= 0; --i) {
        const auto &node = m_notes[i];
        const QRectF area
            = node->frame().adjusted(-kAddChildMargin, -kAddChildMargin, kAddChildMargin, kAddChildMargin);
        if (area.contains(point) && !node->isHidden())
            return node;
    }
    return nullptr;
}

void MindMapCanvas::handlePanGesture(ui::GestureRecognizer &recognizer)
{
    if (MindMapHost *host = m_host)
        host->dismissBookTips();
    ui::PopupMenu::dismissShownMenu(true);
    ui::View *host = dragHostView();
    QRectF floatRect;
    // Worked out at each event, before panEnded hides the label. It stays a null rectangle when
    // there is no label or no host, and the drag code reads that as having no place to float to.
    if (m_floatBtnView && host)
        floatRect = m_floatBtnView->convertRectTo(m_floatBtnView->bounds(), host);
    switch (recognizer.state()) {
    case ui::GestureRecognizer::State::Began:
        panBegan(recognizer, host);
        // Moves that came while the application was busy arrive as one: the pan may begin with the
        // pointer already far from the press, and what was taken goes there at once.
        panChanged(recognizer, host, floatRect);
        break;
    case ui::GestureRecognizer::State::Changed:
        panChanged(recognizer, host, floatRect);
        break;
    case ui::GestureRecognizer::State::Ended:
    case ui::GestureRecognizer::State::Cancelled:
    case ui::GestureRecognizer::State::Failed:
        panEnded(recognizer, host, floatRect);
        break;
    case ui::GestureRecognizer::State::Possible:
        break;
    }
}

void MindMapCanvas::panBegan(ui::GestureRecognizer &recognizer, ui::View *host)
{
    // Everything an earlier pan left behind is cleared before the touch count is tested. If there
    // is no touch, the moves that follow find neither a rubber band nor a drag to continue.
    m_draggingNote = false;
    m_draggingSize = false;
    m_draggingPoint.reset();
    if (recognizer.numberOfTouches() < 1)
        return;
    // The pan begins once the pointer has moved a little: what lies where it was pressed is taken.
    const auto *pan = dynamic_cast<const ui::PanGestureRecognizer *>(&recognizer);
    const QPointF point = pan ? pan->startPointInView(this) : recognizer.locationOfTouch(0, this);

    std::shared_ptr<MindMapNote> taken;
    bool resize = false;
    // Only m_panG can take hold of a node. A pan from another recognizer starts the rubber band
    // even when it was pressed on one.
    if (&recognizer == m_panG.get() && !m_notes.isEmpty()) {
        const qreal scale = scaleForResize();
        for (qsizetype i = m_notes.size() - 1; i >= 0 && !taken; --i) {
            const auto &node = m_notes[i];
            if (node->isHidden())
                continue;
            bool handle = false;
            // A resize handle counts only on a selected node. The match is by note id, so it holds
            // even if the selection refers to another node object for the same note. Handle and
            // frame are tested together for each node from the top down, so the handle of a
            // covered node does not win over the node covering it.
            if (node->resizeBoundForScale(scale).contains(point)) {
                for (const MindMapSelEntry &entry : std::as_const(m_selViewLst))
                    handle = handle || (entry.note && entry.note->noteid() == node->noteid());
            }
            if (handle || node->frame().contains(point)) {
                taken = node;
                resize = handle;
            }
        }
    }
    // Nothing was hit, so this point becomes the fixed corner of the rubber band. While
    // m_draggingPoint is set, panChanged and panEnded take the rubber band path and leave the drag
    // state alone.
    if (!taken) {
        m_draggingPoint = point;
        if (host)
            placeTooltip(convertPointTo(point, host), Qt::gray, "DraggingRect");
        return;
    }

    // The labels offer places to drop a node, so they stay hidden for a resize and for a read-only
    // note. The float label further needs a parent, since a root is floating already.
    if (!resize && NoteEditability::isEditable(taken->note().get())) {
        if (m_deleteBtnView)
            m_deleteBtnView->setHidden(false);
        if (m_floatBtnView && taken->parentNote())
            m_floatBtnView->setHidden(false);
    }
    bool takenSelected = false;
    for (const MindMapSelEntry &entry : std::as_const(m_selViewLst))
        takenSelected = takenSelected || entry.note == taken;
    QList<std::shared_ptr<MindMapNote>> travelling;
    QList<std::shared_ptr<MindMapNote>> group;
    qint64 indexInGroup = 0;
    // Splits the selection. Selected nodes below the taken one move with it anyway and are only
    // marked. Other editable ones join the group, and only if the taken node was itself selected.
    // indexInGroup counts the group members before the taken node: the selection A, taken, B gives
    // the group A, B and the index 1, from which dropDragged rebuilds the order.
    for (const MindMapSelEntry &entry : std::as_const(m_selViewLst)) {
        if (entry.view)
            entry.view->setHidden(true);
        const auto &node = entry.note;
        if (!node)
            continue;
        if (node->isDescendantOfNote(taken.get())) {
            travelling.append(node);
            if (node == taken)
                indexInGroup = group.size();
        } else if (takenSelected && NoteEditability::isEditable(node->note().get())) {
            travelling.append(node);
            group.append(node);
        }
    }

    if (m_floatView)
        m_floatView->removeFromSuperview();
    m_floatView.reset();
    // Cleared only after the loop above has read it. A resize keeps the selection, because
    // commitResize writes the new size to each selected node.
    if (!resize)
        setSelViewLst({});

    // The bounds of the whole subtree in canvas coordinates. Their top left corner is the origin
    // for all that is put into the float view.
    const QRectF bounds = taken->allBounds();
    const QPointF origin = bounds.topLeft();
    auto floatView = std::make_shared<MindMapNoteFloatView>(bounds);
    floatView->setUserInteractionEnabled(false);
    floatView->setNote(taken);
    floatView->setIndexInGroup(indexInGroup);
    floatView->setGroupnotes(group);
    // The dragged subtree is drawn on top of every other node, and wins the hit tests.
    {
        const QList<std::shared_ptr<MindMapNote>> subtree = taken->getAllNotes(false);
        const QSet<const MindMapNote *> moving = [&] {
            QSet<const MindMapNote *> set;
            for (const auto &n : subtree)
                set.insert(n.get());
            return set;
        }();
        QList<std::shared_ptr<MindMapNote>> order;
        order.reserve(m_notes.size());
        for (const auto &n : std::as_const(m_notes))
            if (!moving.contains(n.get()))
                order.append(n);
        order.append(subtree);
        // The new order is taken only if it holds as many nodes as before. A subtree node that is
        // not in m_notes would raise the count, and the list is then left as it was.
        if (order.size() == m_notes.size())
            setNotes(order);
    }

    addLines(*floatView->pathRootLayer(), taken, origin);
    const std::shared_ptr<MindMapImageCache> cache = m_tiledView->layer()->imageCache();
    // The taken subtree and those of the group are all copied into the float view, but only the
    // taken node is drawn in full. The others appear as rounded outlines.
    QList<std::shared_ptr<MindMapNote>> roots { taken };
    roots.append(group);
    for (const auto &root : std::as_const(roots))
        for (const auto &node : root->getAllNotes(true))
            floatView->addSubview(nodeView(node, origin, cache, node == taken));
    // The taken node's mark is remembered separately, because a resize has to change its size
    // along with the node. If the taken node was not selected there is no such mark, and selView
    // stays unset.
    for (const auto &node : std::as_const(travelling)) {
        auto mark = frameView(node->frame().translated(-origin), Qt::blue, kSelectionBorder);
        floatView->addSubview(mark);
        if (node == taken)
            floatView->setSelView(mark);
    }
    auto border = frameView(taken->frame().translated(-origin), Qt::black, kDraggedBorder);
    floatView->addSubview(border);
    floatView->setBorderView(border);

    // Hidden before the tiles are drawn again, so that the originals vanish from the map while
    // their copies move. endDrag shows the same nodes again.
    taken->setHidden(true);
    for (const auto &node : std::as_const(group))
        node->setHidden(true);
    addSubview(floatView);
    m_floatView = floatView;
    // Group members may lie anywhere on the map, so with a group all tiles are refreshed and not
    // just the area of the taken subtree.
    if (group.isEmpty())
        refreshTiles(bounds);
    else
        refreshTiles();

    // Where the pointer holds the float view. Kept for the whole drag so the copy does not jump
    // under the pointer: with the origin at (200, 100) and a press at (230, 110) it is (30, 10),
    // and moving the pointer to (330, 160) puts the float at (300, 150).
    m_panStartOffset = point - origin;
    const QRectF f = taken->frame();
    // The differences between the start size and the press point, so that adding a later pointer
    // position gives the new width and height directly. resizedSize does that sum.
    m_panStartResize = QPointF(f.width() - point.x(), f.height() - point.y());
    m_panStartFontScale = taken->fontScale();
    m_panStartHeight = f.height();
    // The size and height scale before the drag. A resize changes the live node at each move, so
    // these are what panEnded restores when the drag is called off.
    m_resizeStartSize = f.size();
    m_resizeStartHeightScale = taken->heightScale();

    if (m_floatShapeLayer)
        m_floatShapeLayer->removeFromSuperlayer();
    m_floatShapeLayer = std::make_shared<ui::ShapeLayer>();
    m_floatShapeLayer->setFillColor(QColor());
    m_floatShapeLayer->setStrokeColor(toQColor(taken->pathColor()));
    m_floatShapeLayer->setLineWidth(kLineWidth);
    m_floatShapeLayer->setLineCap(ui::ShapeLayer::LineCap::Round);
    setLine(*m_floatShapeLayer, taken->parentNote(), f);
    // The tiles under the line are drawn again now that the node is hidden, and the layer added
    // next shows the moving line in their place.
    refreshTiles(lineBox(m_floatShapeLayer.get()));
    layer()->addSublayer(m_floatShapeLayer);
    // Set last, when the float view and all start values are in place. Just one of the two flags
    // becomes true, and it decides how later moves and the drop are handled.
    if (resize)
        m_draggingSize = true;
    else
        m_draggingNote = true;
}

// The result is not a plain size: width() is a width in points, but height() is a height scale.
// With a start height of 80, a font scale of 1 and a press at y 180, the kept difference is -100.
// A pointer at y 220 then gives 120 * 1 / 80 = 1.5.
QSizeF MindMapCanvas::resizedSize(const QPointF &point) const
{
    const qreal width = std::clamp(point.x() + m_panStartResize.x(), kMinResizeWidth, kMaxResizeWidth);
    // A node without height would make the division below fail, so 1 stands in for it.
    const qreal height = m_panStartHeight > 0 ? m_panStartHeight : 1;
    const qreal scale = std::max<qreal>(0, point.y() + m_panStartResize.y()) * m_panStartFontScale / height;
    return QSizeF(width, scale);
}

void MindMapCanvas::panChanged(ui::GestureRecognizer &recognizer, ui::View *host, const QRectF &floatRect)
{
    if (recognizer.numberOfTouches() < 1)
        return;
    const QPointF point = recognizer.locationOfTouch(0, this);
    const QPointF hostPoint = host ? convertPointTo(point, host) : point;

    if (m_draggingPoint) {
        // The scroll offset is worked out first and applied last, so that the point, the rectangle
        // and the selection of this event all refer to the same scroll position. The fixed corner
        // is in canvas coordinates and stays on its spot of the map while the view scrolls.
        const std::optional<QPointF> scroll = edgeScrollOffset(hostPoint, host);
        placeTooltip(hostPoint, Qt::gray, "DraggingRect");
        // Dragging up or left gives negative sizes, which normalized() turns into the same area
        // with its true top left corner.
        const QRectF rect = QRectF(*m_draggingPoint, point).normalized();
        setSelectionRect(rect);
        selectNotesByRect(rect);
        if (scroll && m_parentScrollView)
            m_parentScrollView->setContentOffset(*scroll);
        return;
    }
    if (!m_floatView || !m_floatView->note())
        return;
    const std::shared_ptr<MindMapNote> dragged = m_floatView->note();

    // The live node is changed so that it can be laid out at its new width, while its note keeps
    // the stored size until commitResize. The vertical movement goes in as a height scale and the
    // frame passes on its former height.
    if (m_draggingSize) {
        const QSizeF size = resizedSize(point);
        const QRectF before = dragged->frame();
        dragged->setFrame(QRectF(before.topLeft(), QSizeF(size.width(), before.height())));
        dragged->setHeightScale(size.height());
        dragged->refresh();
        const QSizeF shown(size.width(), before.height());
        for (const ui::ViewPtr &sub : m_floatView->subviews()) {
            // Of the copies in the float view, displayNote() picks out the one drawn in full,
            // which is the dragged node. The outlines of its descendants keep their size.
            auto *view = dynamic_cast<MindMapNoteView *>(sub.get());
            if (view && view->note() == dragged && view->displayNote()) {
                view->setFrame(QRectF(view->frame().topLeft(), shown));
                view->setDisplayNote(true);
            }
        }
        for (const ui::ViewPtr &mark : { m_floatView->borderView(), m_floatView->selView() })
            if (mark)
                mark->setFrame(QRectF(mark->frame().topLeft(), shown));
        return;
    }
    if (!m_draggingNote)
        return;

    const std::optional<QPointF> scroll = edgeScrollOffset(hostPoint, host);
    const bool floatShown = m_floatBtnView && !m_floatBtnView->isHidden() && !floatRect.isNull();
    const bool mayShow = NoteEditability::isEditable(dragged->note().get());
    // The float label is tested before the nodes, since it lies over the map and a node may be
    // beneath it. dropDragged tests in the same order, so the tooltip announces what a drop here
    // will do. Over the label or a target the line to the old parent is hidden, as that link would
    // end.
    if (floatShown
        && floatRect.adjusted(-kFloatLabelMargin, -kFloatLabelMargin, kFloatLabelMargin, kFloatLabelMargin)
               .contains(hostPoint)) {
        placeTooltip(hostPoint, Qt::blue, "FloatMindNote", mayShow);
        if (m_floatShapeLayer)
            m_floatShapeLayer->setHidden(true);
    } else if (dropTargetAt(point)) {
        placeTooltip(hostPoint, Qt::red, "AddChildMindNote", mayShow);
        if (m_floatShapeLayer)
            m_floatShapeLayer->setHidden(true);
    } else {
        if (m_tooltipView)
            m_tooltipView->setHidden(true);
        if (m_floatShapeLayer) {
            m_floatShapeLayer->setHidden(false);
            setLine(*m_floatShapeLayer, dragged->parentNote(), m_floatView->frame());
        }
    }
    m_floatView->setFrame(QRectF(point - m_panStartOffset, m_floatView->frame().size()));
    if (scroll && m_parentScrollView)
        m_parentScrollView->setContentOffset(*scroll);
}

void MindMapCanvas::panEnded(ui::GestureRecognizer &recognizer, ui::View *host, const QRectF &floatRect)
{
    // The selection was already made during the moves, so only the rectangle and the tooltip go.
    // With at least two nodes selected outside shift mode the board is expanded after a delay, and
    // a call still waiting from an earlier pan is cancelled first. m_draggingPoint stays set until
    // the next panBegan.
    if (m_draggingPoint) {
        setSelectionRect(QRectF());
        if (m_tooltipView)
            m_tooltipView->setHidden(true);
        if (m_selViewLst.size() >= 2 && !m_shiftMode) {
            fnd::DelayedCalls::cancel(senderKey(this), kExpandBoard, {});
            fnd::DelayedCalls::perform(
                senderKey(this), kExpandBoard, {}, kExpandBoardDelayMs, [this] { delayExpandBoard(); });
        }
        return;
    }
    for (const auto &label : { m_tooltipView, m_deleteBtnView, m_floatBtnView })
        if (label)
            label->setHidden(true);
    if (!m_floatView || !(m_draggingNote || m_draggingSize))
        return;
    // The touch count, not the recognizer's state, decides whether there is a point to drop at.
    if (recognizer.numberOfTouches() < 1) {
        // No place to drop at: the drag is called off and the map stays as it was.
        if (m_draggingSize && m_floatView->note()) {
            const auto node = m_floatView->note();
            node->setFrame(QRectF(node->frame().topLeft(), m_resizeStartSize));
            node->setHeightScale(m_resizeStartHeightScale);
            node->refresh();
        }
        endDrag();
        return;
    }
    const QPointF point = recognizer.locationOfTouch(0, this);
    const QPointF hostPoint = host ? convertPointTo(point, host) : point;
    const auto dragged = m_floatView->note();
    // A read-only node can be lifted but not dropped: the branch at the end shows a warning, and
    // endDrag uncovers the node where it was. A resize is let through here because commitResize
    // tests each selected note itself.
    if (m_draggingNote && NoteEditability::isEditable(dragged->note().get())) {
        dropDragged(point, hostPoint, floatRect);
    } else if (m_draggingSize) {
        commitResize(point);
    } else {
        const QRectF frame = m_parentScrollView
            ? m_parentScrollView->convertRectTo(m_parentScrollView->bounds(), nullptr)
            : QRectF();
        fnd::NotificationCenter::defaultCenter().post(notif::kShowHUD, senderKey(this),
            { { QStringLiteral("message"), localized("ReadOnlyWarning") },
                { QStringLiteral("duration"), kReadOnlyHudMs / 1000.0 },
                { QStringLiteral("frame"), frame } });
    }
    // Comes last because dropDragged and commitResize still read m_floatView, which is let go
    // here.
    endDrag();
}

// The drop is either on the float label, on a node or on free space. The first case only cuts the
// nodes from their parents and then falls through to the placement of roots below. On free space,
// a node with a parent is sorted among its siblings and one without is moved.
void MindMapCanvas::dropDragged(const QPointF &point, const QPointF &hostPoint, const QRectF &floatRect)
{
    const std::shared_ptr<MindMapNoteFloatView> floatView = m_floatView;
    const std::shared_ptr<MindMapNote> dragged = floatView->note();
    const QList<std::shared_ptr<MindMapNote>> group = floatView->groupnotes();
    // Taken before the tree changes. The distance a root has moved is measured from here, so a
    // layout set off by the cut must not alter it.
    const QRectF startBounds = dragged->allBounds();
    std::optional<EditCommit> floatEdit;
    bool reparented = false;

    const QRectF floatArea
        = floatRect.adjusted(-kFloatLabelMargin, -kFloatLabelMargin, kFloatLabelMargin, kFloatLabelMargin);
    if (!floatRect.isNull() && floatArea.contains(hostPoint)) {
        // Held in an optional that outlives this branch, so that cutting the nodes loose and
        // storing their new positions below end up in one edit.
        floatEdit.emplace(QStringLiteral("mindmapFloat"), editInfo(dragged));
        dragged->removeFromParent();
        for (const auto &node : group)
            node->removeFromParent();
        refreshTiles();
        refreshDBIfNeeded();
    } else if (const std::shared_ptr<MindMapNote> target = dropTargetAt(point)) {
        EditCommit edit(QStringLiteral("mindmapAddChild"), editInfo(target));
        if (const auto parent = dragged->parentNote()) {
            // The old parent's bounds are read while the node still belongs to it, otherwise the
            // area it leaves would be missing from the redraw.
            const QRectF parentBounds = parent->allBounds();
            dragged->removeFromParent();
            setNeedsDisplayInRect(parentBounds, dragged);
        }
        // A collapsed target is opened, on the map and in its note, so that the nodes just dropped
        // on it do not disappear from view.
        if (!target->expandSwitch()) {
            target->setExpandSwitch(true);
            if (target->note())
                target->note()->setMindclose(false);
        }
        // The dragged node is put back between the group members it stood between in the
        // selection: the group A, B with the index 1 is added as A, dragged, B. The clamp keeps
        // the loops within the list.
        const qint64 before = std::clamp<qint64>(floatView->indexInGroup(), 0, group.size());
        for (qint64 i = 0; i < before; ++i)
            target->addChild(group[i]);
        target->addChild(dragged);
        for (qint64 i = before; i < group.size(); ++i)
            target->addChild(group[i]);
        refreshTiles();
        CoachingCounters::raise(CoachingTask::MindMapAddChild);
        edit.commit();
        refreshDBIfNeeded();
        const QPointF to = dragged->allBounds().topLeft();
        ui::View::animate(kDefaultAnimation,
            [floatView, to] { floatView->setFrame(QRectF(to, floatView->frame().size())); });
        // The node has a parent again, so without this flag the next branch would sort it as well.
        reparented = true;
    }

    if (!reparented && !floatEdit && dragged->parentNote()) {
        const auto parent = dragged->parentNote();
        EditCommit edit(QStringLiteral("mindmapSort"), editInfo(dragged));
        if (m_tempFloat)
            m_tempFloat->removeFromSuperview();
        // Made before the sort, while the siblings are still in their old places, so that
        // updateAnimation can carry their outlines to the new ones. It also hides the dragged
        // node, which endDrag shows again.
        m_tempFloat = createParentFloat(dragged);
        addSubview(m_tempFloat);
        // The float's top left corner decides the new place among the siblings. If
        // sortChildrenByFloatViewPos reports no change, redrawing the area of the connection line
        // is enough.
        if (parent->sortChildrenByFloatViewPos(floatView->frame().topLeft(), dragged, group))
            setNeedsDisplayInRect(parent->allBounds(), parent);
        else
            setNeedsDisplayInRect(lineBox(m_floatShapeLayer.get()), dragged);
        edit.commit();
        const QPointF to = dragged->allBounds().topLeft();
        const std::shared_ptr<MindMapNoteFloatView> temp = m_tempFloat;
        ui::View::animate(kSortAnimation, [floatView, temp, to] {
            floatView->setFrame(QRectF(to, floatView->frame().size()));
            temp->updateAnimation();
        });
        fnd::DelayedCalls::perform(
            senderKey(this), kCloseTempFloat, {}, kTempFloatMs, [this] { delayCloseTempFloat(); });
        refreshDBIfNeeded();
    } else if (!reparented && !dragged->parentNote()) {
        if (!floatEdit)
            floatEdit.emplace(QStringLiteral("mindmapMove"), editInfo(dragged));
        // One distance for all moved roots keeps their arrangement. Bounds starting at (200, 100)
        // and a float dropped at (260, 80) shift each of them by (60, -20).
        const QPointF delta = floatView->frame().topLeft() - startBounds.topLeft();
        bool unplaced = false;
        QList<std::shared_ptr<MindMapNote>> moving { dragged };
        moving.append(group);
        for (const auto &node : std::as_const(moving)) {
            // A node that still hangs below another one is placed by its parent's layout.
            if (node->parentNote())
                continue;
            node->setFrame(node->frame().translated(delta));
            // Asked before saveNotePos, which would give the note a position and so hide that it
            // had none. If one of the nodes had none, the map is read again from the store.
            unplaced = unplaced || (node->note() && !node->note()->pointValueFromMindpos());
            node->saveNotePos();
        }
        floatEdit->commit();
        CoachingCounters::raise(CoachingTask::MindMapMove);
        refreshTiles();
        if (unplaced && m_parentScrollView) {
            MindMapScrollView *scroll = m_parentScrollView;
            // The zero delay lets this handler, with its selection and endDrag, finish before the
            // nodes are rebuilt.
            fnd::DelayedCalls::perform(
                senderKey(this), kReloadAfterDrop, {}, 0, [scroll] { scroll->refreshFromDB(); });
        }
    }

    // The dropped node and its group become the selection again, without views. The
    // refreshSelViews call in endDrag follows this.
    QList<MindMapSelEntry> selection { { dragged, nullptr } };
    for (const auto &node : group)
        selection.append({ node, nullptr });
    setSelViewLst(selection);
}

// The pointer gives one width and one height scale, and each editable selected note receives both,
// whatever its former size. The inner block closes the edit before the reload is queued.
void MindMapCanvas::commitResize(const QPointF &point)
{
    const std::shared_ptr<MindMapNote> dragged = m_floatView->note();
    const QString topicid = dragged->note() ? dragged->note()->topicid() : QString();
    const QSizeF size = resizedSize(point);
    {
        EditCommit edit(QStringLiteral("expandOrCollapseRows"), { { QStringLiteral("topicid"), topicid } });
        for (const MindMapSelEntry &entry : std::as_const(m_selViewLst)) {
            const auto note = entry.note ? entry.note->note() : nullptr;
            if (!note || !NoteEditability::isEditable(note.get()))
                continue;
            note->setMindsizeBySize(size);
            note->setNote_date(fnd::Clock::now());
            edit.markTopicDirty(note->topicid());
        }
        edit.commit();
    }
    // The map is built again from the store with the new sizes.
    fnd::DelayedCalls::perform(senderKey(this), kReloadAfterResize, {}, 0, [this] { reloadAfterEdit(); });
}

void MindMapCanvas::endDrag()
{
    if (m_floatShapeLayer)
        m_floatShapeLayer->removeFromSuperlayer();
    m_floatShapeLayer.reset();
    m_draggingNote = false;
    m_draggingSize = false;
    // The local reference keeps the float view alive after the member is cleared. A new drag can
    // then begin while this one is still on screen.
    const std::shared_ptr<MindMapNoteFloatView> floatView = m_floatView;
    m_floatView.reset();
    if (!floatView)
        return;
    const std::shared_ptr<MindMapNote> dragged = floatView->note();
    const QList<std::shared_ptr<MindMapNote>> group = floatView->groupnotes();
    if (dragged)
        dragged->setHidden(false);
    for (const auto &node : group)
        node->setHidden(false);
    // The frame goes at once, although the copy itself remains a little longer.
    if (floatView->borderView())
        floatView->borderView()->layer()->setBorderWidth(0);
    if (!group.isEmpty())
        refreshTiles();
    else if (dragged)
        setNeedsDisplayInRect(dragged->allBounds(), dragged);
    refreshSelViews();
    // The copy is taken away later so that the glide started by the drop can be seen. The call
    // owns its float view and so does not touch one made by a following drag.
    fnd::DelayedCalls::perform(senderKey(this), kRemoveFloatView, {}, kRemoveFloatMs,
        [floatView] { floatView->removeFromSuperview(); });
}

void MindMapCanvas::delayCloseTempFloat()
{
    if (m_tempFloat)
        m_tempFloat->removeFromSuperview();
    m_tempFloat.reset();
}

// Copies the parent's subtree, as lines and outlines, for the animation of a sort. It has a side
// effect: `node` is hidden, and the caller must see that it is shown again.
std::shared_ptr<MindMapNoteFloatView> MindMapCanvas::createParentFloat(
    const std::shared_ptr<MindMapNote> &node)
{
    const std::shared_ptr<MindMapNote> parent = node ? node->parentNote() : nullptr;
    const QRectF bounds = parent ? parent->allBounds() : QRectF();
    auto floatView = std::make_shared<MindMapNoteFloatView>(bounds);
    floatView->setUserInteractionEnabled(false);
    floatView->setNote(parent);
    if (node)
        node->setHidden(true);
    // Without a parent an empty float view is returned and not null, so the result can be used
    // without a test.
    if (!parent)
        return floatView;
    addLines(*floatView->pathRootLayer(), parent, bounds.topLeft());
    const std::shared_ptr<MindMapImageCache> cache = m_tiledView->layer()->imageCache();
    // The parent is left out because the copy is there to show its descendants changing places.
    for (const auto &n : parent->getAllNotes(true))
        if (n != parent)
            floatView->addSubview(nodeView(n, bounds.topLeft(), cache, false));
    return floatView;
}
