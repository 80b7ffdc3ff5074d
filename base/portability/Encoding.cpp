/*
 * Converts whole strings by allocating for the longest possible result, then running the UTF-8 or
 * GBK converter into that buffer. Unknown code pages are refused before anything is allocated.
 */
#include "base/portability/Encoding.h"

#include "base/portability/GbkCodec.h"
#include "base/portability/Memory.h"
#include "base/portability/Strings.h"
#include "base/portability/UtfConvert.h"
#include "base/portability/WideStrings.h"

extern "C" {

char *WStrToMultiByte(const WChar *s, int codePage)
{
    if (codePage != CODEPAGE_UTF8 && codePage != CODEPAGE_GBK)
        return nullptr;
    const int64_t len = WStrLen(s);
    // A surrogate pair takes 4 UTF-8 bytes for 2 units, so 3 per unit is enough. Five units
    // reserve 16 bytes for UTF-8 and 11 for GBK.
    const int64_t size = (codePage == CODEPAGE_UTF8 ? 3 : 2) * len + 1;
    if (size > INT32_MAX)
        return nullptr;
    auto *out = static_cast<uint8_t *>(MemAlloc(int32_t(size)));
    if (!out)
        return nullptr;
    if (!s) {
        out[0] = 0;
    } else if (codePage == CODEPAGE_UTF8) {
        const WChar *src = s;
        uint8_t *dst = out;
        // The buffer holds 3 bytes per unit, so only an unpaired surrogate stops early.
        Utf16ToUtf8(&src, s + len, &dst, out + size - 1, UTF_STRICT);
        *dst = 0;
    } else {
        // Counts the terminator as input, so the converter writes the closing 0 itself.
        WStrToGbk(out, int32_t(size), s, int32_t(len + 1));
    }
    return reinterpret_cast<char *>(out);
}

WChar *MultiByteToWStr(const char *s, int codePage)
{
    if (!s || (codePage != CODEPAGE_UTF8 && codePage != CODEPAGE_GBK))
        return nullptr;
    const int32_t len = StrLen(s);
    // Keeps (len + 1) * 2 within int32_t.
    if (len > INT32_MAX / 2 - 1)
        return nullptr;
    auto *out = static_cast<WChar *>(MemAlloc((len + 1) * int32_t(sizeof(WChar))));
    if (!out)
        return nullptr;
    const auto *bytes = reinterpret_cast<const uint8_t *>(s);
    if (codePage == CODEPAGE_UTF8) {
        WChar *dst = out;
        // UTF-8 never yields more units than it has bytes, so len units suffice and one stays free
        // for the terminator.
        Utf8ToUtf16(&bytes, bytes + len, &dst, out + len, UTF_STRICT);
        *dst = 0;
    } else {
        // Every unit written consumes at least one byte, so the terminator always fits.
        GbkToWStr(out, len + 1, bytes, len + 1);
    }
    return out;
}

} // extern "C"
