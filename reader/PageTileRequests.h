#pragma once
// What a page scroll view asks of the engine tile layers of the page it hosts: sharper tiles for
// the visible area after a zoom or scroll, polled until none is outstanding, and a redraw of the
// visible area on repaint. The page view's tile container answers it (it answers false and draws
// nothing while the container is hidden, as it always is in the reader).
// Thread contract: main thread only.
#include <QRectF>

class PageTileRequests
{
public:
    virtual ~PageTileRequests() = default;

    // Asks the engine for the visible tiles (`visible` in page view coordinates) at `scale` and
    // places those it has; true while some visible tile at that scale is not yet final.
    virtual bool refresh(qreal scale, const QRectF &visible) = 0;
    // Drops the tile layers not needed at `scale` inside `rect` and places the visible ones.
    virtual void draw(const QRectF &rect, qreal scale) = 0;
};
