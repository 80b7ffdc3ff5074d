#pragma once
// DisplayModel: the layout of one open PDF document for one reader. It owns the document engine,
// knows every page's size, arranges the shown pages on a canvas by display mode, zoom and rotation,
// keeps the viewport and scroll offsets, converts between page and screen coordinates, and keeps a
// history of 50 scroll positions. Every change is reported through DisplayModelCallback.
//
// Display modes: 0 automatic (replaced at load), 1 single page, 2 facing, 3 book view, 4 continuous,
// 5 continuous facing, 6 continuous book view. Book view puts page 1 alone in the right column.
// Zoom: a percentage (100 = actual size), or -1 fit page, -2 fit width, -3 fit content.
//
// Thread contract: every operation runs on the thread that owns the model (the reader's main thread,
// or a worker holding a use count of the view handle). The render thread reads `closing`, `engine`,
// `renderCallback`, `displayMode` and the pages' visibleRatio without a lock; those are either
// fixed after Create or atomic, and layout changes take effect for the next render.
// Invariant: pages are numbered 1..pageCount; every per-page operation ignores other numbers.

#include "pdf/PageElement.h"
#include "pdf/PdfGeometry.h"
#include "pdf/view/PageInfo.h"
#include "pdf/view/PageSpacing.h"
#include "pdf/view/ScrollHistory.h"
#include "pdf/view/ScrollState.h"

#include <atomic>
#include <memory>

class BaseEngine;
class PdfEngine;
class PageElement;
class RenderImageCallback;
class TextSearch;
class TextSelection;
class DisplayModelCallback;

class DisplayModel
{
public:
    static constexpr float kUnset = -99.0f;

    // Opens the file through the engine factory and loads the model; null when the engine cannot
    // be made (missing file, wrong password) or the document has no pages. No layout yet.
    static DisplayModel *Create(DisplayModelCallback *callback, RenderImageCallback *renderCallback,
        const char16_t *path, int displayMode, int startPage, ISize drawAreaSize);
    // The same over an engine the caller made; takes ownership of `engine` even on failure.
    static DisplayModel *CreateWithEngine(BaseEngine *engine, DisplayModelCallback *callback,
        RenderImageCallback *renderCallback, int displayMode, int startPage, ISize drawAreaSize);
    // Sets `closing`, lets the callback drop this model's renders and bitmaps, then frees the
    // page infos, the search and selection, and the engine.
    ~DisplayModel();
    DisplayModel(const DisplayModel &) = delete;
    DisplayModel &operator=(const DisplayModel &) = delete;

    int PageCount() const { return pageCount; }
    bool ValidPage(int pageNo) const { return pageNo >= 1 && pageNo <= pageCount; }
    // The page's info, its size and rotation read from the engine on first use (a document of
    // many pages opens without reading them all); null for a page outside 1..count. Not for the
    // render thread, which reads the placed fields through PlacedInfoOf.
    PageInfo *PageInfoOf(int pageNo) const;
    // (rt) The page's info as the last layout left it, without reading its size.
    const PageInfo *PlacedInfoOf(int pageNo) const;

    void LayoutPages(float zoomVirtual, int rotation);
    void SetDrawAreaSize(int width, int height);
    void ScrollToPage(int pageNo, int scrollY, bool addToHistory, int scrollX);
    void SetViewZoom(float zoomVirtual);
    float PageZoom(int pageNo) const;
    float FitZoomForPage(float zoomVirtual, int pageNo) const;
    int CurrentPageNo() const;
    bool IsPageNearVisible(int pageNo) const;
    void UpdateVisibility();
    void QueueVisibleRenders();
    ScrollState CurrentScrollState() const;

    // Screen coordinates are relative to the viewport.
    IPoint PageToCanvas(int pageNo, double x, double y) const;
    IRect PageRectToCanvas(int pageNo, const DRect &rect) const;
    DPoint CanvasToPage(int screenX, int screenY, int pageNo) const;
    int PageAtPoint(int screenX, int screenY) const;

    void ApplyCropRect(double x, double y, double width, double height);

    // Forwarded to the engine; nothing for a page outside 1..count.
    PageElementList GetPageElements(int pageNo);
    PageElement *GetElementAtPos(int pageNo, double x, double y);
    bool IsPageLoaded(int pageNo);
    void FreePage(int pageNo);

    int Columns() const;
    bool IsContinuous() const;
    bool IsFacing() const;
    bool ShowsFirstPageAlone() const;

    // Fields. The render thread may read those marked (rt) at any time.
    BaseEngine *const engine; // (rt) owned
    PdfEngine *const pdfEngine; // the same engine seen as a PDF engine, or null
    TextSelection *textSelection = nullptr; // owned
    TextSearch *textSearch = nullptr; // owned
    int scrollX = 0;
    int scrollY = 0;
    RenderImageCallback *const renderCallback; // (rt) not owned
    ISize drawAreaSize;
    ISize viewport;
    int displayMode = 0; // (rt) fixed after load
    int startPage = -1;
    DisplayModelCallback *const callback; // not owned
    ISize canvasSize;
    const PageSpacing *spacing = &PageSpacing::standard();
    float zoomReal = kUnset;
    float zoomVirtual = kUnset;
    int rotation = -1;
    float dpiFactor = 96.0f / 72.0f;
    bool rightToLeft = false;
    ScrollHistory history;
    std::atomic<bool> closing { false }; // (rt)
    bool noAutoRender = false;

private:
    DisplayModel(BaseEngine *engine, DisplayModelCallback *callback, RenderImageCallback *renderCallback);
    bool Load(int displayMode, int startPage, ISize drawAreaSize);
    // The page's info with its size and rotation read; pageNo is valid.
    PageInfo &SizedInfo(int pageNo) const;
    void SetShownRow(int firstPage);
    int RowStart(int pageNo) const;
    DSize RotatedSize(int pageNo, bool contentOnly) const;
    const IRect &ContentBox(int pageNo) const;
    DRect ContentBoxOnCanvas(int pageNo) const;
    bool RotatedSideways(int pageNo) const;

    int pageCount = 0;
    int lastFirstVisible = 0; // the first visible page when renders were last queued
    std::unique_ptr<PageInfo[]> pageInfos; // (rt: visibleRatio only)
    std::unique_ptr<bool[]> sizeRead; // per page: pageWidth, pageHeight and pageRotation are read
};
