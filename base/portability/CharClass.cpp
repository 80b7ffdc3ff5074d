/*
 * Classifies characters through a flag table built at compile time, which CharClassFlags, WIsSpace
 * and WIsAlnum index with an offset of one. CharToLower computes its answer, and CharIsAlnum asks
 * the standard library.
 */
#include "base/portability/CharClass.h"

#include <array>
#include <cctype>

namespace {
// Entry 0 stands for -1; entry c + 1 for the byte c.
constexpr std::array<uint16_t, 257> makeClassTable()
{
    std::array<uint16_t, 257> t {};
    for (int c = 0; c < 256; ++c) {
        uint16_t f = 0;
        if (c < 0x20 || c == 0x7F)
            f |= CHAR_CONTROL;
        if ((c >= 0x09 && c <= 0x0D) || c == 0x20)
            f |= CHAR_SPACE;
        if (c == 0x20)
            f |= CHAR_BLANK;
        if (c >= '0' && c <= '9')
            f |= CHAR_DIGIT | CHAR_HEX;
        // 'F' gets both the upper-case and hex flags, 'G' only the upper-case one.
        if (c >= 'A' && c <= 'Z')
            f |= CHAR_UPPER | (c <= 'F' ? CHAR_HEX : 0);
        if (c >= 'a' && c <= 'z')
            f |= CHAR_LOWER | (c <= 'f' ? CHAR_HEX : 0);
        // Runs after the digit and letter tests because it takes what they left: '_' becomes
        // punctuation, '7' does not.
        if (c > 0x20 && c < 0x7F && !(f & (CHAR_DIGIT | CHAR_UPPER | CHAR_LOWER)))
            f |= CHAR_PUNCT;
        t[size_t(c) + 1] = f;
    }
    return t;
}
constexpr std::array<uint16_t, 257> kClassTable = makeClassTable();
} // namespace

extern "C" {

uint16_t CharClassFlags(int c)
{
    return (c >= -1 && c <= 255) ? kClassTable[size_t(c + 1)] : 0;
}

int CharToLower(int c)
{
    return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
}

int WIsSpace(WChar unit)
{
    return unit <= 255 && (kClassTable[size_t(unit) + 1] & CHAR_SPACE) != 0;
}

int WIsAlnum(WChar unit)
{
    return unit <= 255 && (kClassTable[size_t(unit) + 1] & (CHAR_UPPER | CHAR_LOWER | CHAR_DIGIT)) != 0;
}

int CharIsAlnum(int c)
{
    // std::isalnum is defined only for EOF and unsigned char values, so the range is tested first.
    return (c >= -1 && c <= 255) ? std::isalnum(c) != 0 : 0;
}

} // extern "C"
