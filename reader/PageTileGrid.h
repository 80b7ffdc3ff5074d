#pragma once
// Geometry of a page view's engine tiles: which level serves a zoom scale, where a tile lies in
// the page view, and which tile a rectangle is. Pure functions of their arguments.
#include "reader/PageTile.h"

#include <QRectF>
#include <QSizeF>

class PageTileGrid
{
public:
    // Scales above this are served by the tiles of this scale: the engine's bitmaps would grow
    // past what a tile may hold.
    static constexpr double kMaxScale = 4;

    static double cappedScale(double scale);
    // ceil(log2(capped scale)): 0 for scales above 0.5 up to 1, 1 up to 2, 2 up to 4 and beyond.
    // Negative at 0.5 or less (and for a scale that is not positive): no tile serves it.
    static int levelForScale(double scale);
    // Tiles per side at `level` (2^level); 0 for a negative level.
    static int tilesPerSide(int level);
    // (x * W / 2^L, y * H / 2^L, W / 2^L, H / 2^L) for bounds size (W, H).
    static QRectF tileRect(const PageTile &tile, const QSizeF &bounds);
    // The address whose rectangle `rect` is: L = round(log2(W / width)), x = round(x / width),
    // y = round(y / height), rounding half up. An empty rectangle gives the whole-page tile.
    static PageTile tileFromRect(const QRectF &rect, const QSizeF &bounds);
};
