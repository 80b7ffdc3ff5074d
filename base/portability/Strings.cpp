/*
 * Provides C-linkage helpers for measuring, copying, comparing, searching and building byte
 * strings. StrEq and StrEqN settle identical and null pointers first, then leave the bytes to
 * StrCmp and StrNCmp, which do not test for null. StrDup and HexEncode size their result before
 * calling MemAlloc, while StrJoin3 leaves that to StrFormat.
 */
#include "base/portability/Strings.h"

#include "base/portability/CharClass.h"
#include "base/portability/Format.h"
#include "base/portability/Memory.h"

#include <cstring>

namespace {
int sign(int v)
{
    return (v > 0) - (v < 0);
}
} // namespace

extern "C" {

int32_t StrLen(const char *s)
{
    return int32_t(std::strlen(s));
}

char *StrCpy(char *dst, const char *src)
{
    return std::strcpy(dst, src);
}

char *StrCat(char *dst, const char *src)
{
    return std::strcat(dst, src);
}

char *StrDup(const char *s)
{
    if (!s)
        return nullptr;
    const int32_t n = StrLen(s) + 1;
    char *copy = static_cast<char *>(MemAlloc(n));
    return copy ? static_cast<char *>(MemCopy(copy, s, n)) : nullptr;
}

int StrCmp(const char *a, const char *b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return sign(int(static_cast<signed char>(*a)) - int(static_cast<signed char>(*b)));
}

int StrNCmp(const char *a, const char *b, int32_t n)
{
    if (n <= 0)
        return 0;
    int32_t i = 0;
    // Stopping at n - 1 keeps the deciding byte inside the range: with n = 3, "abX" and "abY" stop
    // at i = 2 and give -1.
    while (i < n - 1 && a[i] == b[i] && a[i])
        ++i;
    return int(static_cast<unsigned char>(a[i])) - int(static_cast<unsigned char>(b[i]));
}

int StrICmp(const char *a, const char *b)
{
    int ca, cb;
    do {
        ca = CharToLower(static_cast<unsigned char>(*a++));
        cb = CharToLower(static_cast<unsigned char>(*b++));
    } while (ca && ca == cb);
    return sign(ca - cb);
}

int StrEq(const char *a, const char *b)
{
    if (a == b)
        return 1;
    if (!a || !b)
        return 0;
    return StrCmp(a, b) == 0;
}

int StrEqN(const char *a, const char *b, int32_t n)
{
    if (a == b)
        return 1;
    if (!a || !b)
        return 0;
    return StrNCmp(a, b, n) == 0;
}

int StrEndsWith(const char *s, const char *suffix)
{
    if (!s || !suffix)
        return 0;
    const uint32_t len = uint32_t(StrLen(s));
    const uint32_t suffixLen = uint32_t(StrLen(suffix));
    if (suffixLen > len)
        return 0;
    const char *tail = s + (len - suffixLen);
    // Pointer equality covers a suffix that is itself the end of s. An empty suffix compares two
    // terminators and matches.
    return tail == suffix || StrCmp(tail, suffix) == 0;
}

char *StrStr(const char *haystack, const char *needle)
{
    return const_cast<char *>(std::strstr(haystack, needle));
}

char *StrRChr(const char *s, int byte)
{
    return const_cast<char *>(std::strrchr(s, byte));
}

char *StrJoin3(const char *a, const char *b, const char *c)
{
    return StrFormat("%s%s%s", a ? a : "", b ? b : "", c ? c : "");
}

char *HexEncode(const void *bytes, int32_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    // The upper bound keeps 2 * count + 1 within int32_t: 1073741823 bytes need exactly INT32_MAX
    // characters.
    if (count < 0 || count > (INT32_MAX - 1) / 2)
        return nullptr;
    char *out = static_cast<char *>(MemAlloc(2 * count + 1));
    if (!out)
        return nullptr;
    const auto *in = static_cast<const unsigned char *>(bytes);
    for (int32_t i = 0; i < count; ++i) {
        // The high half goes first, so byte 0xA7 becomes "a7".
        out[2 * i] = kDigits[in[i] >> 4];
        out[2 * i + 1] = kDigits[in[i] & 0xF];
    }
    out[2 * count] = '\0';
    return out;
}

} // extern "C"
