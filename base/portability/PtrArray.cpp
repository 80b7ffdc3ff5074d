/*
 * Keeps a growable pointer buffer, doubling it as items are appended. PtrArrayAppend asks grow for
 * a free slot, while PtrArraySetCount goes straight to reallocate for the exact size. Both change
 * count only after the buffer is large enough, so a failed allocation leaves the array usable as
 * it was.
 */
#include "base/portability/PtrArray.h"

#include "base/portability/Memory.h"

namespace {
constexpr int32_t kPointerSize = 8;
static_assert(sizeof(void *) == kPointerSize, "the layer assumes 64-bit pointers");

// Moves the items into a new buffer of newCapacity elements; false (array untouched) on failure.
bool reallocate(PtrArray *a, int32_t newCapacity)
{
    // MemAlloc takes a 32-bit size, so the product is tested in 64 bits first; with 8-byte
    // elements the limit is 268435455.
    if (int64_t(newCapacity) * a->elementSize > INT32_MAX)
        return false;
    auto *items = static_cast<void **>(MemAlloc(newCapacity * a->elementSize));
    if (!items)
        return false;
    MemCopy(items, a->items, a->count * a->elementSize);
    MemFree(a->items);
    a->items = items;
    a->capacity = newCapacity;
    return true;
}

bool grow(PtrArray *a)
{
    if (a->count < a->capacity)
        return true;
    // Computed in 64 bits so that doubling a large count cannot overflow before the range test
    // below. A full buffer of 8 gives 18, while counts 0 to 2 take the minimum of 8.
    const int64_t wanted = 2 * int64_t(a->count) + 2;
    int64_t capacity = a->capacity;
    if (wanted <= 7) {
        if (capacity <= 7)
            capacity = 8;
    } else if (capacity < wanted) {
        capacity = wanted;
    }
    if (capacity == a->capacity)
        return true;
    return capacity <= INT32_MAX && reallocate(a, int32_t(capacity));
}
} // namespace

extern "C" {

PtrArray *PtrArrayNew(void)
{
    auto *a = static_cast<PtrArray *>(MemAlloc(sizeof(PtrArray)));
    if (a)
        *a = PtrArray { nullptr, 0, 0, kPointerSize };
    return a;
}

void PtrArrayFree(PtrArray *array)
{
    if (!array)
        return;
    MemFree(array->items);
    MemFree(array);
}

int32_t PtrArrayCount(const PtrArray *array)
{
    return array ? array->count : 0;
}

void *PtrArrayAt(const PtrArray *array, int32_t index)
{
    return array->items[index];
}

int PtrArraySetCount(PtrArray *array, int32_t n)
{
    if (n < 0)
        return -1;
    if (array->capacity < n && !reallocate(array, n))
        return -1;
    array->count = n;
    return 0;
}

int PtrArrayAppend(PtrArray *array, void *item)
{
    if (!grow(array))
        return -1;
    array->items[array->count++] = item;
    return 0;
}

} // extern "C"
