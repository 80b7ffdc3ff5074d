/*
 * Checks character classes and case folding that know ASCII alone. The first test compares the
 * whole flag word of chosen characters and then counts one class over all byte values. The second
 * covers folding and the yes or no functions, wide and narrow, with values beyond one byte. Values
 * outside the table, such as -1 for end of input, must give no class.
 */
#include "base/portability/CharClass.h"

#include <gtest/gtest.h>

TEST(CharClass, Table)
{
    struct Case
    {
        int c;
        uint16_t flags;
        const char *why;
    } const kCases[] = {
        { -1, 0, "end of input has no class" },
        { 0x00, CHAR_CONTROL, "NUL is a control" },
        { 0x09, CHAR_CONTROL | CHAR_SPACE, "tab" },
        { 0x0D, CHAR_CONTROL | CHAR_SPACE, "carriage return" },
        { 0x0E, CHAR_CONTROL, "shift out" },
        { 0x20, CHAR_SPACE | CHAR_BLANK, "space is the only blank" },
        { '0', CHAR_DIGIT | CHAR_HEX, "digit" },
        { 'F', CHAR_UPPER | CHAR_HEX, "upper hex letter" },
        { 'G', CHAR_UPPER, "upper non-hex" },
        { 'f', CHAR_LOWER | CHAR_HEX, "lower hex" },
        { 'z', CHAR_LOWER, "lower non-hex" },
        { '~', CHAR_PUNCT, "punctuation" },
        { 0x7F, CHAR_CONTROL, "delete" },
        { 0x80, 0, "high bytes have no class" },
        { 0xFF, 0, "high bytes have no class" },
        { 256, 0, "out of range" },
    };
    // The flags are compared as a whole, so a bit too many fails just as a missing one does.
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CharClassFlags(c.c), c.flags);
    }
    // ASCII has 95 printable characters; without the space, 10 digits and 52 letters, 32 are left.
    // Counting all 256 values also catches a wrong punctuation flag on a character that has no row
    // above.
    int punct = 0;
    for (int c = 0; c < 256; ++c)
        punct += (CharClassFlags(c) & CHAR_PUNCT) != 0;
    EXPECT_EQ(punct, 32) << "every other printable ASCII character";
}

TEST(CharClass, FoldingAndWideClasses)
{
    struct Case
    {
        int c, lower;
        bool wspace, walnum, alnum;
        const char *why;
    } const kCases[] = {
        { 'A', 'a', false, true, true, "upper letter" },
        { 'z', 'z', false, true, true, "lower letter" },
        { '5', '5', false, true, true, "digit" },
        { '\v', '\v', true, false, false, "vertical tab is white space" },
        { '_', '_', false, false, false, "underscore is no letter" },
        { 0xC4, 0xC4, false, false, false, "no folding or class outside ASCII" },
        { 0xE9, 0xE9, false, false, false, "e acute is no letter here" },
        { 0xA0, 0xA0, false, false, false, "no-break space is no space" },
        { 0x3000, 0x3000, false, false, false, "ideographic space is no space" },
        { 0x141, 0x141, false, false, false, "values above 255 pass through folding unchanged" },
    };
    // 0x141 shows why the range matters: its low byte is 0x41, the letter A, so a value cut to one
    // byte would be folded and classed as a letter. The class functions are compared with 0
    // because any non-zero answer counts as true.
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CharToLower(c.c), c.lower);
        EXPECT_EQ(WIsSpace(char16_t(c.c)) != 0, c.wspace);
        EXPECT_EQ(WIsAlnum(char16_t(c.c)) != 0, c.walnum);
        EXPECT_EQ(CharIsAlnum(c.c) != 0, c.alnum);
    }
    EXPECT_FALSE(CharIsAlnum(-1));
    EXPECT_FALSE(CharIsAlnum(100000)) << "out of range is false, not undefined";
}
