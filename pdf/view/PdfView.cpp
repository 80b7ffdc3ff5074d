/*
 * Turns calls on a view handle into work on the display model and the render context it carries.
 * Most functions first resolve the handle to its model through modelOf and give up when that
 * yields null, so a null handle and a handle whose open failed take the same path. Tile reads also
 * go through one process-wide slot, which PdfViewGetTile fills and PdfViewReleaseTile and
 * PdfViewForgetTileOf empty, each under the slot's mutex. A bitmap from PdfViewGetTile is
 * therefore held for the caller only until the slot is next emptied.
 */
#include "pdf/view/PdfView.h"

#include "pdf/BaseEngine.h"
#include "pdf/PdfEngine.h"
#include "pdf/view/DisplayModel.h"
#include "pdf/view/PdfModel.h"
#include "pdf/view/PdfRenderContext.h"

#include <mutex>

namespace {

// The one entry PdfViewGetTile remembers for all handles. Guarded by its mutex because a handle's
// last release (and with it PdfViewForgetTileOf) may come from a worker thread.
struct TileSlot
{
    // Not recursive, and held while an entry is released, so code that runs during such a release
    // must not call back into the tile functions.
    std::mutex mutex;
    CachedBitmap *entry = nullptr;
    // The context that handed out the entry. It is kept because the next call may come with
    // another handle, while the release must go to the context of the lookup.
    PdfRenderContext *context = nullptr;
};

TileSlot &tileSlot()
{
    // A function-local static is built on the first call, and C++ makes that construction
    // thread-safe.
    static TileSlot slot;
    return slot;
}

// The caller must hold the slot's mutex. Clearing both pointers makes a second call do nothing, so
// one lookup's use count is given back once.
void releaseSlotLocked(TileSlot &slot)
{
    if (slot.entry && slot.context)
        slot.context->ReleaseEntry(slot.entry);
    slot.entry = nullptr;
    slot.context = nullptr;
}

DisplayModel *modelOf(PdfModel *handle)
{
    return handle ? handle->displayModel : nullptr;
}

PdfModel *openHandle(PdfRenderContext *context, const PdfViewCallbacks *callbacks)
{
    // Null callbacks become a default PdfViewCallbacks, whose entries are all null.
    return new PdfModel(context, callbacks ? *callbacks : PdfViewCallbacks {});
}

} // namespace

PdfRenderContext *PdfRenderContextCreate()
{
    return new PdfRenderContext(PdfRenderContext::Mode::Threaded);
}

PdfModel *PdfViewOpen(PdfRenderContext *context, const char16_t *path, const PdfViewCallbacks *callbacks,
    int displayMode, int startPage, int width, int height)
{
    PdfModel *handle = openHandle(context, callbacks);
    // The handle has to exist first because the model is created with it. When no model results,
    // the handle is still returned with a null displayModel, and the caller must release it as
    // usual.
    handle->displayModel
        = DisplayModel::Create(handle, handle, path, displayMode, startPage, { width, height });
    return handle;
}

PdfModel *PdfViewOpenWithEngine(PdfRenderContext *context, BaseEngine *engine,
    const PdfViewCallbacks *callbacks, int displayMode, int startPage, int width, int height)
{
    PdfModel *handle = openHandle(context, callbacks);
    handle->displayModel
        = DisplayModel::CreateWithEngine(engine, handle, handle, displayMode, startPage, { width, height });
    return handle;
}

bool PdfViewIsOpen(PdfModel *handle)
{
    return modelOf(handle) != nullptr;
}

void PdfViewClose(PdfModel *handle)
{
    // Gives up one use count only, so other holders keep the handle.
    if (handle)
        handle->Release();
}

void PdfViewRetain(PdfModel *handle)
{
    if (handle)
        handle->Retain();
}

void PdfViewRelease(PdfModel *handle)
{
    PdfViewClose(handle);
}

int PdfViewSetZoom(PdfModel *handle, int rotation, float zoom)
{
    DisplayModel *dm = modelOf(handle);
    if (!dm)
        return -1;
    // LayoutPages takes the zoom first, the reverse of this function's parameter order.
    dm->LayoutPages(zoom, rotation);
    return 0;
}

int PdfViewGoToPage(PdfModel *handle, int page)
{
    DisplayModel *dm = modelOf(handle);
    if (!dm)
        return -1;
    dm->ScrollToPage(page, 0, false, -1);
    return 0;
}

int PdfViewResize(PdfModel *handle, int width, int height)
{
    DisplayModel *dm = modelOf(handle);
    if (!dm)
        return -1;
    dm->SetDrawAreaSize(width, height);
    return 0;
}

int PdfViewSetCropRect(PdfModel *handle, double x, double y, double width, double height)
{
    if (DisplayModel *dm = modelOf(handle))
        dm->ApplyCropRect(x, y, width, height);
    return 0;
}

int PdfViewGetPageCount(PdfModel *handle, int *count)
{
    // The count is written even without a document, while the other getters then leave their
    // outputs untouched.
    DisplayModel *dm = modelOf(handle);
    *count = dm ? dm->PageCount() : 0;
    return dm ? 0 : -1;
}

int PdfViewGetPageZoom(PdfModel *handle, int page, float *zoom)
{
    DisplayModel *dm = modelOf(handle);
    if (!dm)
        return -1;
    *zoom = dm->PageZoom(page);
    return 0;
}

int PdfViewGetPageRotation(PdfModel *handle, int page)
{
    DisplayModel *dm = modelOf(handle);
    // The engine is asked directly here, so the page range has to be checked first.
    if (!dm || !dm->ValidPage(page))
        return 0;
    const int rotation = dm->engine->PageRotation(page);
    return rotation == 360 ? 0 : rotation;
}

int PdfViewGetPageMediabox(PdfModel *handle, int page, double *x, double *y, double *width, double *height)
{
    DisplayModel *dm = modelOf(handle);
    if (!dm)
        return -1;
    // A page out of range still answers 0, with the outputs taken from a default DRect.
    const DRect box = dm->ValidPage(page) ? dm->engine->PageMediabox(page) : DRect {};
    *x = box.x;
    *y = box.y;
    *width = box.width;
    *height = box.height;
    return 0;
}

int PdfViewGetPageMediabox2(PdfModel *handle, int page, double *x, double *y, double *width, double *height)
{
    return PdfViewGetPageMediabox(handle, page, x, y, width, height);
}

int PdfViewPageToScreen(PdfModel *handle, int page, double x, double y, int *screenX, int *screenY)
{
    DisplayModel *dm = modelOf(handle);
    if (!dm)
        return -1;
    const IPoint pt = dm->PageToCanvas(page, x, y);
    *screenX = pt.x;
    *screenY = pt.y;
    return 0;
}

int PdfViewRequestRender(PdfModel *handle, int page, int rotation, int tileLevel, int tileColumn, int tileRow,
    int smooth, float zoom)
{
    DisplayModel *dm = modelOf(handle);
    if (!dm)
        return -1;
    // The signs are tested before the narrowing to uint16_t, where -1 would turn into 65535 and
    // name a real tile. A rejected request still answers 0.
    if (handle->renderContext && dm->ValidPage(page) && tileLevel >= 0 && tileColumn >= 0 && tileRow >= 0)
        handle->renderContext->Enqueue(dm, page, rotation,
            TileId { uint16_t(tileLevel), uint16_t(tileColumn), uint16_t(tileRow) }, smooth, zoom);
    return 0;
}

int PdfViewGetTile(PdfModel *handle, int page, int rotation, int tileLevel, int tileColumn, int tileRow,
    float zoom, void **bitmap, float *renderedZoom, int *outLevel, int *outColumn, int *outRow, int *smooth)
{
    DisplayModel *dm = modelOf(handle);
    if (!dm)
        return -1;
    TileSlot &slot = tileSlot();
    std::lock_guard<std::mutex> guard(slot.mutex);
    // Emptied before the lookup, so the earlier bitmap is given up even when the new tile is
    // rejected or not found.
    releaseSlotLocked(slot);
    if (handle->renderContext && tileLevel >= 0 && tileColumn >= 0 && tileRow >= 0) {
        slot.entry = handle->renderContext->LookupTile(dm, page, rotation,
            TileId { uint16_t(tileLevel), uint16_t(tileColumn), uint16_t(tileRow) }, zoom);
        slot.context = slot.entry ? handle->renderContext : nullptr;
    }
    // An entry without a bitmap still reports its smooth value, but the zoom and tile outputs then
    // keep what the caller had in them.
    CachedBitmap *entry = slot.entry;
    *bitmap = (entry && entry->bitmap) ? entry->bitmap->handle : nullptr;
    *smooth = entry ? entry->smooth : 0;
    if (*bitmap) {
        *renderedZoom = entry->zoom;
        *outLevel = entry->tile.level;
        *outColumn = entry->tile.column;
        *outRow = entry->tile.row;
    }
    return 0;
}

int PdfViewReleaseTile(PdfModel *handle)
{
    // The handle only decides whether the call goes ahead; what is released is whatever the slot
    // holds, also an entry looked up through another handle.
    if (!modelOf(handle))
        return -1;
    TileSlot &slot = tileSlot();
    std::lock_guard<std::mutex> guard(slot.mutex);
    releaseSlotLocked(slot);
    return 0;
}

void PdfViewForgetTileOf(DisplayModel *model)
{
    TileSlot &slot = tileSlot();
    std::lock_guard<std::mutex> guard(slot.mutex);
    // An entry of another document stays in the slot.
    if (slot.entry && slot.entry->displayModel == model)
        releaseSlotLocked(slot);
}

int PdfViewSetPriorityPage(PdfModel *handle, int page)
{
    // Needs only the handle and its context, not a loaded document.
    if (handle && handle->renderContext)
        handle->renderContext->SetPriorityPage(page);
    return 0;
}

void PdfViewDropCache(PdfModel *handle)
{
    if (DisplayModel *dm = modelOf(handle))
        handle->CleanUp(dm);
}

int PdfViewSetNoAutoRender(PdfModel *handle, int flag)
{
    DisplayModel *dm = modelOf(handle);
    if (!dm)
        return -1;
    dm->noAutoRender = flag != 0;
    return 0;
}

int PdfViewFreePage(PdfModel *handle, int page)
{
    DisplayModel *dm = modelOf(handle);
    if (!dm)
        return -1;
    dm->FreePage(page);
    return 0;
}

DisplayModel *PdfViewGetDisplayModel(PdfModel *handle)
{
    return modelOf(handle);
}
