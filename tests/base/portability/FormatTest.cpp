/*
 * Checks StrFormat and WStrFormat, which answer heap strings, and WStrVsnprintf, which writes into
 * a buffer of given capacity. Owned frees the heap results at scope end, while AllocFailure makes
 * chosen allocations fail. The tests cover buffer growth, failure halfway through growth, and the
 * exact units written at the edge of the capacity.
 */
#include "base/portability/Format.h"
#include "PortTestUtil.h"
#include "base/portability/WideStrings.h"

#include <gtest/gtest.h>

using porttest::AllocFailure;
using porttest::Owned;

namespace {
// WStrVsnprintf takes a va_list, so this variadic wrapper lets the table tests call it with plain
// arguments.
int32_t vsn(char16_t *out, int32_t capacity, const char16_t *format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t n = WStrVsnprintf(out, capacity, format, args);
    va_end(args);
    return n;
}
} // namespace

TEST(Format, NarrowStrings)
{
    Owned<char> s(StrFormat("%s-%d", "page", 12));
    EXPECT_STREQ(s.get(), "page-12");
    // The lengths straddle powers of two: 255 characters and a terminator fill 256 units, while
    // 256 characters need 257.
    for (int len : { 255, 256, 511, 512, 4095, 4096, 5000, 9000 }) {
        SCOPED_TRACE(len);
        const std::string text(size_t(len), 'x');
        Owned<char> big(StrFormat("%s", text.c_str()));
        ASSERT_NE(big.get(), nullptr);
        EXPECT_EQ(std::string(big.get()), text) << "heap buffers grow until the text fits";
    }
}

TEST(Format, WideStrings)
{
    Owned<char16_t> v(WStrFormat(u"%d.%d", 1, 7));
    EXPECT_EQ(porttest::wide(v.get()), u"1.7");
    Owned<char16_t> ext(WStrFormat(u"%d.%d Adobe Extension Level %d", 1, 7, 3));
    EXPECT_EQ(porttest::wide(ext.get()), u"1.7 Adobe Extension Level 3");
    for (int len : { 255, 256, 300, 4096, 6000 }) {
        SCOPED_TRACE(len);
        const std::u16string text(size_t(len), u'w');
        Owned<char16_t> big(WStrFormat(u"%s", text.c_str()));
        ASSERT_NE(big.get(), nullptr);
        EXPECT_EQ(std::u16string(big.get()), text);
    }
}

TEST(Format, NoMemory)
{
    const std::u16string wideText(1000, u'w');
    struct Case
    {
        int succeeding;
        const char *why;
    } const kCases[] = {
        { 0, "the copy of a short text fails" },
        { 1, "the second heap buffer fails after the first was too small" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        AllocFailure fail(c.succeeding);
        if (c.succeeding == 0) {
            EXPECT_EQ(StrFormat("%d", 5), nullptr);
            // Sets the countdown to 0 again for the wide call. Both guards end by storing -1, so
            // injection is off once they are gone.
            AllocFailure again(0);
            EXPECT_EQ(WStrFormat(u"%d", 5), nullptr);
        } else {
            EXPECT_EQ(WStrFormat(u"%s", wideText.c_str()), nullptr);
        }
    }
}

TEST(Format, BoundedWideFormatting)
{
    struct Case
    {
        const char16_t *format;
        int32_t capacity;
        int32_t result;
        // Expected texts with an inner 0 need an explicit length, or the string would end there.
        std::u16string buffer; // the whole buffer afterwards; '#' marks untouched units
        const char *why;
    } const kCases[] = {
        { u"abc", 3, 3, u"abc#", "a text of exactly the capacity is not terminated" },
        { u"ab", 3, 2, std::u16string(u"ab\0#", 4), "terminated when a unit of room is left" },
        { u"abcd", 3, -1, u"abc#", "too long: -1 with a truncated, unterminated text" },
        { u"", 0, 0, u"####", "nothing to write and no room" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // One unit more than the largest capacity of 3, so a write past the limit would replace
        // the last '#'.
        std::u16string buf(4, u'#');
        EXPECT_EQ(vsn(buf.data(), c.capacity, c.format), c.result);
        EXPECT_EQ(buf, c.buffer);
    }
    char16_t buf[4];
    EXPECT_EQ(vsn(nullptr, 4, u"a"), -1) << "null buffer";
    EXPECT_EQ(vsn(buf, 4, nullptr), -1) << "null format";
}
