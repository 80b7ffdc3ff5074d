#pragma once
// One tile render asked of the PdfRenderContext, and the address of a tile: at level n a page is
// cut into 2^n x 2^n equal tiles, rows counted from the top; level 0 is the whole page.

#include <cstdint>

class DisplayModel;

struct TileId
{
    uint16_t level = 0;
    uint16_t column = 0;
    uint16_t row = 0;

    bool operator==(const TileId &o) const { return level == o.level && column == o.column && row == o.row; }
};

struct PageRenderRequest
{
    DisplayModel *displayModel = nullptr;
    int page = 0;
    int rotation = 0; // 0..359
    float zoom = 0; // the real zoom of the render
    TileId tile;
    bool aborted = false;
    uint32_t queuedAt = 0; // milliseconds, for diagnostics
    int smooth = 0; // 1 when a page view asked, 0 for automatic requests
};
