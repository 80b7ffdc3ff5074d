#pragma once
// Heap blocks of the portability layer. Every string or buffer the layer hands out comes from
// MemAlloc and goes back through MemFree. Sizes are 32-bit signed; a negative size always fails.
// Thread contract: every function may be called from any thread.
#include "base/portability/PortTypes.h"

VL_PORT_BEGIN

// New uninitialised block of size bytes; null when memory runs out or size is negative.
void *MemAlloc(int32_t size);
// Resized block with its contents kept up to the smaller size; null on failure, the old block
// then still valid and untouched. A null block behaves like MemAlloc.
void *MemRealloc(void *block, int32_t size);
// Releases a block of MemAlloc or MemRealloc; null is ignored.
void MemFree(void *block);
// Copies count bytes between areas that must not overlap; returns dst.
void *MemCopy(void *dst, const void *src, int32_t count);
// Copies count bytes, overlap allowed; returns dst.
void *MemMove(void *dst, const void *src, int32_t count);
// Fills count bytes with value; returns block.
void *MemSet(void *block, int value, int32_t count);
// Byte-wise comparison as unsigned values: negative, 0 or positive.
int MemCompare(const void *a, const void *b, int32_t count);

// Test support: the calling thread's allocations fail once `succeeding` more of them have
// succeeded (0: the next one fails). A negative value turns the injection off again.
void MemInjectFailure(int32_t succeeding);

VL_PORT_END
