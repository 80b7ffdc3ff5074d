#pragma once
// The view-handle functions: how everything outside the PDF engine reaches an open PDF.
// Conventions: the handle comes first; pages are numbered from 1; 0 means success and -1 that the
// handle holds no document (a failed open) — then nothing is done. A page outside 1..count is
// ignored (nothing queued, empty outputs). Outputs go through pointers, which may not be null.
// Every holder of a handle beyond one call holds a use count (PdfViewRetain / PdfViewRelease).
// Thread contract: the reader's main thread opens, drives and closes handles; retain and release
// from any thread. PdfViewGetTile / PdfViewReleaseTile share one process-wide slot and belong to
// the main thread.

#include "pdf/view/PdfViewCallbacks.h"

class BaseEngine;
class DisplayModel;
class PdfModel;
class PdfRenderContext;

// The process's render context; made once by the reader and never destroyed.
PdfRenderContext *PdfRenderContextCreate();

// A new handle with use count 1, also when loading failed (PdfViewIsOpen then answers false).
PdfModel *PdfViewOpen(PdfRenderContext *context, const char16_t *path, const PdfViewCallbacks *callbacks,
    int displayMode, int startPage, int width, int height);
// The same over an engine the caller made (takes ownership of it, also on failure).
PdfModel *PdfViewOpenWithEngine(PdfRenderContext *context, BaseEngine *engine,
    const PdfViewCallbacks *callbacks, int displayMode, int startPage, int width, int height);
bool PdfViewIsOpen(PdfModel *handle);
void PdfViewClose(PdfModel *handle);
void PdfViewRetain(PdfModel *handle);
void PdfViewRelease(PdfModel *handle);

// zoom: percent, or -1 fit page, -2 fit width, -3 fit content.
int PdfViewSetZoom(PdfModel *handle, int rotation, float zoom);
int PdfViewGoToPage(PdfModel *handle, int page);
int PdfViewResize(PdfModel *handle, int width, int height);
// Fractions of the page box from its lower-left corner; always 0. The caller lays out again.
int PdfViewSetCropRect(PdfModel *handle, double x, double y, double width, double height);
int PdfViewGetPageCount(PdfModel *handle, int *count);
int PdfViewGetPageZoom(PdfModel *handle, int page, float *zoom);
// The page's own rotation in degrees, 360 given as 0; 0 without document.
int PdfViewGetPageRotation(PdfModel *handle, int page);
// The page box in points after the crop rectangle.
int PdfViewGetPageMediabox(PdfModel *handle, int page, double *x, double *y, double *width, double *height);
int PdfViewGetPageMediabox2(PdfModel *handle, int page, double *x, double *y, double *width, double *height);
int PdfViewPageToScreen(PdfModel *handle, int page, double x, double y, int *screenX, int *screenY);

int PdfViewRequestRender(PdfModel *handle, int page, int rotation, int tileLevel, int tileColumn, int tileRow,
    int smooth, float zoom);
// Releases the entry the last call remembered, looks the tile up and remembers the result. With an
// entry: *bitmap = its handle (null when its render failed), *smooth = its smooth value, and when
// there is a bitmap also *renderedZoom and the tile it shows. Without: *bitmap null, *smooth 0.
int PdfViewGetTile(PdfModel *handle, int page, int rotation, int tileLevel, int tileColumn, int tileRow,
    float zoom, void **bitmap, float *renderedZoom, int *outLevel, int *outColumn, int *outRow, int *smooth);
int PdfViewReleaseTile(PdfModel *handle);
int PdfViewSetPriorityPage(PdfModel *handle, int page);
// Drops the handle's waiting renders and cached bitmaps (e.g. after a theme change).
void PdfViewDropCache(PdfModel *handle);
int PdfViewSetNoAutoRender(PdfModel *handle, int flag);
int PdfViewFreePage(PdfModel *handle, int page);
DisplayModel *PdfViewGetDisplayModel(PdfModel *handle);

// Releases the tile slot's entry when it belongs to `model` (called while a model is dropped, so
// that no bitmap outlives the handle that owns its pixels).
void PdfViewForgetTileOf(DisplayModel *model);
