#pragma once
// ASCII character classes of the "C" locale and ASCII case folding, shared by the string
// functions, the wide formatter and the scanner. Bytes 0x80-0xFF and wide units above 255 belong
// to no class. No state; callable from any thread.
#include "base/portability/PortTypes.h"

VL_PORT_BEGIN

enum {
    CHAR_UPPER = 0x01,
    CHAR_LOWER = 0x02,
    CHAR_DIGIT = 0x04,
    CHAR_SPACE = 0x08,
    CHAR_PUNCT = 0x10,
    CHAR_CONTROL = 0x20,
    CHAR_BLANK = 0x40,
    CHAR_HEX = 0x80,
};

// Class flags of c in -1..255 (-1, end of input, has none); 0 outside that range.
uint16_t CharClassFlags(int c);
// The folding table entry of c in 0..255 ("A"-"Z" to "a"-"z"); other values unchanged.
int CharToLower(int c);
// Tab, line feed, vertical tab, form feed, carriage return or space.
int WIsSpace(WChar unit);
// An ASCII letter or digit.
int WIsAlnum(WChar unit);
// A letter or digit by the standard library in the current locale (ASCII only: the program never
// changes the locale). Values outside -1..255 give false.
int CharIsAlnum(int c);

VL_PORT_END
