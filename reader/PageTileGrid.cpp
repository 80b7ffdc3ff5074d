/*
 * Picks the tile level for a zoom scale and converts between tile addresses and rectangles in the
 * page view, keeping no state.
 */
#include "reader/PageTileGrid.h"

#include <algorithm>
#include <cmath>

namespace {

int roundHalfUp(double v)
{
    return int(std::floor(v + 0.5));
}

} // namespace

double PageTileGrid::cappedScale(double scale)
{
    return std::min(scale, kMaxScale);
}

int PageTileGrid::levelForScale(double scale)
{
    // Written as a negation so that NaN is turned away too, before log2.
    if (!(scale > 0))
        return -1;
    // Scale 3 has log2 of about 1.58 and gives level 2; scale 0.3 gives -1.
    return int(std::ceil(std::log2(cappedScale(scale))));
}

int PageTileGrid::tilesPerSide(int level)
{
    return level < 0 ? 0 : 1 << level;
}

QRectF PageTileGrid::tileRect(const PageTile &tile, const QSizeF &bounds)
{
    const int n = tilesPerSide(tile.level);
    if (n == 0)
        return {};
    const double w = bounds.width() / n, h = bounds.height() / n;
    return QRectF(tile.column * w, tile.row * h, w, h);
}

PageTile PageTileGrid::tileFromRect(const QRectF &rect, const QSizeF &bounds)
{
    if (rect.width() <= 0 || rect.height() <= 0 || bounds.width() <= 0)
        return {};
    // In bounds 800 wide, a rectangle 200 wide at x 400 gives level 2, column 2.
    return { roundHalfUp(std::log2(bounds.width() / rect.width())), roundHalfUp(rect.x() / rect.width()),
        roundHalfUp(rect.y() / rect.height()) };
}
