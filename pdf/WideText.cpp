/*
 * Copies, measures, compares and converts UTF-16 strings. The converters work on counted input and
 * build standard strings; FromUtf8 and Dup pass their result through DupN, which makes the
 * zero-terminated copy the caller must release with MemFree. GBK conversion and character classes
 * are handed to the portability layer. Nothing is kept between calls.
 */
#include "pdf/WideText.h"

#include "base/portability/CharClass.h"
#include "base/portability/Encoding.h"
#include "base/portability/Memory.h"

#include <cstdlib>
#include <cstring>

char16_t *WideText::DupN(const char16_t *s, size_t n)
{
    if (!s)
        return nullptr;
    // One unit more than n, for the terminator written below; s itself need not be terminated.
    auto *copy = static_cast<char16_t *>(MemAlloc(int32_t((n + 1) * sizeof(char16_t))));
    if (!copy)
        return nullptr;
    std::memcpy(copy, s, n * sizeof(char16_t));
    copy[n] = 0;
    return copy;
}

char16_t *WideText::Dup(const char16_t *s)
{
    return s ? DupN(s, Len(s)) : nullptr;
}

size_t WideText::Len(const char16_t *s)
{
    size_t n = 0;
    if (s)
        while (s[n])
            ++n;
    return n;
}

char16_t *WideText::FromUtf8(const char *utf8)
{
    if (!utf8)
        return nullptr;
    // Empty input still gives an allocated string holding just the terminator, so null means only
    // null input or a failed allocation.
    const std::u16string w = FromUtf8String(utf8, std::strlen(utf8));
    return DupN(w.data(), w.size());
}

std::string WideText::ToUtf8(const char16_t *s, size_t n)
{
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        char32_t c = s[i];
        // A high surrogate counts only with a low one right after it inside n: D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra step skips the second unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string WideText::FromUtf8String(const char *utf8, size_t n)
{
    std::u16string out;
    const auto *p = reinterpret_cast<const unsigned char *>(utf8);
    size_t i = 0;
    // A zero byte ends the input even before n. Leaving the loop on a bad sequence keeps the text
    // converted so far.
    while (i < n && p[i]) {
        unsigned char b = p[i];
        char32_t c;
        int extra;
        if (b < 0x80) {
            c = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            break;
        }
        bool bad = false;
        for (int k = 1; k <= extra; ++k) {
            // The bound is tested before the byte is read, so a sequence cut off at n is rejected
            // whole.
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80) {
                bad = true;
                break;
            }
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        if (bad || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            break;
        if (c >= 0x10000) {
            // The reverse of the pairing in ToUtf8: 0x1F600 leaves 0xF600, whose upper bits give
            // D83D and lower ten bits DE00.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i += extra + 1;
    }
    return out;
}

bool WideText::ToGbk(const char16_t *s, size_t n, std::string *out)
{
    // The converter takes no length, so the counted input needs a terminated copy. On failure out
    // keeps its old value.
    const std::u16string terminated(s, n);
    char *gbk = WStrToMultiByte(terminated.c_str(), CODEPAGE_GBK);
    if (!gbk)
        return false;
    *out = gbk;
    MemFree(gbk);
    return true;
}

bool WideText::StartsWithI(const char16_t *s, size_t n, const char *prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i) {
        // Checked before s[i] is read, so text shorter than the prefix is no match and needs no
        // terminator. An empty prefix matches everything.
        if (i >= n)
            return false;
        char16_t a = s[i];
        char b = prefix[i];
        if (a >= 'A' && a <= 'Z')
            a = char16_t(a + 32);
        if (b >= 'A' && b <= 'Z')
            b = char(b + 32);
        if (a != char16_t(b))
            return false;
    }
    return true;
}

bool WideText::CharIsAlnum(char16_t c)
{
    // The leading :: picks the portability function; without it the member would call itself.
    return ::CharIsAlnum(c) != 0;
}

bool WideText::IsSpace(char16_t c)
{
    return WIsSpace(c) != 0;
}

bool WideText::IsAsciiAlnum(char16_t c)
{
    return WIsAlnum(c) != 0;
}
