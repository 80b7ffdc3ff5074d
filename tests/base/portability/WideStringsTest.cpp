/*
 * Checks UTF-16 string helpers with one test per family: length and copying, comparison, searching
 * and affixes, and in-place character replacement. Most expectations sit in tables whose last
 * field is the reason, passed to SCOPED_TRACE so a failure names its row. Null arguments, zero
 * counts and case folding get their own rows or separate checks, because the helpers answer them
 * with fixed values instead of leaving them undefined. Integer results are compared with 0 before
 * they meet a bool.
 */
#include "base/portability/WideStrings.h"
#include "PortTestUtil.h"

#include <gtest/gtest.h>

using porttest::AllocFailure;
using porttest::Owned;

TEST(WideStrings, LengthCopyDuplicate)
{
    EXPECT_EQ(WStrLen(nullptr), 0);
    EXPECT_EQ(WStrLen(u"\xD83D\xDE00x"), 3) << "a surrogate pair counts as two units";
    char16_t buf[8];
    EXPECT_EQ(WStrCpy(buf, u"abc"), buf);
    EXPECT_EQ(std::u16string(buf), u"abc");
    Owned<char16_t> dup(WStrDupN(u"abcdef", 3));
    EXPECT_EQ(std::u16string(dup.get()), u"abc");
    // A count of 0 must give an allocated empty string, not null: building a std::u16string from a
    // null pointer on the next line would be undefined.
    Owned<char16_t> none(WStrDupN(u"abc", 0));
    EXPECT_EQ(std::u16string(none.get()), u"");
    EXPECT_EQ(WStrDupN(nullptr, 2), nullptr);
    EXPECT_EQ(WStrDupN(u"abc", -1), nullptr);
    // Placed after the successful duplicates, because the allocation that follows is expected to
    // fail and give null.
    AllocFailure fail(0);
    EXPECT_EQ(WStrDupN(u"abc", 2), nullptr);
}

TEST(WideStrings, CompareAndEquality)
{
    struct Case
    {
        const char16_t *a, *b;
        int cmp;
        const char *why;
    } const kCases[] = {
        { u"abc", u"abc", 0, "equal" },
        { u"ab", u"abc", -1, "prefix first" },
        { u"\xFFFF", u"a", 1, "units compare unsigned" },
        { u"\xD800", u"\xE000", -1, "surrogates are plain units" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // The comparison is exact, so WStrCmp has to return -1, 0 or 1 and not just a value of the
        // right sign.
        EXPECT_EQ(WStrCmp(c.a, c.b), c.cmp);
        EXPECT_EQ(WStrEq(c.a, c.b) != 0, c.cmp == 0);
    }
    const char16_t *s = u"x";
    EXPECT_TRUE(WStrEq(nullptr, nullptr));
    EXPECT_FALSE(WStrEq(s, nullptr));
    EXPECT_TRUE(WStrEq(s, s));

    struct NCase
    {
        const char16_t *a, *b;
        int32_t n;
        bool eq;
        const char *why;
    } const kNCases[] = {
        { u"abc", u"xyz", 0, true, "n = 0 is true for any two strings" },
        { u"abc", u"abd", 2, true, "only n units count" },
        { u"abc", u"abd", 3, false, "difference within n" },
        { u"ab", u"ab", 9, true, "a common terminator ends the comparison" },
        { u"ab", u"abc", 9, false, "a terminator in one only" },
    };
    for (const auto &c : kNCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(WStrEqN(c.a, c.b, c.n) != 0, c.eq);
    }
    EXPECT_FALSE(WStrEqN(nullptr, s, 0)) << "one null is false even for n = 0";
}

TEST(WideStrings, ChrStartsEnds)
{
    const char16_t *s = u"Book.PDF";
    // The dot follows the four letters of Book, so it is at index 4.
    EXPECT_EQ(WStrChr(s, u'.'), s + 4);
    EXPECT_EQ(WStrChr(s, 0), nullptr) << "the terminator is never found";
    EXPECT_EQ(WStrChr(nullptr, u'a'), nullptr);
    EXPECT_EQ(WStrChr(s, u'x'), nullptr);

    struct Case
    {
        const char16_t *s, *affix;
        bool startsI, ends, endsI;
        const char *why;
    } const kCases[] = {
        { s, u"", true, true, true, "an empty affix" },
        { s, u"book", true, false, false, "prefix after folding" },
        { s, u"Book.PDF.x", false, false, false, "an affix longer than the string" },
        { s, u".pdf", false, false, true, "suffix differs only in case" },
        { s, u".PDF", false, true, true, "exact suffix" },
        { u"\xC9t\xE9", u"\xE9T\xC9", false, false, false, "folding is ASCII only" },
        { nullptr, u"a", false, false, false, "a null string" },
        { s, nullptr, false, false, false, "a null affix" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(WStrStartsWithI(c.s, c.affix) != 0, c.startsI);
        EXPECT_EQ(WStrEndsWith(c.s, c.affix) != 0, c.ends);
        EXPECT_EQ(WStrEndsWithI(c.s, c.affix) != 0, c.endsI);
    }
    // Two nulls count as equal pointers and match, whereas the table's rows with a single null do
    // not.
    EXPECT_TRUE(WStrStartsWithI(nullptr, nullptr)) << "same pointer";
    EXPECT_TRUE(WStrEndsWith(s, s + 4)) << "the tail pointer itself";
}

TEST(WideStrings, TransChars)
{
    struct Case
    {
        const char16_t *in, *from, *to, *out;
        int32_t replaced;
        const char *why;
    } const kCases[] = {
        { u"a/b/c", u"/", u"\\", u"a\\b\\c", 2, "both slashes turned into backslashes" },
        { u"abc", u"xyz", u"XYZ", u"abc", 0, "nothing to replace" },
        { u"aab", u"aa", u"12", u"11b", 2, "the first occurrence in the from-set decides" },
        { u"", u"a", u"b", u"", 0, "empty string" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // WStrTransChars writes into its argument, so it gets a mutable copy of the literal. For
        // "aab" with "aa" to "12", both a's match index 0 and become 1, b stays, and the count is
        // 2.
        std::u16string s = c.in;
        EXPECT_EQ(WStrTransChars(s.data(), c.from, c.to), c.replaced);
        EXPECT_EQ(s, c.out);
    }
}
