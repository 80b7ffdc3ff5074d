/*
 * Turns the page sizes read from an engine into rectangles on a canvas, and the scroll offsets
 * into the part of each page that can be seen. A scroll picks the shown row, lays the pages out
 * where the mode or zoom needs it, clamps the offsets, refreshes the visibility fields, queues
 * renders and then notifies the callback. The per-page records carry the state between these
 * steps: layout writes canvasRect, UpdateVisibility derives the on-screen fields from it, and hit
 * tests, scroll states and the render queue read those. LayoutPages therefore has to be followed
 * by UpdateVisibility before they are asked.
 */
#include "pdf/view/DisplayModel.h"

#include "pdf/BaseEngine.h"
#include "pdf/PdfEngine.h"
#include "pdf/TextSearch.h"
#include "pdf/TextSelection.h"
#include "pdf/view/DisplayModelCallback.h"
#include "pdf/view/PageGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The C++ remainder keeps the sign of the dividend, so negative angles need the extra turn: -90
// gives -90 and then 270, while 450 gives 90.
int normalisedRotation(int degrees)
{
    const int r = degrees % 360;
    return r < 0 ? r + 360 : r;
}

// Exact comparison works because these small whole numbers have exact float values and are passed
// on unchanged, not computed.
bool isFitZoom(float zoom)
{
    return zoom == -1.0f || zoom == -2.0f || zoom == -3.0f;
}

// Rectangles that only touch along an edge do not overlap: the result is then the default
// rectangle, never one with a negative size.
IRect intersect(const IRect &a, const IRect &b)
{
    const int x0 = std::max(a.x, b.x);
    const int y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width);
    const int y1 = std::min(a.y + a.height, b.y + b.height);
    if (x1 <= x0 || y1 <= y0)
        return {};
    return { x0, y0, x1 - x0, y1 - y0 };
}

} // namespace

// The cast leaves pdfEngine null for an engine of another kind, which turns ApplyCropRect into a
// no-op.
DisplayModel::DisplayModel(
    BaseEngine *engine_, DisplayModelCallback *callback_, RenderImageCallback *renderCallback_)
    : engine(engine_)
    , pdfEngine(dynamic_cast<PdfEngine *>(engine_))
    , renderCallback(renderCallback_)
    , callback(callback_)
{
}

DisplayModel *DisplayModel::Create(DisplayModelCallback *callback, RenderImageCallback *renderCallback,
    const char16_t *path, int displayMode, int startPage, ISize drawAreaSize)
{
    if (!path)
        return nullptr;
    BaseEngine *engine = PdfEngine::CreateFromFile(path, callback);
    if (!engine)
        return nullptr;
    return CreateWithEngine(engine, callback, renderCallback, displayMode, startPage, drawAreaSize);
}

DisplayModel *DisplayModel::CreateWithEngine(BaseEngine *engine, DisplayModelCallback *callback,
    RenderImageCallback *renderCallback, int displayMode, int startPage, ISize drawAreaSize)
{
    if (!engine)
        return nullptr;
    auto *model = new DisplayModel(engine, callback, renderCallback);
    // On failure the destructor does the whole clean-up: it deletes the engine and also calls
    // CleanUp on the callback, so CleanUp can arrive for a model that was never returned to a
    // caller.
    if (!model->Load(displayMode, startPage, drawAreaSize)) {
        delete model;
        return nullptr;
    }
    return model;
}

DisplayModel::~DisplayModel()
{
    // Set before CleanUp, so that a render thread that looks at the flag can see the model is
    // going while CleanUp is still at work.
    closing = true;
    // From here on the render context waits for a render of this model to end, and then forgets
    // its requests and bitmaps; only after that may the engine and page infos go.
    if (callback)
        callback->CleanUp(this);
    // Both were constructed with the engine, so they go before it.
    delete textSearch;
    delete textSelection;
    pageInfos.reset();
    delete engine;
}

bool DisplayModel::Load(int mode, int start, ISize area)
{
    const int screenDpi = callback ? callback->ScreenResolution() : 96;
    const float fileDpi = engine->FileDPI();
    // Pixels per file unit at 100 percent. With a 96 dpi screen and a 72 dpi file this is 1.333,
    // so a page 612 units wide becomes 816 pixels.
    dpiFactor = fileDpi > 0 ? float(screenDpi) / fileDpi : 1.0f;
    drawAreaSize = area;
    pageCount = engine->PageCount();
    if (pageCount <= 0)
        return false;
    startPage = (start >= 1 && start <= pageCount) ? start : 1;

    const int layout = engine->PreferredLayout();
    if (mode == 0) {
        // Bit 0x10 only carries the reading direction and is masked off here. A layout of 0x11
        // gives case 1, so mode 5, and sets rightToLeft below. A value not listed leaves mode 0,
        // which the mode tests treat as one column, not continuous.
        switch (layout & ~0x10) {
        case 0:
            mode = 4;
            break;
        case 1:
            mode = 5;
            break;
        case 2:
            mode = 6;
            break;
        case 32:
            mode = 1;
            break;
        case 33:
            mode = 2;
            break;
        case 34:
            mode = 3;
            break;
        default:
            break;
        }
    }
    displayMode = mode;
    rightToLeft = (layout & 0x10) != 0;

    // The pages' sizes and rotations are read from the engine when first used (SizedInfo).
    pageInfos.reset(new (std::nothrow) PageInfo[size_t(pageCount)]);
    // The trailing parentheses zero the array, so each page starts as not yet read.
    sizeRead.reset(new (std::nothrow) bool[size_t(pageCount)]());
    if (!pageInfos || !sizeRead)
        return false;
    // Needs displayMode, pageCount and pageInfos, so it comes after all three are set.
    SetShownRow(startPage);

    textSelection = new TextSelection(engine);
    textSearch = new TextSearch(engine, callback);
    return true;
}

// --- modes ---------------------------------------------------------------------------------------

int DisplayModel::Columns() const
{
    return IsFacing() ? 2 : 1;
}
bool DisplayModel::IsContinuous() const
{
    return displayMode >= 4 && displayMode <= 6;
}
bool DisplayModel::IsFacing() const
{
    return displayMode == 2 || displayMode == 3 || displayMode == 5 || displayMode == 6;
}
bool DisplayModel::ShowsFirstPageAlone() const
{
    return displayMode == 3 || displayMode == 6;
}

PageInfo *DisplayModel::PageInfoOf(int pageNo) const
{
    return (pageInfos && ValidPage(pageNo)) ? &SizedInfo(pageNo) : nullptr;
}

const PageInfo *DisplayModel::PlacedInfoOf(int pageNo) const
{
    return (pageInfos && ValidPage(pageNo)) ? &pageInfos[pageNo - 1] : nullptr;
}

// Const, yet it fills the record: constness of the model does not reach through the unique_ptr.
// Clearing a page's sizeRead flag is enough to have its size and rotation read again here.
PageInfo &DisplayModel::SizedInfo(int pageNo) const
{
    PageInfo &info = pageInfos[pageNo - 1];
    if (!sizeRead[pageNo - 1]) {
        const DRect box = engine->PageMediabox(pageNo);
        info.pageWidth = box.width;
        info.pageHeight = box.height;
        info.pageRotation = engine->PageRotation(pageNo);
        sizeRead[pageNo - 1] = true;
    }
    return info;
}

// Finds the first page of the row holding p. With b = 1 the pages are counted as if an empty slot
// stood before page 1: page 3 gives 3 + 1 - 1 = 3, less b is 2, and page 4 gives 5 - 0, less b is
// 4. The r > 1 test keeps page 1 at 1 instead of 0. In plain facing mode page 4 gives 4 - 1 = 3.
int DisplayModel::RowStart(int p) const
{
    const int c = Columns();
    const int b = (ShowsFirstPageAlone() && c == 2) ? 1 : 0;
    int r = p + b - ((p - 1 + b) % c);
    if (r > 1)
        r -= b;
    return r;
}

void DisplayModel::SetShownRow(int firstPage)
{
    const bool continuous = IsContinuous();
    int s = firstPage;
    // Starting the row at 0 puts the empty slot in the first column, so the test below matches
    // page 1 but not page 2.
    if (firstPage == 1 && Columns() == 2 && ShowsFirstPageAlone())
        s = 0;
    for (int p = 1; p <= pageCount; ++p)
        pageInfos[p - 1].shown = continuous || (p >= s && p < s + Columns());
}

bool DisplayModel::RotatedSideways(int pageNo) const
{
    // The page's own rotation adds to the view's: 90 and 270 make 360, which is upright again. The
    // view rotation is -1 until the first layout and counts as 0 until then.
    const int r = normalisedRotation((rotation < 0 ? 0 : rotation) + SizedInfo(pageNo).pageRotation);
    return r % 180 != 0;
}

const IRect &DisplayModel::ContentBox(int pageNo) const
{
    PageInfo &info = pageInfos[pageNo - 1];
    // A box of zero by zero means "not measured yet", which is also how ApplyCropRect resets it. A
    // page whose measured box is itself zero by zero is asked for again on each call.
    if (info.contentBox.width == 0 && info.contentBox.height == 0)
        info.contentBox = engine->PageContentBox(pageNo, 0);
    return info.contentBox;
}

// The size is in page units, before zoom, with width and height as they appear on screen after
// rotation.
DSize DisplayModel::RotatedSize(int pageNo, bool contentOnly) const
{
    const PageInfo &info = SizedInfo(pageNo);
    DSize size { info.pageWidth, info.pageHeight };
    if (contentOnly) {
        const IRect &box = ContentBox(pageNo);
        size = { double(box.width), double(box.height) };
    }
    if (RotatedSideways(pageNo))
        std::swap(size.width, size.height);
    return size;
}

// The result is in zoomed pixels relative to the page, not to the canvas; ScrollToPage adds
// canvasRect where it needs a canvas position.
DRect DisplayModel::ContentBoxOnCanvas(int pageNo) const
{
    const IRect &box = ContentBox(pageNo);
    const DRect rect { double(box.x), double(box.y), double(box.width), double(box.height) };
    return engine->TransformRect(pageNo, rect, rotation, zoomReal, false);
}

// --- zoom ----------------------------------------------------------------------------------------

float DisplayModel::FitZoomForPage(float v, int p) const
{
    // A percentage needs no page: 150 at a dpiFactor of 1.333 gives 2.0.
    if (!isFitZoom(v))
        return v * 0.01f * dpiFactor;
    if (!ValidPage(p))
        return 0;
    const int columns = Columns();
    double width = 0;
    double height = 0;
    if (IsFacing() && v == -3.0f) {
        // The row of p measured by what its pages draw: the rotated widths, less the blank space
        // left of the first page's content and right of the last page's.
        const int first = RowStart(p);
        // The last page of the row is the first itself for a cover that stands alone, and is
        // capped at pageCount when the final row has only one page.
        const int last = (first == 1 && ShowsFirstPageAlone()) ? 1 : std::min(first + 1, pageCount);
        for (int q = std::max(first, 1); q <= last; ++q) {
            width += RotatedSize(q, false).width;
            height = std::max(height, RotatedSize(q, true).height);
        }
        // On a page turned sideways the horizontal margins come from the page's y axis, so the y
        // values are used there.
        auto blank = [this](int q, bool leftSide) {
            const PageInfo &info = SizedInfo(q);
            const IRect &c = ContentBox(q);
            const DRect m = engine->PageMediabox(q);
            if (!RotatedSideways(q))
                return leftSide ? c.x - m.x : (m.x + info.pageWidth) - (c.x + c.width);
            return leftSide ? c.y - m.y : (m.y + info.pageHeight) - (c.y + c.height);
        };
        // Two pages 600 wide, with 50 blank at the outer left and 40 at the outer right, count as
        // 1200 - 90 = 1110. The blank space between the two contents stays in the width.
        width -= blank(std::max(first, 1), true) + blank(last, false);
    } else {
        const DSize size = RotatedSize(p, v == -3.0f);
        // Takes the other column to be as wide as this page. SetViewZoom and PageZoom make up for
        // unequal neighbours by choosing the smaller zoom.
        width = columns * size.width;
        height = size.height;
    }
    const int availableWidth
        = viewport.width - spacing->left - spacing->right - (columns - 1) * spacing->columnGap;
    const int availableHeight = viewport.height - spacing->top - spacing->bottom;
    // Returning 0 when there is no room, or no page size, also keeps the divisions below from
    // dividing by zero.
    if (availableWidth <= 0 || availableHeight <= 0 || width <= 0 || height <= 0)
        return 0;
    const float zw = float(availableWidth) / float(width);
    const float zh = float(availableHeight) / float(height);
    // With 800 x 600 available and a row of 400 x 600, zw is 2 and zh is 1: fit width gives 2 and
    // the other fits give 1.
    return v == -2.0f ? zw : std::min(zw, zh);
}

void DisplayModel::SetViewZoom(float v)
{
    zoomVirtual = v;
    if (v == -1.0f || v == -2.0f) {
        // One zoom must suit each shown page, so the smallest wins. In the continuous modes all
        // pages are shown, so this loop reads every page's size from the engine.
        float smallest = std::numeric_limits<float>::max();
        for (int p = 1; p <= pageCount; ++p) {
            if (pageInfos[p - 1].shown)
                smallest = std::min(smallest, FitZoomForPage(v, p));
        }
        zoomReal = smallest == std::numeric_limits<float>::max() ? 0 : smallest;
    } else if (v == -3.0f) {
        const int current = CurrentPageNo();
        const float z = std::min(FitZoomForPage(-3.0f, current), 8.0f);
        // Keeps the present zoom if it is at most 5 percent below the new fit and no smaller than
        // fit page, so pages with slightly different content do not make the zoom jump. For a fit
        // of 2.0, a zoom of 1.95 may stay but 1.8 is replaced. The initial kUnset fails the test.
        const bool keep
            = zoomReal <= z && zoomReal >= 0.95f * z && zoomReal >= FitZoomForPage(-1.0f, current);
        if (!keep)
            zoomReal = z;
    } else {
        zoomReal = v * 0.01f * dpiFactor;
    }
}

float DisplayModel::PageZoom(int p) const
{
    if (!ValidPage(p))
        return 0;
    if (IsContinuous())
        return zoomReal;
    int chosen = p;
    // Two facing pages share one zoom, that of the page which fits less well: fits of 1.2 and 0.9
    // give 0.9 for both. A cover or a last page without a partner is measured alone, so first + 1
    // is a valid page in the comparison.
    if (displayMode == 2 || displayMode == 3) {
        const int first = RowStart(p);
        if (first == pageCount || (first == 1 && ShowsFirstPageAlone())) {
            chosen = first;
        } else {
            chosen = FitZoomForPage(zoomVirtual, first) <= FitZoomForPage(zoomVirtual, first + 1) ? first
                                                                                                  : first + 1;
        }
    }
    return FitZoomForPage(zoomVirtual, chosen);
}

// --- layout --------------------------------------------------------------------------------------

void DisplayModel::LayoutPages(float v, int newRotation)
{
    if (!pageInfos)
        return;
    // Defensive: a layout asked for before any zoom or rotation was set uses fit page and 0.
    if (v == kUnset)
        v = -1.0f;
    rotation = normalisedRotation(newRotation);
    // Rotation and viewport must both be set before SetViewZoom, because the fit calculations read
    // them.
    viewport = drawAreaSize;

    const float previous = zoomReal;
    SetViewZoom(v);
    // Keeps the same spot at the left edge when the zoom changes: an offset of 100 becomes 150
    // when the zoom goes from 1.0 to 1.5. scrollY is left alone here; ScrollToPage sets it.
    scrollX = (previous != 0 && previous != kUnset) ? int(scrollX * zoomReal / previous) : 0;

    PageGrid::Options options;
    options.columns = Columns();
    options.firstPageAlone = ShowsFirstPageAlone();
    options.centreFirstPage = displayMode == 3;
    options.rightToLeft = rightToLeft;
    options.spacing = *spacing;
    options.viewport = viewport;
    std::vector<PageGrid::Page> grid(static_cast<size_t>(pageCount));
    for (int p = 1; p <= pageCount; ++p) {
        PageGrid::Page &page = grid[size_t(p - 1)];
        page.shown = pageInfos[p - 1].shown;
        // Skipping a hidden page here also avoids reading its size from the engine.
        if (!page.shown)
            continue;
        const DSize size = RotatedSize(p, false);
        // Adding 0.5 before the cut rounds to the nearest pixel: 595 at zoom 1.5 is 892.5 and
        // becomes 893.
        page.width = int(size.width * zoomReal + 0.5);
        page.height = int(size.height * zoomReal + 0.5);
    }
    const PageGrid::Result placed = PageGrid::Arrange(options, grid);
    for (int p = 1; p <= pageCount; ++p) {
        // Hidden pages keep the rectangle of an earlier layout, so canvasRect has meaning only
        // together with the shown flag.
        if (grid[size_t(p - 1)].shown)
            pageInfos[p - 1].canvasRect = grid[size_t(p - 1)].canvasRect;
    }
    if (placed.centredHorizontally)
        scrollX = 0;
    // Pulls the view back to the right edge of the new layout: with a total width of 1000 and a
    // viewport of 800, an offset of 300 becomes 200.
    if (scrollX + viewport.width > placed.totalWidth)
        scrollX = placed.totalWidth - viewport.width;
    canvasSize = placed.canvasSize;
}

void DisplayModel::UpdateVisibility()
{
    if (!pageInfos)
        return;
    const IRect view { scrollX, scrollY, viewport.width, viewport.height };
    for (int p = 1; p <= pageCount; ++p) {
        PageInfo &info = pageInfos[p - 1];
        const IRect &page = info.canvasRect;
        info.pageOnScreen = { page.x - scrollX, page.y - scrollY, page.width, page.height };
        // A hidden page gets an empty part whatever its old canvasRect says, so its visibleRatio
        // is 0.
        const IRect part = info.shown ? intersect(page, view) : IRect {};
        const double area = double(page.width) * page.height;
        info.visibleRatio
            = (part.width > 0 && area > 0) ? float(double(part.width) * part.height / area) : 0.0f;
        // visiblePart is relative to the page and visibleOnScreen to the viewport. For a page at y
        // = 1000 with scrollY 1200, pageOnScreen.y is -200, visiblePart.y is 200 and
        // visibleOnScreenY is 0. If visibleRatio is 0 these positions come from an empty part and
        // say nothing.
        info.visiblePart = { part.x - page.x, part.y - page.y, part.width, part.height };
        info.visibleOnScreenX = part.x - scrollX;
        info.visibleOnScreenY = part.y - scrollY;
    }
}

int DisplayModel::CurrentPageNo() const
{
    if (!pageInfos)
        return -1;
    if (!IsContinuous())
        return startPage;
    int best = 0;
    float bestRatio = 0;
    for (int p = 1; p <= pageCount; ++p) {
        const float ratio = pageInfos[p - 1].visibleRatio;
        // The strict comparison gives a tie to the lower page number.
        if (ratio > bestRatio) {
            bestRatio = ratio;
            best = p;
        }
    }
    if (best)
        return best;
    // With no page visible, the view counts as past the end if page 1 lies wholly above it, and as
    // at the start otherwise.
    const IRect &first = pageInfos[0].canvasRect;
    return first.y + first.height < scrollY ? pageCount : 1;
}

bool DisplayModel::IsPageNearVisible(int p) const
{
    if (!pageInfos || !ValidPage(p))
        return false;
    const int c = Columns();
    const int r = RowStart(p);
    // Covers the row before, the page's own row and the row after. In facing mode page 6 has r = 5
    // and c = 2, so pages 3 to 8 are looked at.
    for (int q = std::max(1, r - c); q <= std::min(pageCount, r + 2 * c - 1); ++q) {
        if (pageInfos[q - 1].visibleRatio > 0)
            return true;
    }
    return false;
}

// --- scrolling -----------------------------------------------------------------------------------

ScrollState DisplayModel::CurrentScrollState() const
{
    ScrollState state;
    state.page = CurrentPageNo();
    // The first page with a visible part replaces the current page, which in the continuous modes
    // is the one with the largest visible share.
    for (int p = 1; p <= pageCount; ++p) {
        if (pageInfos[p - 1].visibleRatio > 0) {
            state.page = p;
            break;
        }
    }
    const PageInfo *info = PageInfoOf(state.page);
    if (!info)
        return state;
    if (info->visibleOnScreenX < 1 || info->visibleOnScreenY < 1) {
        // The difference equals pageOnScreen.x, so a page that begins left of the viewport gives
        // 0, the viewport's own edge. Only an axis on which the visible part begins at that edge
        // gets a coordinate; the other keeps its default, and SetDrawAreaSize reads a negative
        // value as "none".
        const int sx = std::max(0, info->visibleOnScreenX - info->visiblePart.x);
        const int sy = std::max(0, info->visibleOnScreenY - info->visiblePart.y);
        state.page = PageAtPoint(sx, sy);
        const DPoint pt = CanvasToPage(sx, sy, state.page);
        if (info->visibleOnScreenX < 1)
            state.x = pt.x;
        if (info->visibleOnScreenY < 1)
            state.y = pt.y;
    }
    return state;
}

void DisplayModel::ScrollToPage(int p, int newScrollY, bool addToHistory, int newScrollX)
{
    if (!pageInfos || !ValidPage(p))
        return;
    // Recorded before anything moves, since the state is worked out from the present offsets and
    // visibility.
    if (addToHistory)
        history.Record(CurrentScrollState());
    if (IsFacing())
        p = std::max(1, RowStart(p));

    if (IsContinuous()) {
        // Fit content follows the current page, which CurrentPageNo takes from the ratios. Marking
        // p as the only visible page makes the layout measure p; UpdateVisibility replaces these
        // made-up ratios below.
        if (zoomVirtual == -3.0f) {
            for (int q = 1; q <= pageCount; ++q)
                pageInfos[q - 1].visibleRatio = q == p ? 1.0f : 0.0f;
            LayoutPages(zoomVirtual, rotation);
        }
    } else {
        startPage = p;
        // The shown row must change before the layout, which places shown pages only.
        SetShownRow(p);
        for (int q = 1; q <= pageCount; ++q)
            pageInfos[q - 1].visibleRatio = 0.0f;
        LayoutPages(zoomVirtual, rotation);
    }

    const PageInfo &info = pageInfos[p - 1];
    // An x of -1 means the caller names no horizontal position. At fit content, with y at 0 too,
    // the view goes to the corner of the content instead of the corner of the page.
    if (newScrollX == -1 && newScrollY == 0 && zoomVirtual == -3.0f) {
        const DRect content = ContentBoxOnCanvas(p);
        newScrollX = int(content.x) + info.canvasRect.x - spacing->left;
        newScrollY = int(content.y);
        // The index p is page p + 1, the right-hand neighbour; the higher of the two contents
        // decides, so neither is cut off at the top.
        if (Columns() == 2 && ValidPage(p + 1) && pageInfos[p].shown)
            newScrollY = std::min(newScrollY, int(ContentBoxOnCanvas(p + 1).y));
    } else if (newScrollX == -1) {
        newScrollX = scrollX;
        if (p == 1 && ShowsFirstPageAlone())
            newScrollX = info.canvasRect.x - spacing->left;
    }
    // In the continuous modes the caller's y counts from the page: 100 on a page at canvas y 2010
    // with a top spacing of 10 becomes 2100. In the other modes it is already a canvas offset.
    if (IsContinuous())
        newScrollY += info.canvasRect.y - spacing->top;

    // The max is applied last, so a canvas smaller than the viewport ends at 0: for 600 in 800 the
    // limit is -200, which becomes 0.
    scrollX = std::max(0, std::min(newScrollX, canvasSize.width - viewport.width));
    scrollY = std::max(0, std::min(newScrollY, canvasSize.height - viewport.height));

    // Must come before the queueing, which picks its pages by visibleRatio.
    UpdateVisibility();
    if (!noAutoRender)
        QueueVisibleRenders();
    if (callback) {
        callback->CanvasSizeChanged(canvasSize.width, canvasSize.height);
        callback->PageChanged(p);
        callback->Repaint();
    }
}

void DisplayModel::QueueVisibleRenders()
{
    if (!pageInfos || !callback)
        return;
    int first = 0;
    int last = 0;
    for (int p = 1; p <= pageCount; ++p) {
        if (pageInfos[p - 1].visibleRatio > 0) {
            if (!first)
                first = p;
            last = p;
        }
    }
    // With nothing visible, page 1 is still requested.
    if (!first) {
        callback->RenderPage(1);
        return;
    }
    // The render queue serves the newest request first: the visible pages, then the row the
    // reader reaches next in the direction of travel, then the row behind (usually still cached
    // from the way here), so that turning the page finds its bitmap ready.
    const bool backwards = first < lastFirstVisible;
    lastFirstVisible = first;
    const int c = Columns();
    auto queueRow = [this](int from, int to) {
        for (int p = std::max(from, 1); p <= std::min(to, pageCount); ++p)
            callback->RenderPage(p);
    };
    // With pages 5 and 6 visible in two columns and the reader going forwards, the calls are 3, 4,
    // 7, 8, 5, 6. Going backwards, the first two pairs change places.
    if (backwards) {
        queueRow(last + 1, last + c);
        queueRow(first - c, first - 1);
    } else {
        queueRow(first - c, first - 1);
        queueRow(last + 1, last + c);
    }
    for (int p = first; p <= last; ++p) {
        if (pageInfos[p - 1].visibleRatio > 0)
            callback->RenderPage(p);
    }
}

void DisplayModel::SetDrawAreaSize(int width, int height)
{
    ScrollState saved;
    // There is a position to keep only once a layout has produced a usable zoom. It is read before
    // drawAreaSize and the layout change, as it depends on the old ones.
    const bool haveState = pageInfos && ValidPage(startPage) && zoomReal != 0 && zoomReal != kUnset;
    if (haveState)
        saved = CurrentScrollState();
    drawAreaSize = { width, height };
    LayoutPages(zoomVirtual, rotation < 0 ? 0 : rotation);
    if (haveState) {
        // The first scroll goes to the page itself, so that PageToCanvas below measures against
        // known offsets. Its x is relative to the viewport, hence the added scrollX in the second
        // call.
        ScrollToPage(saved.page, 0, false, -1);
        if (zoomVirtual != -3.0f && !(saved.x < 0 && saved.y < 0)) {
            const IPoint pt = PageToCanvas(saved.page, std::max(0.0, saved.x), std::max(0.0, saved.y));
            ScrollToPage(saved.page, saved.y < 0 ? 0 : pt.y, false, saved.x < 0 ? -1 : pt.x + scrollX);
        }
    } else {
        // Without a saved position ScrollToPage is not called, so its closing steps are done here.
        UpdateVisibility();
        QueueVisibleRenders();
        if (callback)
            callback->CanvasSizeChanged(canvasSize.width, canvasSize.height);
    }
}

// --- coordinates ---------------------------------------------------------------------------------

IPoint DisplayModel::PageToCanvas(int p, double x, double y) const
{
    const PageInfo *info = PageInfoOf(p);
    if (!info)
        return {};
    const DPoint t = engine->TransformPoint(p, x, y, rotation, PageZoom(p), false);
    // The result is relative to the viewport, as the scroll offsets are subtracted. Floor rounds
    // the same way on both sides of zero, whereas a bare int cast would pull points left of or
    // above the viewport towards it. For t.x = 10.2, a page at x = 8 and no scroll, floor(19.2)
    // gives 19.
    return { int(std::floor(t.x + (info->canvasRect.x + 0.5 - scrollX) + 0.5)),
        int(std::floor((info->canvasRect.y + 0.5 - scrollY) + t.y + 0.5)) };
}

IRect DisplayModel::PageRectToCanvas(int p, const DRect &rect) const
{
    if (!PageInfoOf(p))
        return {};
    const IPoint a = PageToCanvas(p, rect.x, rect.y);
    const IPoint b = PageToCanvas(p, rect.x + rect.width, rect.y + rect.height);
    // Rotation can swap which corner ends up left or on top, so the corners are sorted to keep the
    // size from being negative.
    return { std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y) };
}

DPoint DisplayModel::CanvasToPage(int sx, int sy, int p) const
{
    // An invalid page number asks for the page under the point, or the nearest one.
    if (!ValidPage(p))
        p = PageAtPoint(sx, sy);
    const PageInfo *info = PageInfoOf(p);
    if (!info)
        return {};
    const double cx = scrollX + sx - 0.5 - info->canvasRect.x;
    const double cy = scrollY + sy - 0.5 - info->canvasRect.y;
    return engine->TransformPoint(p, cx, cy, rotation, PageZoom(p), true);
}

int DisplayModel::PageAtPoint(int sx, int sy) const
{
    // Before any layout gives a zoom there are no positions to test, so the start page stands in.
    if (zoomReal == 0 || !pageInfos)
        return startPage;
    for (int p = 1; p <= pageCount; ++p) {
        const PageInfo &info = pageInfos[p - 1];
        const IRect &r = info.pageOnScreen;
        // Both edges are inclusive, so a point on an edge shared by two pages belongs to the lower
        // number. The rectangles are those of the last UpdateVisibility.
        if (info.shown && sx >= r.x && sx <= r.x + r.width && sy >= r.y && sy <= r.y + r.height)
            return p;
    }
    // A point in a gap or margin goes to the shown page whose centre is closest.
    int nearest = 0;
    double best = std::numeric_limits<double>::max();
    for (int p = 1; p <= pageCount; ++p) {
        const PageInfo &info = pageInfos[p - 1];
        if (!info.shown)
            continue;
        const IRect &r = info.pageOnScreen;
        const double dx = r.x + r.width / 2.0 - sx;
        const double dy = r.y + r.height / 2.0 - sy;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < best) {
            best = d;
            nearest = p;
        }
    }
    return nearest ? nearest : startPage;
}

// --- crop and elements ---------------------------------------------------------------------------

void DisplayModel::ApplyCropRect(double x, double y, double width, double height)
{
    if (!pdfEngine || !pageInfos)
        return;
    const DRect wanted { x, y, width, height };
    // An unchanged crop returns early and keeps the sizes and content boxes already measured.
    if (pdfEngine->GetCropRect() == wanted)
        return;
    pdfEngine->SetCropRect(x, y, width, height);
    // Sizes and content boxes were measured in the old crop; each is read again on next use.
    for (int p = 1; p <= pageCount; ++p) {
        // Only the measurements are dropped: canvasRect and the zoom stay as they were until the
        // next layout.
        sizeRead[p - 1] = false;
        pageInfos[p - 1].contentBox = {};
    }
}

PageElementList DisplayModel::GetPageElements(int p)
{
    return ValidPage(p) ? engine->GetPageElements(p) : PageElementList {};
}

PageElement *DisplayModel::GetElementAtPos(int p, double x, double y)
{
    return ValidPage(p) ? engine->GetElementAtPos(p, x, y) : nullptr;
}

bool DisplayModel::IsPageLoaded(int p)
{
    return ValidPage(p) && engine->IsPageLoaded(p);
}

void DisplayModel::FreePage(int p)
{
    if (ValidPage(p))
        engine->FreePage(p);
}
