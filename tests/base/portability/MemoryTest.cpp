/*
 * Checks the allocation and byte functions of the memory layer, including the failure injection
 * that other tests use through AllocFailure. It also defines writeFile, declared in
 * PortTestUtil.h, so tests that create files have to be linked with this code.
 */
#include "base/portability/Memory.h"
#include "PortTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace porttest {
std::string writeFile(const std::string &dir, const std::string &name, const std::string &bytes)
{
    const std::string path = dir + "/" + name;
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the path is returned. The folder must already exist.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}
} // namespace porttest

using porttest::AllocFailure;

TEST(Memory, AllocationSizes)
{
    struct Case
    {
        int32_t size;
        bool succeeds;
        const char *why;
    } const kCases[] = {
        { -1, false, "a negative size always fails" },
        { INT32_MIN, false, "the most negative size fails too" },
        { 0, true, "a zero-byte block is still a block, so null keeps meaning out of memory" },
        { 16, true, "ordinary block" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        void *p = MemAlloc(c.size);
        EXPECT_EQ(p != nullptr, c.succeeds);
        MemFree(p);
    }
}

TEST(Memory, ReallocKeepsContentsAndFailureLeavesOldBlock)
{
    auto *p = static_cast<char *>(MemAlloc(4));
    MemCopy(p, "abcd", 4);
    // The result is not stored in p, because a failed MemRealloc leaves the old block with its
    // owner.
    EXPECT_EQ(MemRealloc(p, -1), nullptr) << "negative size fails";
    {
        AllocFailure fail(0);
        EXPECT_EQ(MemRealloc(p, 64), nullptr) << "failure answers null";
    }
    EXPECT_EQ(MemCompare(p, "abcd", 4), 0) << "the old block is untouched after a failure";
    p = static_cast<char *>(MemRealloc(p, 64));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MemCompare(p, "abcd", 4), 0);
    p = static_cast<char *>(MemRealloc(p, 0));
    EXPECT_NE(p, nullptr) << "shrinking to 0 keeps an owned block instead of freeing it";
    MemFree(p);
    void *fresh = MemRealloc(nullptr, 8);
    EXPECT_NE(fresh, nullptr) << "a null block behaves like MemAlloc";
    MemFree(fresh);
    MemFree(nullptr); // ignored
}

TEST(Memory, CopyMoveSetCompare)
{
    char buf[8] = "abcdef";
    // Source and target share four bytes: "abcde" lands one place later and the first 'a' stays,
    // giving "aabcde".
    EXPECT_EQ(MemMove(buf + 1, buf, 5), buf + 1);
    EXPECT_STREQ(buf, "aabcde") << "overlapping move";
    EXPECT_EQ(MemSet(buf, 'x', 3), buf);
    EXPECT_STREQ(buf, "xxxcde");
    // As signed chars 0x80 would be -128 and sort below 0x01, so this pair reveals a signed
    // comparison.
    const unsigned char hi[] = { 0x80 }, lo[] = { 0x01 };
    EXPECT_GT(MemCompare(hi, lo, 1), 0) << "bytes compare unsigned";
    EXPECT_LT(MemCompare(lo, hi, 1), 0);
    EXPECT_EQ(MemCompare(lo, hi, 0), 0) << "zero count compares equal";
}

TEST(Memory, InjectedFailureCountsDown)
{
    AllocFailure fail(2);
    void *a = MemAlloc(1), *b = MemAlloc(1);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(MemAlloc(1), nullptr) << "the third allocation fails";
    MemFree(a);
    MemFree(b);
}
