#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace ui;

// What another X client sees when it asks the clipboard for its targets.
TEST(PasteboardX11, OtherApplicationsSeeTheOfferedTypes)
{
    if (QGuiApplication::platformName() != "xcb" || QStandardPaths::findExecutable("xclip").isEmpty())
        GTEST_SKIP() << "needs an X server and xclip";
    Pasteboard::generalPasteboard()->setItems({ QVariantMap {
        { PasteboardType::kNoteLink, QByteArray("revuvivudivud://note/X") },
        { PasteboardType::kUTF8PlainText, QByteArray("plain") },
    } });
    QProcess xclip;
    xclip.start("xclip", { "-selection", "clipboard", "-t", "TARGETS", "-o" });
    // The clipboard owner is this process: keep its event loop turning while xclip asks.
    while (!xclip.waitForFinished(20))
        QCoreApplication::processEvents();
    const QString targets = QString::fromUtf8(xclip.readAllStandardOutput());
    EXPECT_TRUE(targets.contains("application/x-vellorance-note-link")) << targets.toStdString();
    EXPECT_TRUE(targets.contains("text/plain")) << targets.toStdString();
    EXPECT_FALSE(targets.contains("text/rtf")) << "no rich text was asked for";

    QProcess text;
    text.start("xclip", { "-selection", "clipboard", "-t", "text/plain", "-o" });
    while (!text.waitForFinished(20))
        QCoreApplication::processEvents();
    EXPECT_EQ(text.readAllStandardOutput(), QByteArray("plain"));
}
