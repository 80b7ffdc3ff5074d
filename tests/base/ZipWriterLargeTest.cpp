// The zip64 records of a book past 4 GiB, apart from the quick tests: deflating and testing that
// much takes tens of seconds (and minutes under the sanitizers, so this program runs without them).
#include "base/ZipWriter.h"
#include "support/OutsideTools.h"
#include "support/TestHome.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(ZipWriter, ABookPastFourGigabytesGetsZip64Sizes)
{
    // A sparse file: just past 4 GiB of zeros that take no room on disk and deflate to a few megabytes.
    const QString dir = QString::fromStdString(vltest::makeTempDir("zw64"));
    const QString big = dir + "/big.pdf";
    const qint64 size = (4096ll + 16) * 1024 * 1024;
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    }
    const QString zip = dir + "/big.zip";
    ZipWriter writer(zip, 1);
    ASSERT_TRUE(writer.addData(QStringLiteral("small.vellorances"), "store"));
    ASSERT_TRUE(writer.addFile(QStringLiteral("big.pdf"), big));
    ASSERT_TRUE(writer.finish());
    QFile::remove(big);

    const vltest::ToolRun info
        = vltest::runOutsideTool(QStringLiteral("zipinfo"), { QStringLiteral("-l"), zip });
    ASSERT_TRUE(info.ok()) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains(QString::number(size))) << info.out.toStdString();
    const vltest::ToolRun test
        = vltest::runOutsideTool(QStringLiteral("unzip"), { QStringLiteral("-tq"), zip });
    EXPECT_TRUE(test.ok()) << test.out.toStdString() << test.err.toStdString();
}
