/*
 * Converts text from bytes to UTF-16 and back under two code pages and checks what becomes of
 * input that has no counterpart. UTF-8 stops at the first bad sequence and keeps the text before
 * it, while GBK leaves the bad part out and carries on. Any other code page tried gives null. Each
 * result is a new block that the test hands to Owned.
 */
#include "base/portability/Encoding.h"
#include "PortTestUtil.h"

#include <gtest/gtest.h>

using porttest::AllocFailure;
using porttest::Owned;

TEST(Encoding, MultiByteToWide)
{
    // In most of the bad UTF-8 rows a z follows the bad sequence; its absence from the result
    // shows that reading stopped there and did not resume. In the GBK row for 0x80 the z has to
    // survive.
    struct Case
    {
        const char *in;
        int codePage;
        const char16_t *out; // null: null result
        const char *why;
    } const kCases[] = {
        { "ab\xC3\xA9", CODEPAGE_UTF8, u"ab\u00E9", "UTF-8" },
        { "ab\xC0\x80z", CODEPAGE_UTF8, u"ab", "an overlong NUL ends the text" },
        { "ab\xED\xA0\x80z", CODEPAGE_UTF8, u"ab", "an encoded surrogate ends the text" },
        { "ab\xF4\x90\x80\x80z", CODEPAGE_UTF8, u"ab", "a value above U+10FFFF ends the text" },
        { "ab\xE4\xB8", CODEPAGE_UTF8, u"ab", "a cut-off sequence ends the text" },
        { "\xF0\x9F\x98\x80", CODEPAGE_UTF8, u"\U0001F600", "four bytes become a surrogate pair" },
        { "", CODEPAGE_UTF8, u"", "empty" },
        { "abc", CODEPAGE_GBK, u"abc", "GBK leaves ASCII unchanged" },
        { "\xD6\xD0\xCE\xC4", CODEPAGE_GBK, u"\u4E2D\u6587", "GBK hanzi" },
        { "a\x80z", CODEPAGE_GBK, u"az", "GBK skips 0x80" },
        { "a\xD6", CODEPAGE_GBK, u"a", "GBK: a lead byte before the terminator is skipped" },
        { "abc", 2, nullptr, "code page 2 is rejected" },
        { nullptr, CODEPAGE_UTF8, nullptr, "a null string" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        Owned<char16_t> w(MultiByteToWStr(c.in, c.codePage));
        // Null and empty are different answers: an empty input gives an empty string, a null input
        // or a rejected code page gives no string at all.
        if (!c.out)
            EXPECT_EQ(w.get(), nullptr);
        else
            EXPECT_EQ(porttest::wide(w.get()), c.out);
    }
}

TEST(Encoding, WideToMultiByte)
{
    // A null input is treated differently in this direction: it gives an empty string, not null.
    // Three bytes per unit is the most UTF-8 needs, since a surrogate pair takes four bytes for
    // two units.
    struct Case
    {
        const char16_t *in;
        int codePage;
        const char *out; // null: null result
        const char *why;
    } const kCases[] = {
        { u"A\xDC00z", CODEPAGE_UTF8, "A", "a lone low surrogate ends the text" },
        { u"A\xD800", CODEPAGE_UTF8, "A", "a high surrogate at the end ends the text" },
        { u"\U0001F600", CODEPAGE_UTF8, "\xF0\x9F\x98\x80", "a pair becomes four bytes" },
        { u"\u4E2D\u4E2D\u4E2D", CODEPAGE_UTF8, "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD",
            "three bytes per unit fit" },
        { nullptr, CODEPAGE_UTF8, "", "a null wide string gives an empty string" },
        { u"a\u4E2D", CODEPAGE_GBK, "a\xD6\xD0", "GBK" },
        { u"a\u20ACb", CODEPAGE_GBK, "ab", "GBK skips units without a code" },
        { u"\u00B7", CODEPAGE_GBK, "\xA1\xA4", "middle dot" },
        { nullptr, CODEPAGE_GBK, "", "a null wide string gives an empty string" },
        { u"abc", 2, nullptr, "code page 2 is rejected" },
        { u"abc", -1, nullptr, "negative code pages are rejected" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        Owned<char> s(WStrToMultiByte(c.in, c.codePage));
        if (!c.out)
            EXPECT_EQ(s.get(), nullptr);
        else
            EXPECT_STREQ(s.get(), c.out);
    }
}

TEST(Encoding, RoundTripAndNoMemory)
{
    // One character of each UTF-8 length, 1 + 2 + 3 + 4 = 10 bytes in 5 units, so the round trip
    // goes through every sequence length and a surrogate pair.
    const char16_t *text = u"x\u00E9\u4E2D\U0001F600";
    Owned<char> utf8(WStrToMultiByte(text, CODEPAGE_UTF8));
    Owned<char16_t> back(MultiByteToWStr(utf8.get(), CODEPAGE_UTF8));
    EXPECT_EQ(porttest::wide(back.get()), text);
    // Declared after the round trip, which needs working allocation. Both directions must then
    // answer null.
    AllocFailure fail(0);
    EXPECT_EQ(WStrToMultiByte(text, CODEPAGE_UTF8), nullptr);
    EXPECT_EQ(MultiByteToWStr("abc", CODEPAGE_GBK), nullptr);
}
