// A note copied to the X clipboard, as another program reads it with xclip: the clipboard offers
// the first value (the excerpt picture) under its common type and the whole list of values under
// our own list type, which reads back as excerpt picture, excerpt text, title, then the comments
// in order.
#include "tests/notes/comments/CommentEditFixture.h"

#include "base/MD5Additions.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "support/PngBytes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

using commenttest::CommentEditTest;
namespace type = ui::PasteboardType;

namespace {

using vltest::pngOf;

// What xclip reads from the clipboard under `target`. This program owns the clipboard, so its
// event loop runs while xclip waits for the answer.
QByteArray xclip(const QString &target)
{
    QProcess p;
    p.start(QStringLiteral("xclip"), { "-o", "-selection", "clipboard", "-t", target });
    const QDeadlineTimer deadline(30000);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        p.waitForFinished(10);
    }
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

} // namespace

TEST_F(CommentEditTest, ACopiedNoteReachesOtherProgramsInOrder)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "the X clipboard is what other programs read";
    QImage excerpt(6, 6, QImage::Format_RGB32);
    excerpt.fill(Qt::yellow);
    const QByteArray excerptPng = pngOf(excerpt);
    tool()->setMedia(excerptPng, DataMD5Hex(excerptPng));
    const QByteArray wav("RIFF\x24\0\0\0WAVEfmt ", 16);
    tool()->setMedia(wav, DataMD5Hex(wav));
    note->setHighlight_pic({ { "paint", DataMD5Hex(excerptPng) } });
    note->setHighlight_text("the excerpt");
    note->setNotetitle("Title");
    note->setNotesAndUpdateMediaList({ QVariantMap { { "type", "TextNote" }, { "text", "first" } },
        QVariantMap { { "type", "AudioNote" }, { "audio", DataMD5Hex(wav) } },
        QVariantMap { { "type", "HtmlNote" }, { "text", "second" }, { "html", "<b>second</b>" } } });
    NotePopoverEditor::copyHighlight(note);

    const QStringList targets = QString::fromUtf8(xclip("TARGETS")).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(targets.contains("image/png")) << targets.join(' ').toStdString();
    ASSERT_TRUE(targets.contains(ui::PasteboardTypes::kItemListMime)) << targets.join(' ').toStdString();

    const QImage first = QImage::fromData(xclip("image/png"), "PNG");
    EXPECT_EQ(first.size(), QSize(6, 6));
    EXPECT_EQ(first.pixelColor(2, 2), QColor(Qt::yellow)) << "the excerpt picture first";

    QMimeData read;
    read.setData(ui::PasteboardTypes::kItemListMime, xclip(ui::PasteboardTypes::kItemListMime));
    QStringList offered;
    for (const QVariantMap &item : ui::Pasteboard::itemsFromMimeData(&read)) {
        ASSERT_EQ(item.size(), 1);
        offered << (item.firstKey() == type::kPlainText ? item.first().toString() : item.firstKey());
    }
    EXPECT_EQ(
        offered, QStringList({ type::kPNG, "the excerpt", "Title", "first", type::kWaveAudio, "second" }));
}
