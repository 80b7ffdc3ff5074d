#pragma once
// 8-bit strings: 0-terminated bytes with no encoding attached (ASCII, UTF-8 or GBK). Lengths are
// 32-bit. New strings come from MemAlloc; the caller frees them with MemFree. Functions writing
// into a caller's buffer never allocate. Arguments must be non-null unless a comment says
// otherwise. No state; callable from any thread.
#include "base/portability/PortTypes.h"

VL_PORT_BEGIN

int32_t StrLen(const char *s);
char *StrCpy(char *dst, const char *src);
char *StrCat(char *dst, const char *src);
// New copy; null for null or when memory runs out.
char *StrDup(const char *s);
// Bytes compare as signed 8-bit values (0x80-0xFF order below 0x01); -1, 0 or 1.
int StrCmp(const char *a, const char *b);
// At most n bytes, stopping at a terminator; the unsigned difference of the deciding bytes
// (any integer); 0 for n <= 0.
int StrNCmp(const char *a, const char *b, int32_t n);
// StrCmp after ASCII folding, folded bytes compared unsigned; -1, 0 or 1.
int StrICmp(const char *a, const char *b);
// Same pointer (two nulls included): true; exactly one null: false; else StrCmp == 0.
int StrEq(const char *a, const char *b);
// As StrEq with StrNCmp over n bytes.
int StrEqN(const char *a, const char *b, int32_t n);
// False for a null argument or a longer suffix; true when s ends with suffix.
int StrEndsWith(const char *s, const char *suffix);
// First occurrence of needle; haystack for an empty needle; null when absent.
char *StrStr(const char *haystack, const char *needle);
// Last occurrence of the byte; the terminator for 0; null when absent.
char *StrRChr(const char *s, int byte);
// New a + b + c, null arguments taken as empty; null when memory runs out.
char *StrJoin3(const char *a, const char *b, const char *c);
// New string of two lower-case hex digits per byte; "" for count 0; null for a negative count or
// when memory runs out.
char *HexEncode(const void *bytes, int32_t count);

VL_PORT_END
