// Heap blocks over the C heap, with a per-thread failure injector so tests can reach every
// out-of-memory branch of the layer deterministically.
#include "base/portability/Memory.h"

#include <cstdlib>
#include <cstring>

namespace {
// -1: injection off. Otherwise the number of allocations that still succeed on this thread.
thread_local int32_t t_allocsBeforeFailure = -1;

bool injectedFailure()
{
    if (t_allocsBeforeFailure < 0)
        return false;
    if (t_allocsBeforeFailure == 0)
        return true;
    --t_allocsBeforeFailure;
    return false;
}
} // namespace

extern "C" {

void *MemAlloc(int32_t size)
{
    if (size < 0 || injectedFailure())
        return nullptr;
    // A zero-byte request still gets a distinct block so null keeps meaning "out of memory".
    return std::malloc(size > 0 ? size_t(size) : 1);
}

void *MemRealloc(void *block, int32_t size)
{
    if (size < 0 || injectedFailure())
        return nullptr;
    // realloc(p, 0) may free p; keep one byte so the block stays owned by the caller.
    return std::realloc(block, size > 0 ? size_t(size) : 1);
}

void MemFree(void *block)
{
    std::free(block);
}

void *MemCopy(void *dst, const void *src, int32_t count)
{
    if (count > 0)
        std::memcpy(dst, src, size_t(count));
    return dst;
}

void *MemMove(void *dst, const void *src, int32_t count)
{
    if (count > 0)
        std::memmove(dst, src, size_t(count));
    return dst;
}

void *MemSet(void *block, int value, int32_t count)
{
    if (count > 0)
        std::memset(block, value, size_t(count));
    return block;
}

int MemCompare(const void *a, const void *b, int32_t count)
{
    return count > 0 ? std::memcmp(a, b, size_t(count)) : 0;
}

void MemInjectFailure(int32_t succeeding)
{
    t_allocsBeforeFailure = succeeding < 0 ? -1 : succeeding;
}

} // extern "C"
