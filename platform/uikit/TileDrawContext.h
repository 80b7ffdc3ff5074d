#pragma once
// What a tile source is asked to draw: the clip in the content's points (before any zoom), the
// device pixels per point, the level of detail, and what the drawing is for. A source may leave out
// detail at small scales and must draw within the clip; on a PDF page it draws vectors (no
// pixel-sized shortcuts), on the screen it draws directly into the window's painter.
#include <QRectF>

namespace ui {

struct TileDrawContext
{
    enum class Target { Tile, Screen, PdfPage };
    QRectF clip;
    qreal scale = 1;
    int level = 0;
    Target target = Target::Tile;
};

} // namespace ui
