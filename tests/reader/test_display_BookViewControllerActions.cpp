// The reader's copy against a real X clipboard: what another program pastes after a text and
// after an area selection is copied.
#include "reader/MenuFixture.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace vltest;

namespace {

// What xclip reads of the clipboard as `target`. The clipboard owner is this process: its event
// loop keeps turning while xclip asks.
QByteArray clipboard(const QString &target)
{
    QProcess xclip;
    xclip.start("xclip", { "-selection", "clipboard", "-t", target, "-o" });
    while (!xclip.waitForFinished(20))
        QCoreApplication::processEvents();
    return xclip.readAllStandardOutput();
}

class CopyXvfbTest : public PlatformMenuTest
{
};

} // namespace

TEST_F(CopyXvfbTest, OtherProgramsPasteTheTrimmedTextOrThePngOfAnArea)
{
    ASSERT_FALSE(
        QGuiApplication::platformName() != "xcb" || QStandardPaths::findExecutable("xclip").isEmpty())
        << "needs an X server and xclip";
    ASSERT_TRUE(select({ 56, 764 }, { 60, 751 }, true)) << "the reader makes no selection from a request";
    reader->performMenuAction("copy:", {});
    const QString text = QString::fromUtf8(clipboard("UTF8_STRING"));
    EXPECT_TRUE(text.startsWith("Page 1 line 1")) << text.toStdString();
    EXPECT_FALSE(text.endsWith('\n')) << "no trailing line break";

    ASSERT_TRUE(select({ 50, 775 }, { 400, 700 }, false));
    reader->performMenuAction("copy:", {});
    const QList<QByteArray> targets = clipboard("TARGETS").split('\n');
    EXPECT_TRUE(targets.contains("image/png")) << clipboard("TARGETS").toStdString();
    EXPECT_TRUE(clipboard("image/png").startsWith("\x89PNG\r\n\x1a\n")) << "the PNG signature";
}
