#pragma once
// The layer's own formatter for wide formats: the platform has none for 16-bit text.
// Directives: "%" [flags "-+ #0"] [width | "*"] ["." precision | ".*"] [size "h" "w" "I64" "l"
// "L" "F" "N"] conversion. Conversions: c C s S Z d i u o x X p e f g E G n B; "%%" prints "%".
// Arguments: int (short with "h", 64-bit with "I64"), double, pointers for strings, counted
// strings and "%n". A directive broken by an unexpected unit is dropped up to that unit, which is
// printed literally. Floating conversions all print the fixed-point form with truncated digits.
// No state; any thread.
#include "base/portability/PortTypes.h"

#include <stdarg.h>

VL_PORT_BEGIN

// Where formatted units go: each unit is two bytes, low byte first, and counts as written only
// when both fit.
typedef struct FormatSink
{
    uint8_t *pos;
    int32_t remaining; // bytes
} FormatSink;

// The counted string record printed by "%Z": length in bytes, capacity, text (8-bit, or wide
// with "%wZ").
typedef struct FormatCountedString
{
    uint16_t length;
    uint16_t capacity;
    void *text;
} FormatCountedString;

// Formats into the sink: the units written, or -1 as soon as a unit did not fit.
int32_t WStrFormatCore(FormatSink *sink, const WChar *format, va_list args);

VL_PORT_END
