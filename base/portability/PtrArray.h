#pragma once
// A growable array of pointers that does not own its items. Thread contract: one user at a time.
#include "base/portability/PortTypes.h"

VL_PORT_BEGIN

typedef struct PtrArray
{
    void **items; // null while empty and never grown
    int32_t capacity; // elements the buffer holds
    int32_t count; // elements in use
    int32_t elementSize; // 8: one pointer
} PtrArray;

// A new empty array (no buffer); null when memory runs out.
PtrArray *PtrArrayNew(void);
// Frees the buffer and the record, never the items; null is ignored.
void PtrArrayFree(PtrArray *array);
// count; 0 for null.
int32_t PtrArrayCount(const PtrArray *array);
// The item at 0 <= index < count.
void *PtrArrayAt(const PtrArray *array, int32_t index);
// Makes count n, growing the buffer to exactly n first when it is smaller; never shrinks it.
// Slots beyond the old count are not cleared. 0, or -1 (nothing changed) when memory runs out
// or n is negative.
int PtrArraySetCount(PtrArray *array, int32_t n);
// Appends item, growing the buffer (8, 18, 38, 78, ...) when full. 0, or -1 (nothing changed)
// when memory runs out.
int PtrArrayAppend(PtrArray *array, void *item);

VL_PORT_END
