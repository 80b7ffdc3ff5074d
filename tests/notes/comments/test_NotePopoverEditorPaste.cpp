// Paste into a note and copy of a note through the general pasteboard: a note link (bare or any
// of the note URL forms) merges the linked note and wins over text; the note itself, an ancestor
// or a vanished note is refused; text and pictures become new comment items, saved but outside
// the undo steps; a copy offers the excerpt picture, the excerpt text, the title and the comments
// in order.
#include "tests/notes/comments/CommentEditFixture.h"

#include "base/MD5Additions.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "support/PngBytes.h"

#include <QBuffer>
#include <QImage>

using commenttest::CommentEditTest;
namespace type = ui::PasteboardType;

namespace {

// The tests and the editor meet on this shared board: a paste test fills it before calling the
// editor, and the copy test reads back what the editor put there.
ui::Pasteboard &board()
{
    return *ui::Pasteboard::generalPasteboard();
}

using vltest::pngOf;

// The ids of the notes merged into `note` (its items that came from another note), in order.
QStringList linkedIds(const CvBookNote &note)
{
    QStringList ids;
    // Items without a "noteid" are the note's own comments and are left out.
    for (const QVariant &v : note.notes())
        if (v.toMap().contains("noteid"))
            ids << v.toMap().value("noteid").toString();
    return ids;
}

} // namespace

TEST_F(CommentEditTest, ANoteLinkInAnyFormMergesTheLinkedNoteAndTheTextIsIgnored)
{
    // The same id in four spellings. Each must lead to the same merge, so the checks in the loop
    // are shared.
    const QList<std::pair<const char *, QString>> forms {
        { "a bare noteid", "M1" },
        { "the copy URL", CvBookNote::noteCopyUrl("M1") },
        { "the cut URL", CvBookNote::noteCutUrl("M1") },
        { "the note URL", CvBookNote::noteUrl("M1") },
    };
    for (const auto &[name, link] : forms) {
        SCOPED_TRACE(name);
        // The round before merged M1 into this note. Emptying the list makes the single id
        // expected below the work of this round alone.
        note->setNotesAndUpdateMediaList({});
        auto member = makeNote("M1");
        member->setNotetitle("member");
        // The member is stored before the paste, so the lookup by id has a saved note to find.
        ASSERT_TRUE(EditCommit::save().isStored());
        // Link and text lie in the same pasteboard item, so the editor has to choose between them,
        // and the link must win.
        board().setItems(
            { { { type::kNoteLink, link.toUtf8() }, { type::kPlainText, QStringLiteral("ignored") } } });
        posted.clear();
        NotePopoverEditor::pasteHighlight(note);
        EXPECT_EQ(linkedIds(*note), QStringList { "M1" });
        EXPECT_EQ(editor().note(), note);
        EXPECT_FALSE(sql("SELECT hex(notes) FROM e_BookNote WHERE noteid = 'N1'").isEmpty()) << "saved";
        // The refresh is the whole list: a merge announces no new comment item.
        EXPECT_EQ(posted, QStringList { notif::kRefreshAfterDBChange });
        EXPECT_FALSE(note->notes().value(0).toMap().value("text").toString().contains("ignored"));
        // The next form starts from a fresh member.
        if (auto left = tool()->getNoteFromId("M1"))
            main()->deleteObject(left);
        // Saves the deletion too, so that the next round can make a note with the id M1 again.
        ASSERT_TRUE(EditCommit::save().isStored());
    }
}

TEST_F(CommentEditTest, ALinkToTheNoteItselfOrAnAncestorIsRefused)
{
    auto parent = makeNote("P1");
    // Makes P1 the parent of the note under test. Merging it would fold a note into its own
    // descendant.
    parent->addChild(note);
    ASSERT_TRUE(EditCommit::save().isStored());
    for (const QString id : { "N1", "P1" }) {
        SCOPED_TRACE(qPrintable(id));
        board().setItems({ { { type::kNoteLink, id.toUtf8() } } });
        // Taken before the paste, so the check covers the stored list as well as the list in
        // memory.
        const QString before = storedNotes();
        NotePopoverEditor::pasteHighlight(note);
        EXPECT_TRUE(linkedIds(*note).isEmpty());
        EXPECT_EQ(storedNotes(), before);
        EXPECT_TRUE(tool()->getNoteFromId("P1")) << "the ancestor stays";
    }
}

TEST_F(CommentEditTest, ALinkToAVanishedNoteIsClearedFromThePasteboardAndNothingIsPasted)
{
    // No note has this id. The words beside it must not be pasted in its place during the same
    // call.
    board().setItems(
        { { { type::kNoteLink, QByteArray("GONE") }, { type::kPlainText, QStringLiteral("words") } } });
    NotePopoverEditor::pasteHighlight(note);
    EXPECT_TRUE(note->notes().isEmpty());
    // Only the dead link leaves the board, and the text stays there for a later paste.
    EXPECT_FALSE(board().containsPasteboardTypes({ type::kNoteLink }));
    EXPECT_EQ(board().string(), "words") << "the other data stays";
}

TEST_F(CommentEditTest, PastedTextAndPicturesBecomeNewItemsWithoutAnUndoStep)
{
    board().setItems({ { { type::kPlainText, QStringLiteral("pasted words") } } });
    NotePopoverEditor::pasteHighlight(note);
    // The full expected item: text and type and nothing else, so an added author would fail the
    // comparison.
    const QVariantMap text { { "text", "pasted words" }, { "type", "TextNote" } };
    EXPECT_EQ(note->notes(), QVariantList { text });

    QImage picture(12, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    board().setImage(picture);
    NotePopoverEditor::pasteHighlight(note);
    ASSERT_EQ(note->notes().size(), 2);
    const QVariantMap rich = note->notes().at(1).toMap();
    // Follows the item's media list to the stored bytes and hashes those, instead of believing the
    // recorded hash. The html below must name this computed value, which ties the tag, the list
    // and the stored picture together.
    const QString hash = DataMD5Hex(
        tool()->getMediaFromHash(rich.value("medialst").toList().value(0).toMap().value("hash").toString()));
    EXPECT_EQ(rich.value("type"), "HtmlNote");
    EXPECT_EQ(rich.value("text"), "");
    EXPECT_EQ(
        rich.value("html"), QStringLiteral("<en-media type=\"image/png\" hash=\"%1\"></en-media>").arg(hash));
    EXPECT_EQ(tool()->getImageFromHash(hash).size(), QSize(12, 8));
    EXPECT_FALSE(rich.contains("author")) << "a paste writes no author";
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo());
    // The row is counted only if its notes column is filled, so "1" shows that the paste was saved
    // even though it opened no undo step.
    EXPECT_TRUE(sql("SELECT count(*) FROM e_BookNote WHERE noteid = 'N1' AND notes IS NOT NULL") == "1");
}

TEST_F(CommentEditTest, ACopyOffersExcerptPictureExcerptTextTitleAndCommentsInOrder)
{
    QImage excerpt(6, 6, QImage::Format_RGB32);
    excerpt.fill(Qt::yellow);
    const QByteArray excerptPng = pngOf(excerpt);
    tool()->setMedia(excerptPng, DataMD5Hex(excerptPng));
    QImage paint(5, 5, QImage::Format_RGB32);
    paint.fill(Qt::red);
    const QByteArray paintPng = pngOf(paint);
    tool()->setMedia(paintPng, DataMD5Hex(paintPng));
    // The length is given because the bytes contain zeros: 4 for RIFF, 4 for the size field and 8
    // for "WAVEfmt " make 16. Without it the array would end at the first zero.
    const QByteArray wav("RIFF\x24\0\0\0WAVEfmt ", 16);
    tool()->setMedia(wav, DataMD5Hex(wav));
    note->setHighlight_pic({ { "paint", DataMD5Hex(excerptPng) } });
    // With the excerpt text empty, the recognised text is offered in its place, as the expected
    // list shows.
    note->setHighlight_text("");
    note->setRecognize_text("recognised");
    note->setNotetitle("Title");
    note->setNotesAndUpdateMediaList({ QVariantMap { { "type", "TextNote" }, { "text", "first" } },
        QVariantMap { { "type", "PaintNote" }, { "paint", DataMD5Hex(paintPng) } },
        QVariantMap { { "type", "AudioNote" }, { "audio", DataMD5Hex(wav) } },
        QVariantMap { { "type", "HtmlNote" }, { "text", "second" }, { "html", "<b>second</b>" } } });
    NotePopoverEditor::copyHighlight(note);
    const QList<QVariantMap> items = board().items();
    QStringList offered;
    for (const QVariantMap &item : items) {
        // Checked first because the code below looks at the first key alone, and a second value in
        // the item would go unnoticed.
        ASSERT_EQ(item.size(), 1) << "one value per item";
        const QString key = item.firstKey();
        const QVariant value = item.first();
        // Text is listed with its content, pictures and sound by their type alone, which is enough
        // to check the order.
        offered << (key == type::kPlainText ? key + " " + value.toString() : key);
    }
    // The excerpt's picture and text come first, then the title, then the four comments in the
    // note's order. The rich comment is offered as its plain text "second", not as html.
    EXPECT_EQ(offered,
        QStringList({ type::kPNG, type::kPlainText + " recognised", type::kPlainText + " Title",
            type::kPlainText + " first", type::kPNG, type::kWaveAudio, type::kPlainText + " second" }));
    // Position 5 is the recording in the list above, and its bytes must come through unchanged.
    EXPECT_EQ(items.value(5).value(type::kWaveAudio).toByteArray(), wav);
}
