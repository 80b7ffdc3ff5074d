#pragma once
// The layer's scanner: reads values out of 8-bit text by a scanf-style format (wide text is
// converted to UTF-8 first). Directives: "%" ["*"] [width] [sizes "h" "l" "L" "I64" "w" "F" "N"]
// conversion, conversions c s [set] d u o x i p e f g n; with "w" (or a raised size, "l") the
// characters of c, s and [set] are stored as 16-bit units. Integers (and "%n") are stored in one
// byte with "hh", 16 bits with "h", 32 bits with no size, 64 bits with "l", "L" or "I64". The
// scanner never fails as a whole:
// it stops at the first mismatch and reports what it stored. No state; any thread.
#include "base/portability/PortTypes.h"

#include <stdarg.h>

VL_PORT_BEGIN

// The input of a scan: a read position and the bytes left; a scan can push its last byte back.
typedef struct ScanSource
{
    const uint8_t *pos;
    int32_t remaining;
} ScanSource;

// Fields stored, or -1 when the input ended before any directive had matched and nothing was
// stored. Consumes the source up to the first byte not used.
int StrScanCore(ScanSource *source, const char *format, va_list args);
// StrScanCore over a string; 0 for a null input or format.
int StrVsscanf(const char *input, const char *format, va_list args);
// Scans wide input by a wide format (both read as UTF-8; an unpaired surrogate ends a text).
// Answers the position in input just after the last unit the scan consumed when at least one
// field was stored, else null. Called repeatedly on the rest of the input, one group at a time.
WChar *WStrParse(const WChar *input, const WChar *format, ...);

VL_PORT_END
