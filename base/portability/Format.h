#pragma once
// Formatting into new strings. 8-bit formats follow the standard library's printf; wide formats
// run the layer's own engine (WideFormatter.h). New strings come from MemAlloc. Any thread.
#include "base/portability/PortTypes.h"

#include <stdarg.h>

VL_PORT_BEGIN

// New 8-bit string; null when memory runs out.
char *StrFormat(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
char *StrFormatV(const char *format, va_list args);
// New wide string; null when memory runs out.
WChar *WStrFormat(const WChar *format, ...);
WChar *WStrFormatV(const WChar *format, va_list args);
// Formats into capacity units at out: the units written, a 0 unit added only when a whole unit of
// room is left (a text of exactly capacity units is not terminated). -1 when the text did not fit
// (out then holds a truncated, unterminated text) or out or format is null.
int32_t WStrVsnprintf(WChar *out, int32_t capacity, const WChar *format, va_list args);

VL_PORT_END
