// A node places its children from their cached subtree bounds, then asks its parent to do the
// same, so a change ripples up to the root; moving a node shifts its subtree and the subtree's
// cached bounds instead of recomputing them. After each layout the node rebuilds the lines to its
// children and its expand switch, in node-local coordinates.
#include "mindmap/MindMapNote.h"

#include "model/CvBookNote.h"

#include <QVarLengthArray>

#include <optional>
#include <vector>

namespace {

// Stroke width of the lines to the children; the switch is drawn with the thinner width that
// follows.
constexpr qreal kLineWidth = 8;
constexpr qreal kSwitchLineWidth = 5;
constexpr qreal kSwitchRadius = 25;
// One third of the radius is left free at both ends of a bar: 25 - 25 / 3 gives about 16.7 points
// on each side of the centre.
constexpr qreal kBarInset = kSwitchRadius / 3;
// Measured from the node's right edge to the left edge of a badge. With a badge 60 wide this
// leaves 67 - 60 = 7 points free on the right.
constexpr qreal kBadgeInset = 67;
constexpr qreal kBadgeSize = 60;

} // namespace

// Puts the subtree bounds of the children side by side, in a row for CentredBelow and in a column
// otherwise, and moves each child to fit. The callers here leave out nodes without children, for
// which span would come out as minus one gap. Lines and switch are not touched, so a caller that
// shows them has to rebuild them afterwards.
void MindMapNote::placeChildren()
{
    // The child list is written only on this thread, so reading it here needs no lock.
    const QList<std::shared_ptr<MindMapNote>> &children = m_childNotes;
    const bool row = m_layoutMode == LayoutMode::CentredBelow;
    qreal sum = 0;
    QVarLengthArray<QRectF, 16> bounds;
    bounds.reserve(children.size());
    for (const auto &child : children) {
        // Asking for the bounds also refreshes the cache of an expanded child, so the move below
        // can shift that cache instead of leaving it to be worked out again.
        bounds.append(child->allBounds());
        sum += row ? bounds.last().width() : bounds.last().height();
    }
    const qreal span = (children.size() - 1) * kSiblingGap + sum;
    const qreal x = m_frame.x(), y = m_frame.y(), w = m_frame.width(), h = m_frame.height();
    qreal sx, sy;
    switch (m_layoutMode) {
    case LayoutMode::ChildrenRight:
        sx = x + w + kChildOffset;
        // Centres the column on the node's middle. With y = 0, h = 100, subtree heights 60 and 140
        // and a gap of 20, span is 220 and sy is 50 - 110 = -60: the children take -60 to 0 and 20
        // to 160, whose middle is 50.
        sy = y + h / 2 - span / 2;
        break;
    case LayoutMode::IndentedBelow:
        sx = x + kIndent;
        sy = y + h + kSiblingGap;
        break;
    default:
        sx = x + w / 2 - span / 2;
        sy = y + h + kChildOffset;
        break;
    }
    for (qsizetype i = 0; i < children.size(); ++i) {
        const QRectF f = children[i]->m_frame;
        const QRectF &b = bounds[i];
        // The corner of the subtree goes to (sx, sy), not the corner of the child, since
        // descendants may reach above or left of it. A child at y = 40 whose bounds start at y = 0
        // lands at y = 140 when sy is 100.
        children[i]->setFrame(QRectF(f.topLeft() + QPointF(sx, sy) - b.topLeft(), f.size()));
        if (row)
            sx += b.width() + kSiblingGap;
        else
            sy += b.height() + kSiblingGap;
    }
    m_boundsDirty = true;
}

// With propagate false the ancestors keep their places and this call does not mark their bounds
// stale, so the caller must lay them out itself, children before parents. While
// m_delayUpdateShapeLayers is set a node is still placed but keeps its old shapes.
void MindMapNote::layoutChildren(bool propagate)
{
    // Upwards one ancestor at a time (not by recursion): chains can be thousands deep.
    for (MindMapNote *node = this; node;) {
        // The child list is written only on this thread, so reading it here needs no lock.
        if (node->m_childNotes.isEmpty()) {
            // A leaf: nothing to place, no lines, and its switch is made when asked for.
            node->m_boundsDirty = true;
            if (!node->m_delayUpdateShapeLayers) {
                QMutexLocker locker(&node->m_noteLock);
                node->m_childShapeLayers.clear();
                node->m_switchLayer.clear();
                node->m_shapesBuilt = true;
            }
        } else {
            node->placeChildren();
            if (!node->m_delayUpdateShapeLayers)
                node->updateShapeLayers();
        }
        if (!propagate)
            break;
        // The parent goes after the child because its placement reads the child's new bounds. This
        // reference ends with the pass, so the ancestors have to be held elsewhere during the
        // walk.
        const auto parent = node->parentNote();
        node = parent.get();
    }
}

// Lays out this node alone, taking over lines and switch from the node of an earlier build where
// they still fit. A leaf, a delayed node or a missing predecessor gets the plain layout.
void MindMapNote::layoutChildrenLike(const MindMapNote *previous)
{
    if (m_childNotes.isEmpty() || m_delayUpdateShapeLayers || !previous) {
        layoutChildren(false);
        return;
    }
    placeChildren();
    updateShapeLayers(previous);
}

// Changing the state needs a full layout even though the children keep their sizes: it marks the
// bounds stale, and without that allBounds would go on answering the cached bounds of the former
// state.
void MindMapNote::setExpandSwitch(bool expand)
{
    if (m_expandSwitch == expand)
        return;
    m_expandSwitch = expand;
    if (!childNotes().isEmpty())
        layoutChildren();
}

// Moves the node and carries its whole subtree along by the same offset. The parent is not told,
// so its bounds must be marked stale by whoever moves a child, as placeChildren does. The shapes
// are relative to the node's corner and survive a move, but after a change of size they fit the
// old size until the next layout.
void MindMapNote::setFrame(const QRectF &frame)
{
    const QRectF old = m_frame;
    m_frame = frame;
    const QPointF offset = frame.topLeft() - old.topLeft();
    if (frame.size() != old.size())
        m_boundsDirty = true;
    else if (!m_boundsDirty)
        m_boundsCache.translate(offset);
    // The child lists are written only on this thread: read here without their lock.
    if (offset.isNull() || m_childNotes.isEmpty())
        return;
    // Plain pointers: the subtree is held by this node, and nothing here changes a child list.
    QVarLengthArray<MindMapNote *, 64> stack;
    for (const auto &child : m_childNotes)
        stack.append(child.get());
    while (!stack.isEmpty()) {
        MindMapNote *node = stack.back();
        stack.removeLast();
        node->m_frame.translate(offset);
        // A stale cache is left alone; it will be worked out from the frames, which have already
        // moved.
        if (!node->m_boundsDirty)
            node->m_boundsCache.translate(offset);
        for (const auto &child : node->m_childNotes)
            stack.append(child.get());
    }
}

// What a node takes up while its children are folded away: its frame plus an extension, downwards
// for CentredBelow and to the right for the other modes.
QRectF MindMapNote::collapsedBounds() const
{
    QRectF b = m_frame;
    if (m_layoutMode == LayoutMode::CentredBelow)
        b.setHeight(b.height() + kCollapsedExtension);
    else
        b.setWidth(b.width() + kCollapsedExtension);
    return b;
}

// Although const, this writes the cached bounds and stale marks of this node and of descendants,
// without taking a lock, so a call on a stale node must not overlap another use of them. A
// collapsed node is answered without filling its cache and stays marked stale.
QRectF MindMapNote::allBounds() const
{
    if (!m_boundsDirty)
        return m_boundsCache;
    if (!m_expandSwitch)
        return collapsedBounds();
    // Post-order over the expanded nodes whose cache is stale, with a stack of our own.
    struct Item
    {
        const MindMapNote *node;
        bool childrenPushed;
    };
    std::vector<Item> stack { { this, false } };
    while (!stack.empty()) {
        const MindMapNote *node = stack.back().node;
        if (!stack.back().childrenPushed) {
            // Has to be set before the children are pushed: afterwards back() is another item, and
            // growing the vector may have moved this one.
            stack.back().childrenPushed = true;
            for (const auto &child : node->childNotes()) {
                // A child with a valid cache is not entered, so stale nodes below it would go
                // unseen. That is why a change must mark the ancestors up to the root.
                if (child->m_boundsDirty && child->m_expandSwitch)
                    stack.push_back({ child.get(), false });
            }
            continue;
        }
        stack.pop_back();
        QRectF b = node->m_frame;
        // The expanded children have valid caches by now, so one still marked stale is collapsed.
        // A frame of (0, 0, 100, 50) united with child bounds (150, -20, 100, 90) gives (0, -20,
        // 250, 90).
        for (const auto &child : node->childNotes())
            b = b.united(child->m_boundsDirty ? child->collapsedBounds() : child->m_boundsCache);
        node->m_boundsCache = b;
        node->m_boundsDirty = false;
    }
    return m_boundsCache;
}

// Looks at the frames of the direct children and leaves out their subtrees; nothing is cached. A
// collapsed node is widened to the right here in each layout mode, unlike in collapsedBounds.
QRectF MindMapNote::allBoundsOneLevel() const
{
    if (!m_expandSwitch)
        return m_frame.adjusted(0, 0, kCollapsedExtension, 0);
    QRectF b = m_frame;
    for (const auto &child : childNotes())
        b = b.united(child->m_frame);
    return b;
}

// In coordinates relative to the node's corner. The centre lies one radius outside the edge, so
// the circle touches the node: a 300 by 80 node with ChildrenRight gets (325, 40).
QPointF MindMapNote::switchCentre() const
{
    const qreal w = m_frame.width(), h = m_frame.height();
    switch (m_layoutMode) {
    case LayoutMode::ChildrenRight:
        return { w + kSwitchRadius, h / 2 };
    case LayoutMode::IndentedBelow:
        return { 100, h + kSwitchRadius };
    default:
        return { w / 2, h + kSwitchRadius };
    }
}

// Relative to the node's corner, like switchCentre, and out from the same edge. sameLines compares
// against this point, so changing it makes lines of an earlier build count as different.
QPointF MindMapNote::lineStart() const
{
    const qreal w = m_frame.width(), h = m_frame.height();
    switch (m_layoutMode) {
    case LayoutMode::ChildrenRight:
        return { w + kSwitchSize, h / 2 };
    case LayoutMode::IndentedBelow:
        return { 100, h + kSwitchSize };
    default:
        return { w / 2, h + kSwitchSize };
    }
}

// Unlike switchCentre this is in map coordinates, as the node's corner is added.
QRectF MindMapNote::switchBound() const
{
    const QPointF c = switchCentre() + m_frame.topLeft();
    return QRectF(c.x() - kSwitchSize / 2, c.y() - kSwitchSize / 2, kSwitchSize, kSwitchSize);
}

// Dividing by the scale keeps the area the same size on screen: at scale 0.5 it is 40 points wide
// and starts 24 before the corner, which shows as 20 and 12. It reaches past the corner by 8 /
// scale. The scale must not be zero.
QRectF MindMapNote::resizeBoundForScale(qreal scale) const
{
    return QRectF(m_frame.right() - 12 / scale, m_frame.bottom() - 12 / scale, 20 / scale, 20 / scale);
}

QRectF MindMapNote::badgeFrame() const
{
    // m_nullMode is tested first so that m_content is not read in that mode. The empty rectangle
    // tells callers there is no badge.
    if (m_nullMode || m_content->badgeText.isEmpty())
        return {};
    return QRectF(
        m_frame.x() + float(m_frame.width() - kBadgeInset), m_frame.y() + 7, kBadgeSize, kBadgeSize);
}

QRectF MindMapNote::audioFrame() const
{
    if (m_nullMode || m_content->audioList.isEmpty())
        return {};
    // Sits under the badge: that one spans 7 to 67 from the top, so starting at 72 leaves 5 points
    // between them.
    return QRectF(
        m_frame.x() + float(m_frame.width() - kBadgeInset), m_frame.y() + 72, kBadgeSize, kBadgeSize);
}

// ---- Connection shapes ----------------------------------------------------------------------------

ui::Path MindMapNote::pathFromPoint(const QPointF &from, const QPointF &to) const
{
    ui::Path p;
    p.moveTo(from);
    const qreal midY = (from.y() + to.y()) / 2;
    const qreal midX = (from.x() + to.x()) / 2;
    // The control points make the curve leave and arrive along the direction of growth. From (0,
    // 0) to (200, 100) they are (0, 50) and (200, 50) for CentredBelow, and (100, 0) and (100,
    // 100) otherwise.
    if (m_layoutMode == LayoutMode::CentredBelow)
        p.curveTo(to, { from.x(), midY }, { to.x(), midY });
    else
        p.curveTo(to, { midX, from.y() }, { midX, to.y() });
    return p;
}

// Works in map coordinates, whereas the stored connection lines are relative to the node's corner.
ui::Path MindMapNote::pathToNoteFrame(const QRectF &rect) const
{
    const QRectF f = m_frame;
    if (m_layoutMode == LayoutMode::CentredBelow)
        return pathFromPoint(
            { f.x() + f.width() / 2, f.bottom() + kSwitchSize }, { rect.center().x(), rect.y() });
    return pathFromPoint({ f.right() + kSwitchSize, f.center().y() }, { rect.x(), rect.center().y() });
}

void MindMapNote::updateShapeLayers()
{
    updateShapeLayers(nullptr);
}

std::optional<QList<MindMapShape>> MindMapNote::sameLines(
    const MindMapNote *previous, const QPointF &start) const
{
    // `previous` belongs to an earlier build on this thread, which alone writes its lists and
    // colours (the locks keep out readers on drawing threads, not this one).
    const QList<MindMapShape> &lines = previous->m_childShapeLayers;
    // A node whose shapes were not built has a list that says nothing about its lines, and another
    // mode bends the curves differently even between the same ends.
    if (!previous->m_shapesBuilt || previous->m_layoutMode != m_layoutMode
        || lines.size() != m_childNotes.size())
        return std::nullopt;
    const QPointF origin = m_frame.topLeft();
    // Lines and children are paired by position, so a changed order of children gives up the
    // reuse, as does one differing line.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const MindMapNote &child = *m_childNotes[i];
        const QList<ui::Path::Element> &path = lines[i].path.elements();
        const QRectF c = child.m_frame;
        const QPointF end = m_layoutMode == LayoutMode::CentredBelow
            ? QPointF(c.center().x(), c.y()) - origin
            : QPointF(c.x(), c.center().y()) - origin;
        // A line is one move and one curve. Its control points follow from the two ends and the
        // mode, so comparing the ends is enough. They are relative to the node, so a node that
        // moved together with its children still matches.
        if (path.size() != 2 || path[0].point != start || path[1].point != end
            || lines[i].noteid != child.m_noteid || lines[i].strokeColor != child.m_pathColor)
            return std::nullopt;
    }
    return lines;
}

void MindMapNote::updateShapeLayers(const MindMapNote *previous)
{
    // The child list is written only on this thread, so reading it here needs no lock.
    const QList<std::shared_ptr<MindMapNote>> &children = m_childNotes;
    const QPointF origin = m_frame.topLeft();
    const QPointF start = lineStart();
    std::optional<QList<MindMapShape>> lines = previous ? sameLines(previous, start) : std::nullopt;
    if (!lines) {
        lines.emplace();
        lines->reserve(children.size());
        for (const auto &child : children) {
            const QRectF c = child->m_frame;
            const QPointF end = m_layoutMode == LayoutMode::CentredBelow
                ? QPointF(c.center().x(), c.y()) - origin
                : QPointF(c.x(), c.center().y()) - origin;
            MindMapShape line;
            line.path = pathFromPoint(start, end);
            line.strokeColor = child->pathColor();
            line.lineWidth = kLineWidth;
            line.noteid = child->m_noteid;
            lines->append(line);
        }
    }
    // A leaf never shows its switch: it is made when asked for. The switch depends on the node's
    // size, layout mode, state and colour alone.
    QList<MindMapShape> parts;
    if (!children.isEmpty()) {
        if (previous && !previous->m_switchLayer.isEmpty() && previous->m_frame.size() == m_frame.size()
            && previous->m_layoutMode == m_layoutMode && previous->m_expandSwitch == m_expandSwitch
            && previous->m_pathColor == m_pathColor)
            parts = previous->m_switchLayer;
        else
            parts = makeSwitch();
    }
    // Everything is built before the lock is taken, so drawing threads wait just for the exchange
    // and see lines, switch and built mark change together.
    QMutexLocker locker(&m_noteLock);
    m_childShapeLayers = std::move(*lines);
    m_switchLayer = parts;
    m_shapesBuilt = true;
}

QList<MindMapShape> MindMapNote::childShapeLayers() const
{
    QMutexLocker locker(&m_noteLock);
    return m_childShapeLayers;
}

// A circle with a horizontal bar, and a vertical one added while the node is collapsed, which
// turns the minus into a plus. The parts carry no note id, unlike the lines to children.
QList<MindMapShape> MindMapNote::makeSwitch() const
{
    const QPointF c = switchCentre();
    const RgbaColor own = pathColor();
    auto part = [&](ui::Path path) {
        MindMapShape s;
        s.path = std::move(path);
        s.strokeColor = own;
        s.lineWidth = kSwitchLineWidth;
        return s;
    };
    QList<MindMapShape> parts;
    parts.append(part(createCirclePath(
        QRectF(c.x() - kSwitchRadius, c.y() - kSwitchRadius, 2 * kSwitchRadius, 2 * kSwitchRadius))));
    ui::Path minus;
    minus.moveTo({ c.x() - kSwitchRadius + kBarInset, c.y() });
    minus.lineTo({ c.x() + kSwitchRadius - kBarInset, c.y() });
    parts.append(part(minus));
    if (!m_expandSwitch) {
        ui::Path plus;
        plus.moveTo({ c.x(), c.y() - kSwitchRadius + kBarInset });
        plus.lineTo({ c.x(), c.y() + kSwitchRadius - kBarInset });
        parts.append(part(plus));
    }
    return parts;
}

QList<MindMapShape> MindMapNote::switchLayer() const
{
    {
        QMutexLocker locker(&m_noteLock);
        // A node with children answers what is stored, even an empty list when its shapes were not
        // built yet. A leaf falls through and gets a switch made on the spot, after the lock is
        // released.
        if (!m_switchLayer.isEmpty() || !m_childNotes.isEmpty())
            return m_switchLayer;
    }
    return makeSwitch();
}

// Collects the lines and switches of the subtree, each parent before its children. The node locks
// are taken one at a time and held just for copying.
QList<MindMapShape> MindMapNote::getAllPaths(bool visibleOnly) const
{
    QList<MindMapShape> out;
    QList<const MindMapNote *> stack { this };
    while (!stack.isEmpty()) {
        const MindMapNote *node = stack.takeLast();
        if (visibleOnly && node->isHidden())
            continue;
        QList<MindMapShape> lines, parts;
        QList<std::shared_ptr<MindMapNote>> children;
        {
            QMutexLocker locker(&node->m_noteLock);
            // Skips the whole subtree, not just this node, because its children have not been
            // pushed yet. The two visibleOnly tests work the same way: a hidden or collapsed node
            // contributes neither its own shapes nor those below.
            if (!node->m_shapesBuilt)
                continue;
            lines = node->m_childShapeLayers;
            parts = node->m_switchLayer;
            children = node->m_childNotes;
        }
        if (visibleOnly && !node->m_expandSwitch)
            continue;
        const QPointF origin = node->m_frame.topLeft();
        // Works on copies: the stored shapes stay relative to the node, and the copy carries the
        // offset that brings it to map coordinates.
        for (MindMapShape s : std::as_const(lines)) {
            s.translation = origin;
            out.append(s);
        }
        if (!children.isEmpty()) {
            for (MindMapShape s : std::as_const(parts)) {
                s.translation = origin;
                out.append(s);
            }
        }
        // Pushed in reverse because the stack is emptied from its end, so the first child comes
        // out first.
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            stack.append(it->get());
    }
    return out;
}

// Runs from the middle of the top edge over the left, bottom and right sides, 2 points inside the
// bounds. Each arc names a corner and then the middle of the next side: for 100 by 60 at the
// origin it starts at (50, 2) and rounds (2, 2) on the way to (2, 30).
ui::Path MindMapNote::createPathFromBounds(const QRectF &bounds, qreal radius)
{
    const qreal x = bounds.x(), y = bounds.y(), w = bounds.width(), h = bounds.height();
    ui::Path p;
    p.moveTo({ x + w / 2, y + 2 });
    p.arcToPoint({ x + 2, y + 2 }, { x + 2, y + h / 2 }, radius);
    p.arcToPoint({ x + 2, y + h - 2 }, { x + w / 2, y + h - 2 }, radius);
    p.arcToPoint({ x + w - 2, y + h - 2 }, { x + w - 2, y + h / 2 }, radius);
    p.arcToPoint({ x + w - 2, y + 2 }, { x + w / 2, y + 2 }, radius);
    p.closeSubpath();
    return p;
}

ui::Path MindMapNote::createCirclePath(const QRectF &rect)
{
    ui::Path p;
    p.addEllipse(rect);
    return p;
}

ui::Path MindMapNote::pathRoundRect(const QRectF &rect, qreal radius)
{
    ui::Path p;
    p.addRoundedRect(rect, radius);
    return p;
}
