#pragma once
// The engine tile mode of a page view: the page shown as a grid of bitmaps from the engine's
// render thread, one PageTileLayer per tile inside the page view's tile container, with the
// highlight layer above them in place of the selection view. The reader keeps the container
// hidden, and then every operation returns at once and places nothing; the mode is complete all
// the same for a host that shows the container.
//
// Layers of the container, bottom to top: the whole-page tile (0, 0, 0), the tiles of higher
// levels, the highlight layer. The container has no subviews, so the highlight layer lies on top
// of its free-standing layers.
//
// Thread contract: main thread only (the engine's tile slot belongs to the main thread). Bitmaps
// render on the engine's render thread; these operations only look up what it has finished.
#include "reader/PageTile.h"

#include <QRectF>

#include <memory>

class PDFPageView;
class PageTileLayer;

class PageTileLayers
{
public:
    explicit PageTileLayers(PDFPageView &page)
        : m_page(page)
    {
    }

    // Asks the engine for every tile of the visible rectangle at `scale` that has no final layer
    // yet and places what it already has. True while some visible tile is not final: the caller
    // polls again later. False with the container hidden, or when every visible tile is final.
    bool refresh(double scale, const QRectF &visible);
    // Drops tile layers of finer levels than `scale` needs and those outside `rect`, then places
    // the tiles of `rect` at `scale` from what the engine has.
    void draw(const QRectF &rect, double scale);
    // Places the engine's bitmap for one tile; true when it is final (rendered at the wanted zoom,
    // within 1 %, at a quality above 0).
    bool refreshSubLayerAtTile(const PageTile &tile, double scale);

private:
    bool containerShown() const;
    PageTileLayer *layerAt(const PageTile &tile) const;
    // Whole-page tile at the bottom (making the highlight layer with the first one), any other
    // directly below the highlight layer.
    void placeLayer(const std::shared_ptr<PageTileLayer> &layer);
    float wantedZoom(double scale) const;

    PDFPageView &m_page;
};
