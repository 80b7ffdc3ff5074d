// BaseEngine: the document engine as the display model, the render context and the view handle
// hold it. Page numbers are 1-based everywhere; a page outside 1..PageCount() answers the empty
// value (0, null, false, an empty rectangle or list). Failures are answered as values, never as
// exceptions. What an operation answers "new" belongs to the caller: UTF-16 strings and byte
// buffers are allocated with malloc (free with MemFree/free), objects with new.
// Thread contract: every operation may be called from any thread at the same time (the engine
// serialises calls into the PDF library with its own locks).
#pragma once

#include "pdf/PageElement.h"
#include "pdf/PdfGeometry.h"

#include <cstddef>

class RenderImageCallback;
struct RenderedBitmap;

class BaseEngine
{
public:
    virtual ~BaseEngine() = default;

    // A second engine on the same file; null on failure.
    virtual BaseEngine *Clone() = 0;
    // The engine's own path (not a copy); null before a load.
    virtual const char16_t *FileName() const = 0;
    virtual int PageCount() const = 0;

    // --- page geometry -------------------------------------------------------------------
    // The page dictionary's "Rotate" as stored (not reduced modulo 360).
    virtual int PageRotation(int pageNo) = 0;
    // The page box after the engine's crop rectangle; 0,0,0,0 when it cannot be determined.
    virtual DRect PageMediabox(int pageNo) = 0;
    // The part of the cropped page box the page draws on. target: 0 View, 1 Print, 2 Export.
    virtual IRect PageContentBox(int pageNo, int target = 0) = 0;

    // --- rendering ------------------------------------------------------------------------
    // pageRect: page coordinates, or null for the whole page. Answers a new bitmap or null.
    virtual RenderedBitmap *RenderBitmap(RenderImageCallback *callback, int pageNo, int rotation, int smooth,
        void *userData, float zoom, const DRect *pageRect, int target = 0)
        = 0;

    // Page to canvas coordinates, or canvas to page with inverse set.
    virtual DPoint TransformPoint(int pageNo, double x, double y, int rotation, float zoom, bool inverse) = 0;
    virtual DRect TransformRect(int pageNo, const DRect &rect, int rotation, float zoom, bool inverse) = 0;

    // A new copy of every byte of the file; *length is set only when the copy was made.
    virtual unsigned char *GetFileData(size_t *length) = 0;

    // --- text -----------------------------------------------------------------------------
    // One UTF-16 unit per character, lineSep after each line; *boxes (when boxes is not null)
    // receives a new array with one page-coordinate box per unit (zero boxes for separators).
    virtual char16_t *ExtractPageText(int pageNo, const char16_t *lineSep, IRect **boxes, int target = 0) = 0;
    // A page that is one scanned picture.
    virtual bool IsImagePage(int pageNo) = 0;

    // --- document -------------------------------------------------------------------------
    // 2: "PageLayout" ends with "Right"; 1: begins with "Two"; 0 otherwise; +0x10 for R2L.
    virtual int PreferredLayout() = 0;
    // "PdfVersion" or an Info key; new UTF-16 text or null.
    virtual char16_t *GetProperty(const char *name) = 0;
    virtual bool AllowsPrinting() = 0;
    virtual bool AllowsCopying() = 0;
    virtual float FileDPI() const { return 72.0f; }
    virtual const char16_t *DefaultExt() const { return u".pdf"; }

    // --- pages ----------------------------------------------------------------------------
    // Engines may hold only a bounded number of pages loaded (least recently used ones unload
    // and load again on demand), so a loaded page can be unloaded by later use of others.
    virtual bool LoadPage(int pageNo) = 0;
    virtual bool IsPageLoaded(int pageNo) = 0;
    // Ages the library's object store; the page stays loaded.
    virtual void FreePage(int pageNo) = 0;

    // --- links and comments ---------------------------------------------------------------
    // Links (last link annotation first, then web addresses found in the text), then "Text"
    // annotations with contents.
    virtual PageElementList GetPageElements(int pageNo) = 0;
    // The first element whose rectangle holds the point (half-open), or null; new.
    virtual PageElement *GetElementAtPos(int pageNo, double x, double y) = 0;
};
