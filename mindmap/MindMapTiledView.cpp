/*
 * Ties the tiles to one state of the map at a time. refreshTiles wraps the shared layer and a
 * fresh snapshot in a new tile source and installs it, and drawTile passes that snapshot to the
 * layer; a source's snapshot is not changed after construction.
 */
#include "mindmap/MindMapTiledView.h"

#include "base/AppServices.h"
#include "platform/uikit/TileSource.h"

namespace {

// One snapshot of the map for the tiles in flight; it keeps the layer (and its image cache)
// alive after the view went away.
class MindMapTileSource : public ui::TileSource
{
public:
    MindMapTileSource(std::shared_ptr<MindMapTiledLayer> layer, MindMapTiledLayer::Snapshot snapshot)
        : m_layer(std::move(layer))
        , m_snapshot(std::move(snapshot))
    {
    }
    bool drawTile(QPainter &painter, const ui::TileDrawContext &context) const override
    {
        return m_layer->drawInContext(painter, context, m_snapshot);
    }

private:
    std::shared_ptr<MindMapTiledLayer> m_layer;
    MindMapTiledLayer::Snapshot m_snapshot;
};

qreal mainScreenScale(qreal given)
{
    // A positive argument wins over the services' scale; the final fallback to 1 keeps the tile
    // side above zero.
    if (given > 0)
        return given;
    const AppServices *services = AppServices::current();
    const qreal scale = services ? services->getMainScreenScale() : 1;
    return scale > 0 ? scale : 1;
}

} // namespace

MindMapTiledView::MindMapTiledView(const QRectF &frame, qreal screenScale)
    : ui::TiledView(frame)
{
    const qreal scale = mainScreenScale(screenScale);
    m_layer = std::make_shared<MindMapTiledLayer>(scale);
    // Rounded to whole pixels: scale 1.25 gives 640.
    const int side = qRound(kTileSide * scale);
    setTileSize(QSize(side, side));
    setLevelsOfDetail(kLevelsOfDetail);
}

MindMapTiledView::~MindMapTiledView() = default;

void MindMapTiledView::refreshTiles(const QRectF &rect)
{
    // The source is replaced before the invalidation, so that tiles redrawn because of it find the
    // new snapshot.
    setTileSource(std::make_shared<MindMapTileSource>(m_layer, m_layer->snapshot()));
    // isNull needs both width and height to be zero; a rectangle with only one of them zero goes
    // to invalidateTiles.
    if (rect.isNull())
        invalidateAllTiles();
    else
        invalidateTiles(rect);
}
