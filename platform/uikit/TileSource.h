#pragma once
// What a tiled view's workers draw: an immutable snapshot of the content, made on the main thread
// by the view's owner whenever the content changes, and shared with the tile tasks in flight. The
// tasks never see the view, so a view may go away (or change its content) while they run.
// Thread contract: drawTile runs on pool threads, several tiles at once; an object is never
// changed after it is handed to TiledView::setTileSource.
#include <QRectF>

class QPainter;

namespace ui {

class TileSource
{
public:
    virtual ~TileSource() = default;
    // Draws the content of `rect` (bounds coordinates of the view) into a painter already scaled
    // to the tile, at a level of detail (2^level points per point).
    virtual void drawTile(QPainter &painter, const QRectF &rect, int level) const = 0;
};

} // namespace ui
