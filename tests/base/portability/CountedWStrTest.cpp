/*
 * Checks that a counted wide string keeps its count just before the pointer handed out and a
 * terminator after the text, so that the same pointer also serves as a plain wide string.
 */
#include "base/portability/CountedWStr.h"
#include "PortTestUtil.h"
#include "base/portability/WideStrings.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CountedWStr, Layout)
{
    // A count of 0 still gives a real block with a terminator, not null.
    for (uint32_t n : { 0u, 1u, 5u, 300u }) {
        SCOPED_TRACE(n);
        char16_t *s = CountedWStrNew(n);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(CountedWStrCount(s), n);
        uint64_t raw;
        std::memcpy(&raw, reinterpret_cast<uint8_t *>(s) - 8, 8);
        EXPECT_EQ(raw, n) << "the count sits in the 8 bytes before the text";
        EXPECT_EQ(WStrLen(s), 0) << "all units are 0";
        EXPECT_EQ(s[n], 0) << "terminator after n units";
        for (uint32_t i = 0; i < n; ++i)
            s[i] = u'a';
        EXPECT_EQ(WStrLen(s), int32_t(n)) << "the text reads as a plain wide string";
        CountedWStrFree(s);
    }
    CountedWStrFree(nullptr);
    // Set up last, because allocations made after it are meant to fail.
    porttest::AllocFailure fail(0);
    EXPECT_EQ(CountedWStrNew(4), nullptr);
}
