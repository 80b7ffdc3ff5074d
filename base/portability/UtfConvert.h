#pragma once
// UTF-8 <-> UTF-16 conversion with the result codes of the Unicode reference converters.
// Cursors are left just after the last character fully converted. No state; any thread.
#include "base/portability/PortTypes.h"

VL_PORT_BEGIN

enum {
    UTF_OK = 0, // all input converted
    UTF_SOURCE_CUT = 1, // the input ends inside a character that more input could complete
    UTF_TARGET_FULL = 2, // the output area is full
    UTF_ILLEGAL = 3, // illegal input
};
enum {
    UTF_STRICT = 0, // surrogates and values above U+10FFFF stop the conversion
    UTF_LENIENT = 1, // they become U+FFFD (to UTF-16) or are encoded unchanged (to UTF-8)
};

int Utf8ToUtf16(
    const uint8_t **source, const uint8_t *sourceEnd, WChar **target, WChar *targetEnd, int flags);
int Utf16ToUtf8(
    const WChar **source, const WChar *sourceEnd, uint8_t **target, uint8_t *targetEnd, int flags);
// True when the length bytes (1..4) at source form one well-formed UTF-8 sequence.
int Utf8SequenceIsLegal(const uint8_t *source, int length);

VL_PORT_END
