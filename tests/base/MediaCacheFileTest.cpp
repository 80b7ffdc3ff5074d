// The media file cache's names: which keys may name a file, and where that file lives.
#include "base/MediaCacheFile.h"

#include "platform/foundation/StandardFolders.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(MediaCacheFile, OnlyLowerCaseHexKeysOfThirtyTwoNameFiles)
{
    struct Case
    {
        QString key;
        bool ok;
        const char *why;
    };
    // The row of 31 letters plus a line break is 32 characters long, so a length check alone would
    // let it through; the refusal has to come from looking at the characters.
    const Case cases[] = {
        { QString(32, u'0'), true, "32 hex digits" },
        { QStringLiteral("0123456789abcdef0123456789abcdef"), true, "every hex digit" },
        { QString(32, u'A'), false, "upper case: another key for the same bytes" },
        { QString(31, u'a'), false, "too short" },
        { QString(33, u'a'), false, "too long" },
        { QString(), false, "empty" },
        { QStringLiteral("../../../../tmp/evil0123456789abcdef0"), false, "path separators" },
        { QString(32, u'g'), false, "not hex" },
        { QString(31, u'a') + u'\n', false, "a trailing line break is not a digit" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(MediaCacheFile::isMediaKey(c.key), c.ok);
        // path() answers an empty string for a refused key, so a caller sees the refusal without
        // asking isMediaKey() first.
        EXPECT_EQ(MediaCacheFile::path(c.key).isEmpty(), !c.ok);
    }
}

TEST(MediaCacheFile, PathIsInTheCacheFolderWhichItCreates)
{
    const QString folder = fnd::StandardFolders::cacheFolder() + QStringLiteral("/MediaCacheFiles");
    // Starts without the folder, so the isDir() check at the end holds only if path() made it. The
    // comparison in between makes that call and has to stay before the check.
    QDir(folder).removeRecursively();
    const QString key(32, u'c');
    EXPECT_EQ(
        MediaCacheFile::path(key), folder + QStringLiteral("/media_") + key + QStringLiteral(".xcache"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

} // namespace
