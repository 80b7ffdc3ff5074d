#pragma once
// GBK (code page 936) characters and strings: one byte 0x00-0x7F (ASCII) or a lead byte
// 0x81-0xFE with a trail byte 0x40-0x7E or 0x80-0xFE. Without the single-byte euro sign (0x80)
// and without the user-defined areas. No state beyond a table built once; any thread.
#include "base/portability/PortTypes.h"

VL_PORT_BEGIN

// Decodes one character from the `available` bytes at in: 1 or 2 (bytes used, *out written);
// -1 when the bytes start no GBK character; -2 when a lead byte lacks its trail byte.
int GbkCharToWide(WChar *out, const uint8_t *in, int32_t available);
// Encodes one unit into room bytes at out: 1 or 2 (bytes written); -1 when the unit has no GBK
// code; -2 when the code does not fit.
int WideCharToGbk(uint8_t *out, WChar unit, int32_t room);
// Decodes up to inCount bytes into at most capacity units, skipping bytes that start no
// character. A 0 byte writes a 0 unit and ends. Answers the units written, a 0 unit included.
int32_t GbkToWStr(WChar *out, int32_t capacity, const uint8_t *in, int32_t inCount);
// Encodes up to maxUnits units into at most capacity bytes, skipping units without a code; a
// code that does not fit ends the conversion. A 0 unit writes a 0 byte and ends. Answers the
// bytes written, a 0 byte included.
int32_t WStrToGbk(uint8_t *out, int32_t capacity, const WChar *in, int32_t maxUnits);

VL_PORT_END
