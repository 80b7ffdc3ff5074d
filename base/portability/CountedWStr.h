#pragma once
// Counted wide strings: the heap form in which the PDF engine hands UTF-16 text around. One block
// holds a 64-bit unit count, the units and a 0 terminator; the value handed around is the address
// of the first unit, so it reads as a plain wide string with its count just before it.
#include "base/portability/PortTypes.h"

VL_PORT_BEGIN

// A new string of n units, all 0, with its terminator; null when memory runs out.
WChar *CountedWStrNew(uint32_t n);
// The unit count stored before text.
uint64_t CountedWStrCount(const WChar *text);
// Frees the whole block; null is ignored. Only for results of CountedWStrNew.
void CountedWStrFree(WChar *text);

VL_PORT_END
