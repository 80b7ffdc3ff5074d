/*
 * Checks the thin layer over stdio streams against real files in temporary folders. FileOpenRaw
 * converts separators before it opens, and logs the converted path on failure. The other tests fix
 * the path length limit and the results of reading, seeking and telling, where bad arguments are
 * kept apart from stream errors.
 */
#include "base/portability/RawFile.h"
#include "PortTestUtil.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using porttest::writeFile;

TEST(RawFile, BackslashesBecomeSlashes)
{
    const std::string dir = vltest::makeTempDir("raw");
    mkdir((dir + "/a").c_str(), 0700);
    mkdir((dir + "/a/b").c_str(), 0700);
    writeFile(dir + "/a/b", "c", "xyz");
    // The literals are escaped, so four backslashes in the source are two in the path. A pair
    // becomes one slash and a leftover single one becomes another, which is why three give two
    // slashes.
    struct Case
    {
        std::string path;
        bool opens;
        const char *why;
    } const kCases[] = {
        { dir + "/a\\\\b\\c", true, "a doubled backslash is one separator, a single one too" },
        { dir + "\\a\\b\\c", true, "single backslashes" },
        { dir + "/a/b/c", true, "slashes pass unchanged" },
        { dir + "/a\\\\\\b/c", true, "three backslashes give two slashes, still naming the folder" },
        { dir + "/a\\b\\missing", false, "a missing file" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        FILE *f = FileOpenRaw(c.path.c_str(), "rb");
        EXPECT_EQ(f != nullptr, c.opens);
        // Also runs for the missing file, where f is null and the call does nothing.
        FileCloseRaw(f);
    }
    EXPECT_EQ(FileOpenRaw(nullptr, "rb"), nullptr);
    FileCloseRaw(nullptr); // ignored
}

TEST(RawFile, FailureLogsTheConvertedPath)
{
    const std::string dir = vltest::makeTempDir("rawlog");
    testing::internal::CaptureStderr();
    EXPECT_EQ(FileOpenRaw((dir + "\\nope").c_str(), "rb"), nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    // The path was passed with a backslash before "nope", so finding a slash there proves that the
    // converted text is logged.
    EXPECT_NE(log.find("can't load file " + dir + "/nope"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "one line: " << log;
}

namespace {
// A file whose path is exactly `length` bytes, inside nested folders of dir.
std::string pathOfLength(const std::string &dir, size_t length)
{
    std::string path = dir;
    // Adds folders of 201 bytes, slash included, while more than 222 bytes are missing. The file
    // name then takes 221 bytes at most, which keeps it below the usual 255-byte limit for one
    // name. From a dir of 30 bytes and a length of 2,047, nine folders give 1,839 bytes, and a
    // slash and 207 'f' fill the rest. dir must be shorter than length.
    while (path.size() + 1 + 200 + 1 + 20 < length) {
        path += "/" + std::string(200, 'd');
        // The result is ignored, because a second call for the same dir meets folders that already
        // exist.
        mkdir(path.c_str(), 0700);
    }
    path += "/";
    path += std::string(length - path.size(), 'f');
    return path;
}
} // namespace

TEST(RawFile, PathLimitIs2047Bytes)
{
    const std::string dir = vltest::makeTempDir("long");
    const std::string fits = pathOfLength(dir, PORT_PATH_MAX);
    const std::string tooLong = pathOfLength(dir, PORT_PATH_MAX + 1);
    ASSERT_EQ(fits.size(), 2047u);
    // writeFile opens the path directly, without the layer's limit, so the over-long file really
    // exists and its refusal below comes from the length alone.
    writeFile(fits.substr(0, fits.rfind('/')), fits.substr(fits.rfind('/') + 1), "x");
    writeFile(tooLong.substr(0, tooLong.rfind('/')), tooLong.substr(tooLong.rfind('/') + 1), "x");

    FILE *f = FileOpenRaw(fits.c_str(), "rb");
    EXPECT_NE(f, nullptr) << "2,047 bytes fit";
    FileCloseRaw(f);
    testing::internal::CaptureStderr();
    EXPECT_EQ(FileOpenRaw(tooLong.c_str(), "rb"), nullptr)
        << "2,048 bytes are refused though the file exists";
    EXPECT_NE(testing::internal::GetCapturedStderr().find("can't load file"), std::string::npos);
}

TEST(RawFile, ReadCounts)
{
    const std::string dir = vltest::makeTempDir("read");
    const std::string path = writeFile(dir, "four", "abcd");
    struct Case
    {
        bool nullBuffer;
        int32_t count;
        int32_t expected;
        const char *why;
    } const kCases[] = {
        { false, 10, 4, "a short read at the end of the file answers the bytes read" },
        { false, 4, 4, "a full read answers the count" },
        { false, 0, 0, "nothing asked, nothing read" },
        { true, 0, 0, "a null buffer with count 0 is fine" },
        { true, 5, PORT_E_BADARG, "a null buffer with a count is a bad argument" },
        { false, -1, PORT_E_BADARG, "a negative count is a bad argument" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        FILE *f = FileOpenRaw(path.c_str(), "rb");
        char buf[16] = {};
        EXPECT_EQ(FileReadRaw(c.nullBuffer ? nullptr : buf, c.count, f), c.expected);
        FileCloseRaw(f);
    }
    // Append mode gives a stream that cannot be read and, unlike "wb", leaves the file's contents
    // in place.
    FILE *writeOnly = FileOpenRaw(path.c_str(), "ab");
    char buf[4];
    EXPECT_EQ(FileReadRaw(buf, 4, writeOnly), -1) << "a stream error is told apart from a short read";
    FileCloseRaw(writeOnly);
}

TEST(RawFile, SeekAndTell)
{
    const std::string dir = vltest::makeTempDir("seek");
    const std::string path = writeFile(dir, "ten", "0123456789");
    FILE *f = FileOpenRaw(path.c_str(), "rb");
    // The cases share one stream and depend on their order: 3 from the start, plus 2 is 5, then
    // one before the end of 10 bytes is 9. Refused seeks must leave it at 9.
    struct Case
    {
        int32_t offset, origin, result;
        int64_t position;
        const char *why;
    } const kCases[] = {
        { 3, 0, 0, 3, "from the start" },
        { 2, 1, 0, 5, "from the current position" },
        { -1, 2, 0, 9, "from the end" },
        { 1, 3, PORT_E_BADARG, 9, "origin 3 is refused and the stream stays put" },
        { 1, -1, PORT_E_BADARG, 9, "a negative origin is refused too" },
        { -20, 0, -1, 9, "the platform refuses a position before the start" },
        { 0, 2, 0, 10, "the end of the file gives its size" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(FileSeekRaw(f, c.offset, c.origin), c.result);
        EXPECT_EQ(FileTellRaw(f), c.position);
    }
    FileCloseRaw(f);
}
