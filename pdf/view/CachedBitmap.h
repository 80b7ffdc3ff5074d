#pragma once
// One rendered tile in the RenderCache. The cache holds one reference (useCount starts at 1);
// each holder from a lookup adds one. The bitmap (null when the render failed) is deleted, giving
// its handle back to its owner, when the count reaches 0.
// Lock rule: useCount changes only under the cache's lock.

#include "pdf/view/PageRenderRequest.h"

struct RenderedBitmap;

struct CachedBitmap
{
    DisplayModel *displayModel = nullptr;
    int page = 0;
    int rotation = 0;
    float zoom = 0;
    TileId tile;
    RenderedBitmap *bitmap = nullptr; // owned
    int useCount = 1;
    int smooth = 0;
};
