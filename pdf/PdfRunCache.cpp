/*
 * Keeps pages as recorded display lists shared by reference count. Get answers a cached run or
 * plays the page once into a new list, first pushing out the least recently used entry when the
 * slots are full. Whoever got a run gives it back through Release, and the list is freed when the
 * last reference goes, be it the cache's or a user's.
 */
#include "pdf/PdfRunCache.h"

#include "pdf/CPdfEngine.h"
#include "pdf/MuCalls.h"
#include "pdf/MuContext.h"

PdfRunCache::~PdfRunCache()
{
    Clear();
}

void PdfRunCache::removeFromSlots(PageRun *run)
{
    for (int i = 0; i < kSlots; ++i) {
        if (m_slots[i] != run)
            continue;
        for (int j = i; j + 1 < kSlots; ++j)
            m_slots[j] = m_slots[j + 1];
        m_slots[kSlots - 1] = nullptr;
        return;
    }
}

PdfRunCache::PageRun *PdfRunCache::Get(int pageNo, fz_page *page, bool build)
{
    fz_context *ctx = MuContext::Get();
    if (!ctx || !page)
        return nullptr;
    ScopedRecursiveLock pageGuard(m_engine->m_pageLock);
    int filled = 0;
    while (filled < kSlots && m_slots[filled])
        ++filled;
    // A hit moves to the last filled slot: with pages 4, 7 and 9 cached, asking for 4 leaves 7, 9,
    // 4, so 7 is evicted next.
    for (int i = 0; i < filled; ++i) {
        PageRun *run = m_slots[i];
        if (run->pageNo != pageNo)
            continue;
        for (int j = i; j + 1 < filled; ++j)
            m_slots[j] = m_slots[j + 1];
        m_slots[filled - 1] = run;
        ++run->refs;
        return run;
    }
    if (!build)
        return nullptr;
    if (filled == kSlots) {
        // Closes the gap too, so the last slot is free even while a user still holds the evicted
        // run.
        Release(m_slots[0], true);
        filled = kSlots - 1;
    }

    fz_display_list *list = nullptr;
    {
        ScopedRecursiveLock docGuard(m_engine->m_docLock);
        list = mu::newDisplayList(ctx);
        fz_device *dev = list ? mu::newListDevice(ctx, list) : nullptr;
        if (!dev || mu::runPage(ctx, page, dev, fz_identity, "View") != 0) {
            fz_drop_display_list(ctx, list);
            return nullptr;
        }
    }
    auto *run = new PageRun { pageNo, page, list, 2 }; // the cache's reference and the caller's
    m_slots[filled] = run;
    return run;
}

void PdfRunCache::Release(PageRun *run, bool evict)
{
    if (!run)
        return;
    ScopedRecursiveLock pageGuard(m_engine->m_pageLock);
    const int before = run->refs--;
    if (before == 1 || evict)
        removeFromSlots(run);
    // Clear on a run with one user takes its count from 2 to 1; that user's Release then reaches
    // 0.
    if (run->refs == 0) {
        fz_context *ctx = MuContext::Get();
        ScopedRecursiveLock docGuard(m_engine->m_docLock);
        if (ctx)
            fz_drop_display_list(ctx, run->list);
        delete run;
    }
}

void PdfRunCache::Clear()
{
    ScopedRecursiveLock pageGuard(m_engine->m_pageLock);
    // Release shifts the rest forward, so slot 0 is null only once the cache is empty.
    while (m_slots[0])
        Release(m_slots[0], true);
}

std::vector<int> PdfRunCache::Pages()
{
    ScopedRecursiveLock pageGuard(m_engine->m_pageLock);
    std::vector<int> pages;
    for (PageRun *run : m_slots)
        if (run)
            pages.push_back(run->pageNo);
    return pages;
}
