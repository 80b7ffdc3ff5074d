#pragma once
// Wide strings: 0-terminated UTF-16 units, handled unit by unit (surrogate pairs are not looked
// at). New strings come from MemAlloc. Arguments must be non-null unless a comment says
// otherwise. No state; callable from any thread.
#include "base/portability/PortTypes.h"

VL_PORT_BEGIN

// Units before the terminator; 0 for null.
int32_t WStrLen(const WChar *s);
WChar *WStrCpy(WChar *dst, const WChar *src);
// New string of the first n units of s plus a terminator; null for null s, a negative n, or when
// memory runs out. s must hold at least n units.
WChar *WStrDupN(const WChar *s, int32_t n);
// Unsigned unit comparison; -1, 0 or 1.
int WStrCmp(const WChar *a, const WChar *b);
// First occurrence of unit; null for a null string, the unit 0, or when absent.
WChar *WStrChr(const WChar *s, WChar unit);
// Same pointer: true; one null: false; else WStrCmp == 0.
int WStrEq(const WChar *a, const WChar *b);
// Same pointer: true; one null: false; n <= 0: true; else the first n units are equal (a
// terminator met in both at the same place ends the comparison).
int WStrEqN(const WChar *a, const WChar *b, int32_t n);
// s starts with prefix after ASCII folding of both (same pointer or empty prefix: true).
int WStrStartsWithI(const WChar *s, const WChar *prefix);
// False for a null argument or a longer suffix; true when s ends with suffix.
int WStrEndsWith(const WChar *s, const WChar *suffix);
// As WStrEndsWith, units compared after ASCII folding.
int WStrEndsWithI(const WChar *s, const WChar *suffix);
// Replaces in place every unit of s found in fromSet by the unit at the same index of toSet (at
// least as long as fromSet); the number of replaced units.
int32_t WStrTransChars(WChar *s, const WChar *fromSet, const WChar *toSet);

VL_PORT_END
