#pragma once
// What the map's tiles draw, and the state the tiles share: the map background, the links between
// notes as dashed lines with arrow heads and rotated labels, then the node trees. The canvas sets
// the nodes and links (each replaced whole); the tiled view (MindMapTiledView) takes a snapshot of
// them after each change, so a tile reads only its snapshot, the nodes' locked content and a
// geometry capture. The scroll view's whole-map drawing and PDF pages draw the links live on the
// main thread (drawLines).
//
// The image cache holds the node pictures every tile and the whole-map drawing share; a memory
// warning (fnd::MemoryPressureWatcher::kMemoryWarningName) empties it. renderRef counts tiles
// being drawn and lastRenderDate says when the last one ended, so the scroll view can tell when
// the first complete drawing is done; both change under the layer's lock, also when a tile's
// drawing fails.
// Thread contract: the setters and snapshot() on the main thread; drawInContext on tile workers,
// several at once; the getters, drawLines with a snapshot and didReceiveMemoryWarning on any thread.
#include "base/RgbaColor.h"
#include "mindmap/MindMapDrawGeometry.h"
#include "mindmap/MindMapImageCache.h"
#include "mindmap/MindMapTree.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/TileDrawContext.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class MindMapNote;
class QPainter;

class MindMapTiledLayer
{
public:
    static constexpr qsizetype kImageCacheCount = 400;
    static constexpr qint64 kImageCacheCost = 2097152; // times the screen scale squared
    static constexpr qreal kLinkWidth = 8;
    static constexpr qreal kDashLength = 30;
    static constexpr qreal kArrowLength = 70;
    static constexpr qreal kArrowAngleDegrees = 30;
    static constexpr qreal kLabelWidth = 400;
    static constexpr qreal kLabelMaxHeight = 1000;
    static constexpr qreal kLabelFontSize = 60;
    static constexpr qreal kLabelShift = 120; // beyond the arrow tip, when the midpoint is taken

    // `screenScale`: device pixels per point of the main screen (the cache's cost limit grows
    // with its square).
    explicit MindMapTiledLayer(qreal screenScale = 1);
    ~MindMapTiledLayer();
    MindMapTiledLayer(const MindMapTiledLayer &) = delete;
    MindMapTiledLayer &operator=(const MindMapTiledLayer &) = delete;

    // The map's nodes, roots and descendants (replaced whole by the canvas).
    QList<std::shared_ptr<MindMapNote>> notes() const;
    void setNotes(QList<std::shared_ptr<MindMapNote>> notes);
    QList<MindMapLink> links() const;
    // Set together; drawing reads only the links.
    QHash<QString, QList<MindMapLink>> reveseMap() const;
    void setLinks(QList<MindMapLink> links, QHash<QString, QList<MindMapLink>> reverse);

    const std::shared_ptr<MindMapImageCache> &imageCache() const { return m_imageCache; }
    // Tiles being drawn now, and when the last tile ended (the construction time at first).
    int renderRef() const;
    QDateTime lastRenderDate() const;

    // What one tile draws from: copies of the lists and where the nodes stood.
    struct Snapshot
    {
        QList<std::shared_ptr<MindMapNote>> notes;
        QList<MindMapLink> links;
        std::shared_ptr<const MindMapDrawGeometry> geometry;
    };
    // Main thread, after layout.
    Snapshot snapshot() const;

    // One tile: the background over the clip, the links, then every shown root's tree that meets
    // the clip. False (the tile is not kept) when the painter cannot draw; the counters are
    // updated either way.
    bool drawInContext(QPainter &painter, const ui::TileDrawContext &context, const Snapshot &snapshot);
    // The links that meet `clip`, from the live nodes (main thread: the whole-map drawing).
    void drawLines(QPainter &painter, const QRectF &clip) const;
    // The same from a snapshot (any thread).
    static void drawLines(QPainter &painter, const QRectF &clip, const Snapshot &snapshot);

    // Empties the image cache.
    void didReceiveMemoryWarning();

    // The map background: the theme's side-bar colour 80 % over its notebook colour.
    static RgbaColor backgroundColor();
    // A label's size: `width` wide and the wrapped, trimmed text's height (see
    // MindMapNote::boundingHeightForWidth); (width, 0) for an empty text. No font: the system font
    // of 14.
    static QSizeF heightFromString(const QString &text, const QFont *font, qreal width);

    // Where one link's parts go, from the frames of its two ends and of every node of the map.
    struct LinkGeometry
    {
        QPointF lineFrom, lineTo; // the dash pattern starts at lineFrom (the left or upper end)
        QPointF tip, wing1, wing2; // the arrow head's strokes: tip to each wing
        QString labelText; // empty: no label
        QPointF labelCentre; // the point on the line the label sits beside
        qreal angleDegrees = 0;
        bool labelAbove = true; // above the line (negative y across it), else below
    };
    static LinkGeometry linkGeometry(
        const QRectF &source, const QRectF &destination, const QString &text, const QList<QRectF> &frames);

private:
    struct LinkEnds;
    static void drawLinks(
        QPainter &painter, const QRectF &clip, const QList<LinkEnds> &links, const QList<QRectF> &frames);

    qreal m_screenScale = 1;
    mutable QMutex m_contentLock; // notes, links, reverse map
    QList<std::shared_ptr<MindMapNote>> m_notes;
    QList<MindMapLink> m_links;
    QHash<QString, QList<MindMapLink>> m_reveseMap;
    std::shared_ptr<MindMapImageCache> m_imageCache;
    mutable QMutex m_lock; // renderRef, lastRenderDate
    int m_renderRef = 0;
    QDateTime m_lastRenderDate;
    fnd::NotificationCenter::ObserverId m_memoryObserver = 0;
};
