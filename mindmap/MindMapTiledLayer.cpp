/*
 * Paints map tiles, several at once on worker threads, from copies of the map's lists. The setters
 * replace whole lists under m_contentLock; snapshot() copies them and captures the nodes'
 * geometry, and drawInContext paints from that copy while counting itself under m_lock. Both
 * drawLines overloads reduce links to LinkEnds, dropping those with a hidden end, and pass them to
 * drawLinks, which skips links away from the clip and takes its positions from linkGeometry. The
 * two locks are not held together here, so they need no order between them.
 */
#include "mindmap/MindMapTiledLayer.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"
#include "mindmap/MindMapNote.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/MemoryPressureWatcher.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

// The painter's y axis points down, so positive degrees turn clockwise on screen: (1, 0) by 90
// gives (0, 1), which points downwards.
QPointF rotated(const QPointF &v, qreal degrees)
{
    const qreal r = qDegreesToRadians(degrees);
    return { v.x() * std::cos(r) - v.y() * std::sin(r), v.x() * std::sin(r) + v.y() * std::cos(r) };
}

QFont labelFont()
{
    return MindMapNote::createWithFontName(QStringLiteral("Helvetica"), MindMapTiledLayer::kLabelFontSize);
}

} // namespace

// One link as drawing needs it, read from the live nodes or from a snapshot.
struct MindMapTiledLayer::LinkEnds
{
    QRectF source;
    QRectF destination;
    RgbaColor colour;
    QString text;
};

// A scale of zero or below becomes 1, so the cost limit cannot drop to nothing; scale 2 gives
// 2097152 * 4 = 8388608. The limit reads m_screenScale, which must therefore stay declared before
// m_imageCache in the class.
MindMapTiledLayer::MindMapTiledLayer(qreal screenScale)
    : m_screenScale(screenScale > 0 ? screenScale : 1)
    , m_imageCache(std::make_shared<MindMapImageCache>(
          kImageCacheCount, qint64(kImageCacheCost * m_screenScale * m_screenScale)))
    , m_lastRenderDate(fnd::Clock::now())
{
    // The cache is shared with tiles in flight, so the handler holds it, not the layer.
    m_memoryObserver
        = fnd::NotificationCenter::defaultCenter().addHandler(fnd::MemoryPressureWatcher::kMemoryWarningName,
            nullptr, [cache = m_imageCache](const fnd::Notification &) { cache->clear(); });
}

MindMapTiledLayer::~MindMapTiledLayer()
{
    // The handler holds a reference to the cache, so leaving it registered would keep the pictures
    // alive after the layer.
    fnd::NotificationCenter::defaultCenter().removeObserverById(m_memoryObserver);
}

QList<std::shared_ptr<MindMapNote>> MindMapTiledLayer::notes() const
{
    QMutexLocker locker(&m_contentLock);
    return m_notes;
}

// Nodes and links are set by separate calls. A snapshot taken between them pairs new nodes with
// old links, and drawLines then skips a link when the geometry has no entry for one of its ends.
void MindMapTiledLayer::setNotes(QList<std::shared_ptr<MindMapNote>> notes)
{
    QMutexLocker locker(&m_contentLock);
    m_notes = std::move(notes);
}

QList<MindMapLink> MindMapTiledLayer::links() const
{
    QMutexLocker locker(&m_contentLock);
    return m_links;
}

QHash<QString, QList<MindMapLink>> MindMapTiledLayer::reveseMap() const
{
    QMutexLocker locker(&m_contentLock);
    return m_reveseMap;
}

void MindMapTiledLayer::setLinks(QList<MindMapLink> links, QHash<QString, QList<MindMapLink>> reverse)
{
    QMutexLocker locker(&m_contentLock);
    m_links = std::move(links);
    m_reveseMap = std::move(reverse);
}

int MindMapTiledLayer::renderRef() const
{
    QMutexLocker locker(&m_lock);
    return m_renderRef;
}

QDateTime MindMapTiledLayer::lastRenderDate() const
{
    QMutexLocker locker(&m_lock);
    return m_lastRenderDate;
}

MindMapTiledLayer::Snapshot MindMapTiledLayer::snapshot() const
{
    Snapshot s;
    {
        QMutexLocker locker(&m_contentLock);
        s.notes = m_notes;
        s.links = m_links;
    }
    // Captured after the lock is released, so other threads wait only for the list copies. It
    // works on s.notes, not m_notes, so the geometry belongs to exactly the nodes in this
    // snapshot.
    s.geometry = MindMapDrawGeometry::capture(s.notes);
    return s;
}

void MindMapTiledLayer::didReceiveMemoryWarning()
{
    m_imageCache->clear();
}

RgbaColor MindMapTiledLayer::backgroundColor()
{
    return RgbaColor::mix(InterfaceTheme::defaultSidebarColor(), InterfaceTheme::defaultNotebookColor(), 0.8);
}

QSizeF MindMapTiledLayer::heightFromString(const QString &text, const QFont *font, qreal width)
{
    const QString trimmed = text.trimmed();
    // Text of white space alone counts as empty and is not measured.
    if (trimmed.isEmpty())
        return { width, 0 };
    return MindMapNote::heightFromString(trimmed, font ? std::optional<QFont>(*font) : std::nullopt, width);
}

bool MindMapTiledLayer::drawInContext(
    QPainter &painter, const ui::TileDrawContext &context, const Snapshot &snapshot)
{
    {
        QMutexLocker locker(&m_lock);
        // Counted before the checks below, so that the decrement in Ended has its match on the
        // early return too.
        ++m_renderRef;
    }
    // Every way out counts the tile as ended, so a waiting display always ends.
    struct Ended
    {
        MindMapTiledLayer &layer;
        ~Ended()
        {
            // The count and the date change in one hold of the lock: whoever sees the count fall
            // to 0 and then asks for the date gets one at least as late as this tile's end.
            QMutexLocker locker(&layer.m_lock);
            --layer.m_renderRef;
            layer.m_lastRenderDate = fnd::Clock::now();
        }
    } ended { *this };
    if (!painter.isActive() || !snapshot.geometry)
        return false;

    const QRectF clip = context.clip;
    // The order is the stacking: the trees come last and lie over the link lines, which run to the
    // centres of the node frames.
    painter.fillRect(clip, toQColor(backgroundColor()));
    drawLines(painter, clip, snapshot);
    for (const auto &node : snapshot.notes) {
        const MindMapDrawGeometry::Node *g = snapshot.geometry->of(node.get());
        // The list holds descendants as well; starting from roots alone keeps a child from being
        // painted again for its own entry.
        if (!g || !g->isRoot || g->hidden || !clip.intersects(g->allBounds))
            continue;
        node->drawTreeInContext(painter, *m_imageCache, clip, context.target, snapshot.geometry.get());
    }
    return true;
}

void MindMapTiledLayer::drawLines(QPainter &painter, const QRectF &clip) const
{
    const QList<MindMapLink> links = this->links();
    const QList<std::shared_ptr<MindMapNote>> nodes = notes();
    QList<LinkEnds> ends;
    for (const MindMapLink &link : links) {
        if (!link.srcNote || !link.dstNote || link.srcNote->isHidden() || link.dstNote->isHidden())
            continue;
        ends.append({ link.srcNote->frame(), link.dstNote->frame(),
            RgbaColor::mix(link.srcNote->pathColor(), link.dstNote->pathColor(), 0.5), link.linkText });
    }
    QList<QRectF> frames;
    frames.reserve(nodes.size());
    for (const auto &node : nodes)
        frames.append(node->frame());
    drawLinks(painter, clip, ends, frames);
}

void MindMapTiledLayer::drawLines(QPainter &painter, const QRectF &clip, const Snapshot &snapshot)
{
    if (!snapshot.geometry)
        return;
    const MindMapDrawGeometry &geometry = *snapshot.geometry;
    QList<LinkEnds> ends;
    for (const MindMapLink &link : snapshot.links) {
        const MindMapDrawGeometry::Node *src = geometry.of(link.srcNote.get());
        const MindMapDrawGeometry::Node *dst = geometry.of(link.dstNote.get());
        if (!src || !dst || src->isHidden || dst->isHidden)
            continue;
        // Frames and visibility come from the capture, but the path colours are still read from
        // the notes themselves at drawing time.
        ends.append({ src->frame, dst->frame,
            RgbaColor::mix(link.srcNote->pathColor(), link.dstNote->pathColor(), 0.5), link.linkText });
    }
    // Frames of hidden nodes are included, as in the live version, so a label lands in the same
    // place in both.
    QList<QRectF> frames;
    frames.reserve(snapshot.notes.size());
    for (const auto &node : snapshot.notes) {
        if (const MindMapDrawGeometry::Node *g = geometry.of(node.get()))
            frames.append(g->frame);
    }
    drawLinks(painter, clip, ends, frames);
}

// For centres (0, 0) and (900, 0) and a destination of 300 x 400, the half diagonal is 250 and a
// third of the length 300, so the tip lies 250 before the destination's centre, at (650, 0). The
// wings end near (589, -35) and (589, 35). The label sits at (450, 0), or at (530, 0), 250 + 120
// before the centre, when a frame covers the midpoint.
MindMapTiledLayer::LinkGeometry MindMapTiledLayer::linkGeometry(
    const QRectF &source, const QRectF &destination, const QString &text, const QList<QRectF> &frames)
{
    LinkGeometry g;
    const QPointF s = source.center(), d = destination.center();
    const QPointF v = d - s;
    qreal len = std::hypot(v.x(), v.y());
    // With coinciding centres v is zero; a length of 1 keeps the divisions finite, and the tip and
    // both wings fall on the centre.
    if (len == 0)
        len = 1;
    // Ordering the ends by position, not by link direction, makes the dashes of A to B and B to A
    // fall on the same places.
    const bool forward = d.x() > s.x() || (d.x() == s.x() && d.y() >= s.y());
    g.lineFrom = forward ? s : d;
    g.lineTo = forward ? d : s;
    const qreal halfDiagonal = std::hypot(destination.width(), destination.height()) / 2;
    const qreal a = std::min(len / 3, halfDiagonal);
    g.tip = d - v * (a / len);
    const QPointF back = (s - d) * (kArrowLength / len);
    g.wing1 = g.tip + rotated(back, kArrowAngleDegrees);
    g.wing2 = g.tip + rotated(back, -kArrowAngleDegrees);
    if (text.isEmpty())
        return g;
    QPointF p = (s + d) / 2;
    for (const QRectF &f : frames) {
        // One covering frame is enough to move the label, and the two ends' own frames count. The
        // new point is not tested again.
        if (f.contains(p)) {
            p = d - v * ((a + kLabelShift) / len);
            break;
        }
    }
    g.labelCentre = p;
    const bool rightwards = s.x() < d.x();
    g.labelText = rightwards ? text + QStringLiteral(" >>") : QStringLiteral("<< ") + text;
    // asin stays within -90 to 90 degrees, so the text is not turned upside down; a link from (0,
    // 0) to (-100, 100) gives 45, negated to -45 to follow the line. The clamp stops a rounding
    // excess over 1 from turning into NaN.
    const qreal angle = std::asin(std::clamp(v.y() / len, -1.0, 1.0));
    g.angleDegrees = qRadiansToDegrees(rightwards ? angle : -angle);
    g.labelAbove = rightwards;
    return g;
}

void MindMapTiledLayer::drawLinks(
    QPainter &painter, const QRectF &clip, const QList<LinkEnds> &links, const QList<QRectF> &frames)
{
    const QFont font = labelFont();
    for (const LinkEnds &link : links) {
        const QPointF s = link.source.center(), d = link.destination.center();
        // The span of the two centres, grown by the farthest a label or a line's cap reaches
        // across it: a tile beside a link still draws the part of its label that falls on it.
        const qreal reach = kLabelMaxHeight + kLinkWidth;
        // Growing the span also gives a horizontal or vertical link some thickness;
        // QRectF::intersects answers false for a rectangle without width or height.
        const QRectF span = QRectF(s, d).normalized().adjusted(-reach, -reach, reach, reach);
        if (!span.intersects(clip))
            continue;
        const LinkGeometry g = linkGeometry(link.source, link.destination, link.text, frames);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        RgbaColor colour = link.colour;
        colour.alpha = 0.5;
        QPen pen(toQColor(colour), kLinkWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // Qt counts dashes in pen widths.
        pen.setDashPattern({ kDashLength / kLinkWidth, kDashLength / kLinkWidth });
        pen.setDashOffset(0);
        painter.setPen(pen);
        painter.drawLine(g.lineFrom, g.lineTo);
        // setDashPattern made the pen a custom dashed one. The arrow head needs whole strokes, and
        // the painter keeps its own copy of the pen, so it is set again after the change.
        pen.setStyle(Qt::SolidLine);
        painter.setPen(pen);
        painter.drawLine(g.tip, g.wing1);
        painter.drawLine(g.tip, g.wing2);
        if (!g.labelText.isEmpty()) {
            const qreal h
                = std::min(heightFromString(g.labelText, &font, kLabelWidth).height(), kLabelMaxHeight);
            // Moving to the point, turning, then shifting makes the shift run across the line, not
            // straight up or down the page. With h = 80 a label above covers -80 to 0 across the
            // line, and one below covers 0 to 80.
            painter.translate(g.labelCentre);
            painter.rotate(g.angleDegrees);
            painter.translate(0, g.labelAbove ? -h / 2 : h / 2);
            painter.setFont(font);
            painter.setPen(toQColor(InterfaceTheme::defaultTextColor()));
            painter.drawText(QRectF(-kLabelWidth / 2, -h / 2, kLabelWidth, h),
                Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, g.labelText);
        }
        painter.restore();
    }
}
