#pragma once
// Whole-string conversion between wide strings and 8-bit strings of a code page. New strings come
// from MemAlloc. No state; any thread.
#include "base/portability/PortTypes.h"

VL_PORT_BEGIN

enum {
    CODEPAGE_GBK = 0, // GBK, code page 936
    CODEPAGE_UTF8 = 1,
};

// New 8-bit string; a null string gives "". UTF-8 stops at the first unpaired surrogate; GBK skips
// units without a code. Null for another code page or when memory runs out.
char *WStrToMultiByte(const WChar *s, int codePage);
// New wide string. UTF-8 stops at the first illegal or cut-off sequence; GBK skips bytes that
// start no character. Null for a null string, another code page, or when memory runs out.
WChar *MultiByteToWStr(const char *s, int codePage);

VL_PORT_END
