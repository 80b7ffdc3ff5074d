/*
 * Length, copy, compare, search and replace routines over 0-terminated 16-bit units, exported with
 * C linkage. The suffix tests measure both strings and compare the tail, WStrEq rests on WStrCmp,
 * and WStrTransChars looks up each unit with WStrChr. Case is ignored for A to Z alone.
 */
#include "base/portability/WideStrings.h"

#include "base/portability/Memory.h"

namespace {
// Maps 0x41 to 0x61 and 0x5A to 0x7A; units outside that range, accented letters included, come
// back unchanged.
WChar foldAscii(WChar u)
{
    return (u >= 0x41 && u <= 0x5A) ? WChar(u + 0x20) : u;
}

// Suffix test shared by the exact and the folding variants.
template <bool Fold> int endsWith(const WChar *s, const WChar *suffix)
{
    if (!s || !suffix)
        return 0;
    const uint32_t len = uint32_t(WStrLen(s));
    const uint32_t suffixLen = uint32_t(WStrLen(suffix));
    if (suffixLen > len)
        return 0;
    // Length 7 and suffix length 3 put the tail at unit 4; the test above keeps this unsigned
    // subtraction from wrapping.
    const WChar *tail = s + (len - suffixLen);
    if (tail == suffix)
        return 1;
    for (uint32_t i = 0; i < suffixLen; ++i) {
        if (Fold ? foldAscii(tail[i]) != foldAscii(suffix[i]) : tail[i] != suffix[i])
            return 0;
    }
    return 1;
}
} // namespace

extern "C" {

int32_t WStrLen(const WChar *s)
{
    if (!s)
        return 0;
    const WChar *p = s;
    while (*p)
        ++p;
    return int32_t(p - s);
}

WChar *WStrCpy(WChar *dst, const WChar *src)
{
    WChar *d = dst;
    while ((*d++ = *src++) != 0) { }
    return dst;
}

WChar *WStrDupN(const WChar *s, int32_t n)
{
    // At the largest accepted n, 1073741822, the byte count (n + 1) * 2 is 2147483646, which still
    // fits int32_t.
    if (!s || n < 0 || n > INT32_MAX / 2 - 1)
        return nullptr;
    auto *copy = static_cast<WChar *>(MemAlloc((n + 1) * int32_t(sizeof(WChar))));
    if (!copy)
        return nullptr;
    MemCopy(copy, s, n * int32_t(sizeof(WChar)));
    copy[n] = 0;
    return copy;
}

int WStrCmp(const WChar *a, const WChar *b)
{
    // If b ends first, its 0 differs from a's unit and stops the loop, so neither string is read
    // past its terminator.
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return (*a > *b) - (*a < *b);
}

WChar *WStrChr(const WChar *s, WChar unit)
{
    if (!s || unit == 0)
        return nullptr;
    for (; *s; ++s) {
        if (*s == unit)
            return const_cast<WChar *>(s);
    }
    return nullptr;
}

int WStrEq(const WChar *a, const WChar *b)
{
    if (a == b)
        return 1;
    if (!a || !b)
        return 0;
    return WStrCmp(a, b) == 0;
}

int WStrEqN(const WChar *a, const WChar *b, int32_t n)
{
    if (a == b)
        return 1;
    if (!a || !b)
        return 0;
    for (int32_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return 0;
        // Without this stop, a large n would read beyond both terminators.
        if (a[i] == 0)
            break;
    }
    return 1;
}

int WStrStartsWithI(const WChar *s, const WChar *prefix)
{
    if (s == prefix)
        return 1;
    if (!s || !prefix)
        return 0;
    // The string's terminator differs from any prefix unit, so a longer prefix fails here.
    for (; *prefix; ++s, ++prefix) {
        if (foldAscii(*s) != foldAscii(*prefix))
            return 0;
    }
    return 1;
}

int WStrEndsWith(const WChar *s, const WChar *suffix)
{
    return endsWith<false>(s, suffix);
}

int WStrEndsWithI(const WChar *s, const WChar *suffix)
{
    return endsWith<true>(s, suffix);
}

int32_t WStrTransChars(WChar *s, const WChar *fromSet, const WChar *toSet)
{
    int32_t replaced = 0;
    for (; *s; ++s) {
        // When fromSet holds a unit twice, the first place decides the replacement.
        if (const WChar *hit = WStrChr(fromSet, *s)) {
            *s = toSet[hit - fromSet];
            ++replaced;
        }
    }
    return replaced;
}

} // extern "C"
