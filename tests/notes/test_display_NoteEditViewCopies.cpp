// The card editor's commands against a real X clipboard and the real comment editor: what copy
// link, copy URL and cut offer other programs, and which commands end comment editing first.
#include "NoteEditCommandsFixture.h"

#include "notes/comments/NotePopoverEditor.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/Button.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

using vltest::NoteEditCommandsTest;

namespace {
// The targets another program sees on the clipboard, as xclip lists them, sorted.
QStringList clipboardTargets()
{
    QProcess xclip;
    xclip.start("xclip", { "-selection", "clipboard", "-t", "TARGETS", "-o" });
    // The clipboard owner is this process: keep its event loop turning while xclip asks.
    while (!xclip.waitForFinished(20))
        QCoreApplication::processEvents();
    QStringList targets = QString::fromUtf8(xclip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    targets.sort();
    return targets;
}
} // namespace

TEST_F(NoteEditCommandsTest, CopyLinkCopyUrlAndCutOfferExactlyTheirTypes)
{
    ASSERT_FALSE(
        QGuiApplication::platformName() != "xcb" || QStandardPaths::findExecutable("xclip").isEmpty())
        << "needs an X server and xclip";
    NoteEditView &e = openOne({ { "highlight_text", "an excerpt" } });
    // What X11 offers of any owner, and the text targets Qt derives from plain text.
    const QStringList x11 { "MULTIPLE", "SAVE_TARGETS", "TARGETS", "TIMESTAMP" };
    const QStringList text { "STRING", "TEXT", "UTF8_STRING", "text/plain", "text/plain;charset=utf-8" };
    const QString link = ui::PasteboardTypes::kNoteLinkMime;
    const QString items = ui::PasteboardTypes::kItemListMime;
    struct Case
    {
        const char *why;
        void (NoteEditView::*command)();
        QStringList targets;
    };
    const Case cases[] = {
        { "copy link: the note link, the note's text and its rich text", &NoteEditView::copyLink,
            x11 + text + QStringList { link, items, "text/html", "text/rtf" } },
        { "copy URL: the URL as text alone", &NoteEditView::copyUrl, x11 + text + QStringList { items } },
        { "cut: the note link alone", &NoteEditView::cutNote, x11 + QStringList { link, items } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ui::Pasteboard::generalPasteboard()->setItems({});
        (e.*c.command)();
        QStringList expected = c.targets;
        expected.sort();
        EXPECT_EQ(clipboardTargets(), expected);
    }
}

TEST_F(NoteEditCommandsTest, AudioKeepsTheCommentEditorOpenWhileImagesTagsAndTheMenuCloseIt)
{
    struct Case
    {
        const char *why;
        std::function<void(NoteEditView &)> command;
        bool stillCommenting;
    };
    const Case cases[] = {
        { "an audio comment goes beside the text", [](NoteEditView &e) { e.addAudio(); }, true },
        { "a picture ends the text first", [](NoteEditView &e) { e.addImage(); }, false },
        { "tags end the text first", [](NoteEditView &e) { e.changeTag(e.tagButton()); }, false },
        { "the more menu ends the text first", [](NoteEditView &e) { e.moreMenu(e.moreButton()); }, false },
    };
    NoteEditView &e = openOne();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        e.dismissPopover(false);
        fnd::Clock::advance(500); // the previous editor leaves
        e.startNoteEditMode({});
        ASSERT_TRUE(e.isCommenting());
        trace.clear();
        c.command(e);
        EXPECT_EQ(e.isCommenting(), c.stillCommenting);
        fnd::Clock::advance(200);
        if (c.stillCommenting)
            EXPECT_TRUE(NotePopoverEditor::editing()) << "0.2 s later the card opens the recorder";
        NotePopoverEditor::dismiss();
        e.endNoteEditMode(false);
    }
}
