/*
 * Checks the byte-string helpers: comparison, search, copying, joining and hexadecimal output. The
 * table-driven tests end each row with a text that goes to SCOPED_TRACE, so a failed expectation
 * names its row. Strings that the helpers allocate are held in Owned. An AllocFailure object makes
 * later allocations fail while it lives, so it is created after the calls that need memory.
 */
#include "base/portability/Strings.h"
#include "PortTestUtil.h"

#include <gtest/gtest.h>

using porttest::AllocFailure;
using porttest::Owned;

// Results are compared with exactly -1, 0 or 1, so returning a raw byte difference would fail even
// with the right sign. The two columns differ because StrCmp orders bytes as signed and StrICmp as
// unsigned after folding: 0xC3 is -61 to the first, below the terminator's 0, but 195 to the
// second.
TEST(Strings, Comparisons)
{
    struct Case
    {
        const char *a, *b;
        int cmp, icmp;
        const char *why;
    } const kCases[] = {
        { "abc", "abc", 0, 0, "equal" },
        { "abc", "abd", -1, -1, "first difference decides" },
        { "abcd", "abc", 1, 1, "a longer string with an ASCII extra byte orders after its prefix" },
        { "a\xC3", "a", -1, 1, "signed bytes: 0xC3 orders before the terminator; folded bytes are unsigned" },
        { "\x80", "\x01", -1, 1, "0x80 is negative as a signed byte" },
        { "HELLO", "hello", -1, 0, "case folding applies to ASCII only" },
        { "\xC4", "\xE4", -1, -1, "no folding outside ASCII" },
        { "", "", 0, 0, "two empty strings" },
        { "[", "a", -1, -1, "'[' (0x5B) is below 'a' and not folded" },
        { "Z", "[", -1, 1, "'Z' folds to 'z', which orders after '['" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(StrCmp(c.a, c.b), c.cmp);
        EXPECT_EQ(StrICmp(c.a, c.b), c.icmp);
    }
}

TEST(Strings, BoundedComparison)
{
    // Here the size of the result counts, unlike with StrCmp: 0xFF against 0x01 must give 255 - 1
    // = 254.
    struct Case
    {
        const char *a, *b;
        int32_t n;
        int expected;
        const char *why;
    } const kCases[] = {
        { "abc", "xyz", 0, 0, "n = 0 compares nothing" },
        { "abc", "abd", 2, 0, "differences after n bytes do not count" },
        { "abc", "abd", 3, 'c' - 'd', "the unsigned difference, not just its sign" },
        { "ab", "ab", 10, 0, "stops at the common terminator" },
        { "a\xFF", "a\x01", 2, 0xFF - 0x01, "bytes taken as unsigned values" },
        { "ab", "abc", 5, -'c', "a terminator against a byte" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(StrNCmp(c.a, c.b, c.n), c.expected);
        // StrEqN must be true exactly where StrNCmp gives 0, so one expected column serves both.
        EXPECT_EQ(StrEqN(c.a, c.b, c.n) != 0, c.expected == 0);
    }
}

TEST(Strings, EqualityAndSuffixNullRules)
{
    // The rows share this one pointer, so that one of them can pass the same address twice and
    // another can pass s + 9, the ".pdf" inside it.
    const char *s = "path/file.pdf";
    struct Case
    {
        const char *a, *b;
        bool eq, endsWith;
        const char *why;
    } const kCases[] = {
        { nullptr, nullptr, true, false, "two nulls are equal, but no suffix test passes on null" },
        { "", nullptr, false, false, "an empty string is not null" },
        { nullptr, "", false, false, "nor the other way round" },
        { s, s, true, true, "same pointer" },
        { s, ".pdf", false, true, "plain suffix" },
        { s, ".PDF", false, false, "suffix test is case-sensitive" },
        { "pdf", "x.pdf", false, false, "a suffix longer than the string" },
        { s, s + 9, false, true, "the tail pointer itself" },
        { s, "", false, true, "an empty suffix" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(StrEq(c.a, c.b) != 0, c.eq);
        EXPECT_EQ(StrEndsWith(c.a, c.b) != 0, c.endsWith);
    }
    // The bounded form keeps the null rules of StrEq even with a non-zero n.
    EXPECT_TRUE(StrEqN(nullptr, nullptr, 3));
    EXPECT_FALSE(StrEqN("a", nullptr, 3));
}

TEST(Strings, SearchAndCopy)
{
    // Offsets used below: 'b' is at 2, the slashes are at 1 and 3, and the terminator is at 5.
    const char *h = "a/b/c";
    EXPECT_EQ(StrStr(h, ""), h) << "an empty needle finds the haystack";
    EXPECT_EQ(StrStr(h, "b/"), h + 2);
    EXPECT_EQ(StrStr(h, "x"), nullptr);
    EXPECT_EQ(StrRChr(h, '/'), h + 3) << "the last occurrence";
    EXPECT_EQ(StrRChr(h, 0), h + 5) << "byte 0 points at the terminator";
    EXPECT_EQ(StrRChr(h, 'x'), nullptr);
    EXPECT_EQ(StrLen(h), 5);

    char buf[16];
    // StrCpy has to run first: buf starts uninitialised, and StrCat needs a terminator to find
    // where to append.
    EXPECT_EQ(StrCpy(buf, "ab"), buf);
    EXPECT_EQ(StrCat(buf, "cd"), buf);
    EXPECT_STREQ(buf, "abcd");

    Owned<char> dup(StrDup(h));
    EXPECT_STREQ(dup.get(), h);
    EXPECT_NE(dup.get(), h);
    // Checked while allocation still works, so the null result comes from the null input.
    EXPECT_EQ(StrDup(nullptr), nullptr);
    AllocFailure fail(0);
    EXPECT_EQ(StrDup(h), nullptr);
}

TEST(Strings, Join3)
{
    struct Case
    {
        const char *a, *b, *c, *expected;
        const char *why;
    } const kCases[] = {
        { "http://", "example.org", "/", "http://example.org/", "three pieces" },
        { nullptr, "x", nullptr, "x", "null pieces count as empty" },
        { "%d", "%s", "%%", "%d%s%%", "pieces are not formats" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        Owned<char> s(StrJoin3(c.a, c.b, c.c));
        EXPECT_STREQ(s.get(), c.expected);
    }
    // Two pieces of 600 give 1200 characters; the null third piece adds nothing.
    const std::string big(600, 'q');
    Owned<char> s(StrJoin3(big.c_str(), big.c_str(), nullptr));
    EXPECT_EQ(std::string(s.get()), big + big) << "longer than the local buffer";
    AllocFailure fail(0);
    EXPECT_EQ(StrJoin3("a", "b", "c"), nullptr);
}

TEST(Strings, HexEncode)
{
    const unsigned char bytes[] = { 0x00, 0xAB, 0xFF };
    struct Case
    {
        int32_t count;
        const char *expected;
        const char *why;
    } const kCases[] = {
        { 3, "00abff", "two lower-case digits per byte, leading zero kept" },
        { 0, "", "count 0 gives an empty string" },
        { -1, nullptr, "a negative count gives null" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        Owned<char> s(HexEncode(bytes, c.count));
        // EXPECT_STREQ treats null and an empty string as different, so count 0 must return a real
        // empty string while -1 must return null.
        if (c.expected)
            EXPECT_STREQ(s.get(), c.expected);
        else
            EXPECT_EQ(s.get(), nullptr);
    }
    // The same call succeeded in the table, so only the failed allocation can explain null here.
    AllocFailure fail(0);
    EXPECT_EQ(HexEncode(bytes, 3), nullptr);
}
