/*
 * Keeps rendered tiles as use-counted entries in one vector, with new ones added at the end.
 * Lookup raises an entry's count for its caller; Release and removal from the vector both go
 * through Unref, which frees the entry and its bitmap once the count is used up. Removing a tile
 * therefore does not take the pixels from a caller still holding it. The public operations share
 * one lock, which also guards the counts.
 */
#include "pdf/view/RenderCache.h"

#include "pdf/PdfEngine.h"
#include "pdf/RenderImageCallback.h"
#include "pdf/view/DisplayModel.h"

namespace {

bool sameTile(const CachedBitmap &e, DisplayModel *model, int page, const TileId &tile)
{
    return e.displayModel == model && e.page == page && e.tile == tile;
}

} // namespace

RenderCache::~RenderCache()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    while (!m_entries.empty())
        RemoveAt(m_entries.size() - 1);
}

void RenderCache::Unref(CachedBitmap *entry)
{
    if (--entry->useCount > 0)
        return;
    // A failed render leaves a null bitmap here, which delete accepts.
    delete entry->bitmap; // gives the handle back to its owner
    delete entry;
}

void RenderCache::RemoveAt(size_t index)
{
    // The pointer is saved before the erase because the slot in the vector is gone afterwards, and
    // Unref may free the entry.
    CachedBitmap *entry = m_entries[index];
    m_entries.erase(m_entries.begin() + long(index));
    Unref(entry);
}

CachedBitmap *RenderCache::Lookup(DisplayModel *model, int page, int rotation, const TileId &tile, float zoom)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CachedBitmap *found = nullptr;
    for (CachedBitmap *e : m_entries) {
        if (sameTile(*e, model, page, tile) && e->rotation == rotation && e->zoom == zoom) {
            found = e;
            break;
        }
    }
    // The second pass runs only without an exact match. If zoom 150 is asked for and the tile is
    // cached at 100 in the model's current rotation, the 100 entry is returned, and its own zoom
    // field tells the caller so.
    if (!found && model) {
        for (CachedBitmap *e : m_entries) {
            if (sameTile(*e, model, page, tile) && e->rotation == model->rotation) {
                found = e;
                break;
            }
        }
    }
    // Raised while the lock is still held, so that no removal on another thread can free the entry
    // first.
    if (found)
        ++found->useCount;
    return found;
}

bool RenderCache::HasExact(
    DisplayModel *model, int page, int rotation, const TileId &tile, float zoom, int smooth)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (CachedBitmap *e : m_entries) {
        // The first match settles the answer, since Add keeps at most one entry for a model, page
        // and tile.
        if (sameTile(*e, model, page, tile) && e->rotation == rotation && e->zoom == zoom)
            return e->smooth >= smooth;
    }
    return false;
}

void RenderCache::Release(CachedBitmap *entry)
{
    if (!entry)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    Unref(entry);
}

void RenderCache::Add(const PageRenderRequest &r, RenderedBitmap *bitmap)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Runs from the back so that an erase does not shift the indexes still to be visited. It comes
    // before the capacity test, so replacing a cached tile in a full cache evicts nothing else.
    for (size_t i = m_entries.size(); i-- > 0;) {
        if (sameTile(*m_entries[i], r.displayModel, r.page, r.tile))
            RemoveAt(i);
    }
    if (m_entries.size() >= size_t(kCapacity)) {
        // Index 0, the oldest entry of any document, is the fallback when this document has no
        // off-screen page cached.
        size_t victim = 0;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const CachedBitmap &e = *m_entries[i];
            if (e.displayModel == r.displayModel && !r.displayModel->IsPageNearVisible(e.page)) {
                victim = i;
                break;
            }
        }
        RemoveAt(victim);
    }
    auto *entry = new CachedBitmap;
    entry->displayModel = r.displayModel;
    entry->page = r.page;
    entry->rotation = r.rotation;
    entry->zoom = r.zoom;
    entry->tile = r.tile;
    // A null bitmap is stored as well, so HasExact also answers for a render that failed.
    entry->bitmap = bitmap;
    entry->smooth = r.smooth;
    m_entries.push_back(entry);
    if (r.displayModel && r.displayModel->pdfEngine)
        r.displayModel->pdfEngine->RunGC();
}

void RenderCache::DropNotNearVisible()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (size_t i = m_entries.size(); i-- > 0;) {
        const CachedBitmap &e = *m_entries[i];
        if (!e.displayModel->IsPageNearVisible(e.page))
            RemoveAt(i);
    }
}

void RenderCache::RemoveDocument(DisplayModel *model)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (size_t i = m_entries.size(); i-- > 0;) {
        // The model is only compared by address here, not read.
        if (m_entries[i]->displayModel == model)
            RemoveAt(i);
    }
}

int RenderCache::Count() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return int(m_entries.size());
}

std::vector<CachedBitmap> RenderCache::Snapshot() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<CachedBitmap> copy;
    for (const CachedBitmap *e : m_entries) {
        copy.push_back(*e);
        copy.back().bitmap = nullptr; // the copy owns nothing
    }
    return copy;
}
