#pragma once
// What a tiled view's workers draw: an immutable snapshot of the content, made on the main thread
// by the view's owner whenever the content changes, and shared with the tile tasks in flight. The
// tasks never see the view, so a view may go away (or change its content) while they run.
// Thread contract: drawTile runs on pool threads, several tiles at once; an object is never
// changed after it is handed to TiledView::setTileSource.
#include "platform/uikit/TileDrawContext.h"

class QPainter;

namespace ui {

class TileSource
{
public:
    virtual ~TileSource() = default;
    // Draws the content of context.clip (bounds coordinates of the view) into a painter already
    // scaled and translated to it. Answers false when the drawing failed (a resource missing or
    // busy): the tile then counts as finished, is not kept, and is drawn again at the next
    // invalidation that touches it.
    virtual bool drawTile(QPainter &painter, const TileDrawContext &context) const = 0;
};

} // namespace ui
