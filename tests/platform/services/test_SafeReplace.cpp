// A finished export replaces what the user chose only once its copy is complete: files and
// folders, a copy that fails part-way leaves the old one whole and no hidden leftovers.
#include "platform/services/SafeReplace.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Creates the parent folders first: section 0 to -2 drops the last path part, so "x/n.oo3/abc.png"
// makes "x/n.oo3". An existing file is truncated, which lets a test restore a known content. A
// failed ASSERT here leaves only this helper, not the calling test.
void put(const QString &path, const QByteArray &data)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

// A missing file reads as a marker text, so a comparison can tell it from an empty one.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The names in `folder`, hidden ones included.
QStringList names(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class SafeReplaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = QString::fromStdString(vltest::makeTempDir("replace"));
        QDir().mkpath(dir + "/chosen");
    }
    // The fault hook is static and outlives the fixture, so it is cleared here, even when a test
    // stops early, or later tests would see copies fail.
    void TearDown() override { services::SafeReplace::setCopyFaultForTesting({}); }
    QString dir;
};

} // namespace

TEST_F(SafeReplaceTest, AFileOrFolderReplacesTheOldOneAndTheSourceStays)
{
    put(dir + "/work/new.docx", "new document");
    put(dir + "/chosen/a.docx", "old document");
    ASSERT_TRUE(services::SafeReplace::replace(dir + "/work/new.docx", dir + "/chosen/a.docx"));
    EXPECT_EQ(read(dir + "/chosen/a.docx"), "new document");
    EXPECT_EQ(read(dir + "/work/new.docx"), "new document") << "the source is copied, not moved";

    put(dir + "/work/n.oo3/contents.xml", "new outline");
    put(dir + "/work/n.oo3/abc.png", "picture");
    put(dir + "/chosen/b.oo3/contents.xml", "old outline");
    // This name exists only in the old folder, so a replace that merged the two folders would
    // leave it behind and show in the listing below.
    put(dir + "/chosen/b.oo3/stale.png", "stale");
    ASSERT_TRUE(services::SafeReplace::replace(dir + "/work/n.oo3", dir + "/chosen/b.oo3"));
    EXPECT_EQ(names(dir + "/chosen/b.oo3"), QStringList({ "abc.png", "contents.xml" }))
        << "nothing of the old folder is left in the new one";
    EXPECT_EQ(read(dir + "/chosen/b.oo3/contents.xml"), "new outline");

    // The target does not exist yet: replace() must also work with nothing to replace.
    ASSERT_TRUE(services::SafeReplace::replace(dir + "/work/n.oo3", dir + "/chosen/fresh.oo3"));
    EXPECT_EQ(names(dir + "/chosen"), QStringList({ "a.docx", "b.oo3", "fresh.oo3" }))
        << "no hidden leftovers";
}

TEST_F(SafeReplaceTest, ACopyThatFailsLeavesTheOldOneWholeAndNothingBeside)
{
    struct Case
    {
        const char *why;
        QString source, target;
        QString failing; // the source file whose copy fails
    };
    put(dir + "/work/new.docx", "new document");
    put(dir + "/work/n.oo3/contents.xml", "new outline");
    // The name sorts after contents.xml, so a copy made in name order has already written one file
    // when this one fails.
    put(dir + "/work/n.oo3/z.png", "picture");
    const Case cases[] = {
        { "a file whose copy fails", dir + "/work/new.docx", dir + "/chosen/a.docx", dir + "/work/new.docx" },
        { "a folder whose last file fails", dir + "/work/n.oo3", dir + "/chosen/b.oo3",
            dir + "/work/n.oo3/z.png" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Both targets are written afresh for each case, so one case cannot pass on what another
        // left behind.
        put(dir + "/chosen/a.docx", "old document");
        put(dir + "/chosen/b.oo3/contents.xml", "old outline");
        // The hook keeps its own copy of the path, because it stays installed after this pass of
        // the loop and must not refer to the case.
        const QString failing = c.failing;
        services::SafeReplace::setCopyFaultForTesting(
            [failing](const QString &path) { return path == failing; });
        EXPECT_FALSE(services::SafeReplace::replace(c.source, c.target));
        EXPECT_EQ(read(dir + "/chosen/a.docx"), "old document");
        EXPECT_EQ(read(dir + "/chosen/b.oo3/contents.xml"), "old outline");
        // The listing includes hidden names, so a half-made copy left beside the targets would
        // fail here.
        EXPECT_EQ(names(dir + "/chosen"), QStringList({ "a.docx", "b.oo3" }));
    }
    // With the hook cleared, the failure below can come only from the missing source.
    services::SafeReplace::setCopyFaultForTesting({});
    EXPECT_FALSE(services::SafeReplace::replace(dir + "/work/missing.docx", dir + "/chosen/a.docx"));
    EXPECT_EQ(read(dir + "/chosen/a.docx"), "old document");
}
