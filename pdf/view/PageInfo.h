#pragma once
// Layout state of one page of a DisplayModel. Canvas and screen values are pixels; the page size is
// in points after the document's crop rectangle.
// Thread contract: written on the display model's thread; the render thread reads visibleRatio
// without a lock, which is why it alone is atomic.

#include "pdf/PdfGeometry.h"

#include <atomic>

struct PageInfo
{
    double pageWidth = 0;
    double pageHeight = 0;
    int pageRotation = 0;
    IRect contentBox; // points; zero until first asked for
    bool shown = false; // takes part in the layout
    IRect canvasRect; // on the canvas
    std::atomic<float> visibleRatio { 0.0f }; // visible area / page area
    IRect visiblePart; // relative to the page's top-left on the canvas
    int visibleOnScreenX = 0; // top-left of the visible part, relative to the viewport
    int visibleOnScreenY = 0;
    IRect pageOnScreen; // the page relative to the viewport
};
