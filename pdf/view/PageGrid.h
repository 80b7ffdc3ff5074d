#pragma once
// PageGrid: places the shown pages of a document on the canvas in rows of one or two columns,
// with the margins and gaps of PageSpacing, centring content smaller than the viewport.
// A pure computation: it knows nothing of zoom or the engine; DisplayModel feeds it page sizes in
// canvas pixels and copies the rectangles back.

#include "pdf/PdfGeometry.h"
#include "pdf/view/PageSpacing.h"

#include <vector>

class PageGrid
{
public:
    struct Options
    {
        int columns = 1; // 1 or 2
        bool firstPageAlone = false; // page 1 alone in the right-hand column (book views)
        bool centreFirstPage = false; // page 1 centred over both columns (book view, mode 3)
        bool rightToLeft = false; // two columns are mirrored
        PageSpacing spacing = PageSpacing::standard();
        ISize viewport;
    };
    struct Page
    {
        bool shown = false;
        int width = 0; // canvas pixels
        int height = 0;
        IRect canvasRect; // output
    };
    struct Result
    {
        ISize canvasSize;
        int totalWidth = 0; // content width (at least the viewport's when centred)
        bool centredHorizontally = false; // content narrower than the viewport
    };

    // pages[i] is page i + 1.
    static Result Arrange(const Options &options, std::vector<Page> &pages);
};
