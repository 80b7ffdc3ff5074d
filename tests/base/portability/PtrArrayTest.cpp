/*
 * Checks a growing array of pointers through its functions and its visible items, capacity and
 * elementSize fields. Appending grows the buffer in steps, while PtrArraySetCount grows it to the
 * exact count. A growth that cannot get memory must leave count, capacity and items as they were.
 */
#include "base/portability/PtrArray.h"
#include "PortTestUtil.h"

#include <gtest/gtest.h>

using porttest::AllocFailure;

namespace {
// Turns a number into a distinct pointer value for comparison; the arrays only store it, and it
// must not be dereferenced.
void *item(intptr_t i)
{
    return reinterpret_cast<void *>(i);
}
} // namespace

TEST(PtrArray, AppendGrowth)
{
    PtrArray *a = PtrArrayNew();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->items, nullptr);
    EXPECT_EQ(a->capacity, 0);
    EXPECT_EQ(a->elementSize, 8);
    struct Case
    {
        int32_t countAfter;
        // After the first 8, a full array grows to twice its capacity plus 2: 8 * 2 + 2 = 18, then
        // 38, 78 and 158.
        int32_t capacity;
        const char *why;
    } const kCases[] = {
        { 1, 8, "first append allocates 8" },
        { 8, 8, "8 items fit" },
        { 9, 18, "the ninth doubles plus two" },
        { 19, 38, "then 38" },
        { 39, 78, "then 78" },
        { 79, 158, "then 158" },
    };
    // Runs on through all cases, since they fill the same array and must stay in ascending order.
    intptr_t next = 1;
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        while (PtrArrayCount(a) < c.countAfter)
            ASSERT_EQ(PtrArrayAppend(a, item(next++)), 0);
        EXPECT_EQ(a->capacity, c.capacity);
    }
    for (int32_t i = 0; i < PtrArrayCount(a); ++i)
        ASSERT_EQ(PtrArrayAt(a, i), item(i + 1)) << "items keep their order through growth";
    PtrArrayFree(a);
}

TEST(PtrArray, SetCount)
{
    PtrArray *a = PtrArrayNew();
    for (intptr_t i = 1; i <= 3; ++i)
        PtrArrayAppend(a, item(i));
    ASSERT_EQ(a->capacity, 8);
    EXPECT_EQ(PtrArraySetCount(a, 20), 0);
    EXPECT_EQ(a->capacity, 20) << "grows to exactly the count asked for";
    EXPECT_EQ(PtrArrayCount(a), 20);
    EXPECT_EQ(PtrArrayAt(a, 2), item(3)) << "the first items are kept";
    EXPECT_EQ(PtrArraySetCount(a, 0), 0);
    EXPECT_EQ(a->capacity, 20) << "emptying keeps the buffer";
    EXPECT_EQ(PtrArraySetCount(a, -1), -1);
    PtrArrayAppend(a, item(7));
    // Index 0 shows that the refused count of -1 left the array empty.
    EXPECT_EQ(PtrArrayAt(a, 0), item(7));
    PtrArrayFree(a);
}

TEST(PtrArray, NullAndNoMemory)
{
    EXPECT_EQ(PtrArrayCount(nullptr), 0);
    PtrArrayFree(nullptr);
    PtrArray *a = PtrArrayNew();
    // Fills the capacity of 8 exactly, so the next append has to allocate.
    for (intptr_t i = 1; i <= 8; ++i)
        PtrArrayAppend(a, item(i));
    {
        AllocFailure fail(0);
        EXPECT_EQ(PtrArrayNew(), nullptr);
        EXPECT_EQ(PtrArrayAppend(a, item(9)), -1) << "growth fails";
        EXPECT_EQ(PtrArraySetCount(a, 50), -1);
    }
    EXPECT_EQ(PtrArrayCount(a), 8) << "a failed growth changes nothing";
    EXPECT_EQ(a->capacity, 8);
    EXPECT_EQ(PtrArrayAt(a, 7), item(8));
    PtrArrayFree(a);
}
