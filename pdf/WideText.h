// WideText: the UTF-16 string services the engine needs, over the portability layer (the engine's
// strings are zero-terminated UTF-16 from MemAlloc, freed with MemFree). Length-counted UTF-8
// conversion stays here because the layer converts zero-terminated strings only.
#pragma once

#include <cstddef>
#include <string>

class WideText
{
public:
    // A malloc'd zero-terminated copy (null for null input or when memory runs out).
    static char16_t *Dup(const char16_t *s);
    static char16_t *DupN(const char16_t *s, size_t n);
    static char16_t *FromUtf8(const char *utf8);
    static size_t Len(const char16_t *s);

    // UTF-8 of UTF-16 (unpaired surrogates become U+FFFD).
    static std::string ToUtf8(const char16_t *s, size_t n);
    static std::string ToUtf8(const std::u16string &s) { return ToUtf8(s.data(), s.size()); }
    // UTF-16 of UTF-8; conversion stops at the first invalid sequence.
    static std::u16string FromUtf8String(const char *utf8, size_t n);
    // GBK (CP936) bytes; false when a character has no GBK code or the converter is missing.
    static bool ToGbk(const char16_t *s, size_t n, std::string *out);

    // ASCII white space (WIsSpace) and ASCII letters and digits (WIsAlnum).
    static bool IsSpace(char16_t c);
    static bool IsAsciiAlnum(char16_t c);
    static bool StartsWithI(const char16_t *s, size_t n, const char *prefix);
    // Letter or digit by the C library's classification (wide classification above 127).
    static bool CharIsAlnum(char16_t c);
};
