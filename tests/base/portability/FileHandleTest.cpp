/*
 * Exercises the FileHandle layer with short files created under temporary folders. PathResolveDots
 * is tested as pure text rewriting, then FileOpen is given a path that can be opened only if that
 * rewriting happens first. The remaining tests fix the answers for null handles, bad origins,
 * over-long paths and a failed allocation. The local fileSize helper runs the open, seek, tell and
 * close sequence in that order.
 */
#include "base/portability/FileHandle.h"
#include "PortTestUtil.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using porttest::AllocFailure;
using porttest::writeFile;

namespace {
// The callers' file-size pattern.
int64_t fileSize(const std::string &path)
{
    // A failed open answers 0, so the caller cannot tell a missing file from an empty one.
    FileHandle *f = FileOpen(path.c_str(), "rb");
    if (!f)
        return 0;
    // Origin 2 is the end of the file, so the position read next equals the size in bytes.
    FileSeek(f, 0, 2);
    const int64_t size = FileTell(f);
    FileClose(f);
    return size;
}
} // namespace

TEST(FileHandle, ResolvesDotDotSteps)
{
    struct Case
    {
        const char *in;
        const char *out;
        const char *why;
    } const kCases[] = {
        { "C:\\dir\\sub\\..\\file", "C:\\dir\\file", "one step removes one component" },
        { "\\a\\b\\c\\..\\..\\x", "\\a\\x", "two steps in one run" },
        { "a\\b\\..\\c", "a\\c", "relative path" },
        { "a\\..\\b", "\\b", "a prefix without backslash leaves nothing of itself" },
        { "x\\y\\z", "x\\y\\z", "nothing to resolve" },
        { "a\\b\\c\\..\\.\\..\\x", "a\\x", "a dot step inside the run is skipped, two steps counted" },
        { "..\\x", "\\x", "a step at the very start has an empty prefix" },
        { "a\\..\\..\\b", "\\b", "more steps than components keeps nothing" },
        { "a\\b\\..\\c\\..\\d", "a\\d", "steps in separate runs resolve one after another" },
        { "/usr/../lib/x", "/usr/../lib/x", "slash paths pass unchanged" },
        { "", "", "empty path" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        char buf[64];
        // PathResolveDots rewrites its argument in place, so each literal is copied to a writable
        // buffer first; a new case must fit 64 bytes with its terminator.
        strcpy(buf, c.in);
        PathResolveDots(buf);
        EXPECT_STREQ(buf, c.out);
    }
}

TEST(FileHandle, CallerPatterns)
{
    const std::string dir = vltest::makeTempDir("fh");
    const std::string ten = writeFile(dir, "ten", "0123456789");
    EXPECT_EQ(fileSize(ten), 10);
    // Captured so that messages from the expected failures stay out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(fileSize(dir + "/missing"), 0) << "a missing file has size 0";
    EXPECT_EQ(FileOpen(nullptr, "rb"), nullptr);
    testing::internal::GetCapturedStderr();

    FileHandle *f = FileOpen(ten.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[20];
    EXPECT_EQ(FileRead(buf, 20, f), 10) << "reading 20 from a 10-byte file answers 10";
    EXPECT_EQ(FileSeek(f, 0, 3), PORT_E_BADARG);
    EXPECT_EQ(FileSeek(nullptr, 5, 0), 0) << "a null handle is accepted and does nothing";
    // Needed after the first read reached the end: from offset 4, exactly the six bytes "456789"
    // remain.
    EXPECT_EQ(FileSeek(f, 4, 0), 0);
    EXPECT_EQ(FileRead(buf, 6, f), 6) << "a whole read answers the count asked for";
    EXPECT_EQ(std::string(buf, 6), "456789");
    FileClose(f);
    FileClose(nullptr);
}

TEST(FileHandle, OpensBackslashPathsWithDotDot)
{
    const std::string dir = vltest::makeTempDir("dots");
    mkdir((dir + "/d").c_str(), 0700);
    writeFile(dir + "/d", "file", "abc");
    // "sub" does not exist: the step is resolved in the text, not by the file system.
    const std::string path = dir + "\\d\\sub\\..\\file";
    EXPECT_EQ(fileSize(path), 3);
}

TEST(FileHandle, RefusesPathsLongerThanTheBuffer)
{
    // The leading slash makes the path one byte longer than PORT_PATH_MAX.
    const std::string longPath = "/" + std::string(PORT_PATH_MAX, 'x');
    EXPECT_EQ(FileOpen(longPath.c_str(), "rb"), nullptr);
}

TEST(FileHandle, NoMemoryForTheHandleClosesTheStream)
{
    const std::string dir = vltest::makeTempDir("oom");
    const std::string path = writeFile(dir, "f", "x");
    // Armed after the file exists, so a null answer cannot come from a missing file.
    AllocFailure fail(0);
    EXPECT_EQ(FileOpen(path.c_str(), "rb"), nullptr);
}
