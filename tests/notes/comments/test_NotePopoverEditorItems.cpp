// The comment editor's item updates on a small store: text, pictures and recordings added,
// changed and removed at the editor's index, each one undo step that takes the note's stored
// comment list back byte for byte (read with sqlite3), with its refresh, its new-item notice and
// what the asking pane is told; media stored once by hash; hashtags announced once after a burst.
#include "tests/notes/comments/CommentEditFixture.h"

#include "base/MD5Additions.h"
#include "base/media/PaintClipImages.h"
#include "platform/services/FakeOpenPanel.h"
#include "support/PngBytes.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using commenttest::CommentEditTest;

namespace {

const QString kType = QStringLiteral("type");

// Builds the smallest text item, without an "author" key. In the table below that tells an item
// the save left alone from one it added, since added items carry author "ann".
QVariantMap textNote(const QString &text)
{
    return { { kType, "TextNote" }, { "text", text } };
}

using vltest::pngOf;

// Paints one 10 x 10 square on a transparent ground. The default size of 40 x 30 is what the
// picture tests later expect as the item's "size" and as the size of the stored picture.
QImage drawing(QColor color, QSize size = QSize(40, 30))
{
    QImage image(size, QImage::Format_ARGB32);
    // A QImage made from a size starts with uninitialised pixels. Without this fill the PNG bytes,
    // and so the hash, could differ from run to run.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(QRect(5, 5, 10, 10), color);
    return image;
}

// The RTF's text as unrtf reads it.
QString unrtfText(const QByteArray &rtf)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("c.rtf"));
    file.open(QIODevice::WriteOnly);
    file.write(rtf);
    // Closing flushes the buffered bytes, so the separate unrtf process reads the whole file.
    file.close();
    QProcess p;
    p.start("unrtf", { "--text", file.fileName() });
    // If unrtf is not installed or does not finish within 30 s, the text read below is empty or
    // partial and the caller's check fails instead of hanging.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// One row of the table: the items and the index before a save, what is saved, and what the note,
// the notices and the editor's index must be afterwards.
struct TextCase
{
    const char *name;
    QVariantList before;
    // An index of -1 or past the end asks for a new item; an index inside the list edits that
    // item.
    int index;
    QString text, html;
    // The items after the save (htmlSize and rtf checked on their own); empty: as before.
    QVariantList after;
    // False expects no undo step, no notice and no word to the pane, and the row is then done;
    // true also runs the undo check.
    bool changed;
    QString created; // the CreateSubNote type of a new item
    // After an append this is the new item's place: index 7 on a list of one item ends as 1. After
    // a removal the index stays where it was.
    int indexAfter;
};

// Runs each row through the same path: put the items in place, save at the index, compare items,
// notices and pane, then undo once and compare the stored list with the one read before.
TEST_F(CommentEditTest, TextSavesAddChangeOrRemoveTheItemAsOneStepThatUndoRestores)
{
    // The link has its own html and rtf, so the row that edits its label shows that those two stay
    // as they were.
    const QVariantMap link { { kType, "LinkNote" }, { "noteid", "N9" }, { "q_htext", "old" },
        { "html", "<b>old</b>" }, { "rtf", QByteArray("{\\rtf1 old}") } };
    // This html has a picture but no words. An empty text must therefore not count as an emptied
    // comment as long as the html still shows something.
    const QString picture = "<p><img src=\"https://example.invalid/p.png\"></p>";
    const QList<TextCase> cases {
        { "an empty new text opens no step", {}, -1, "", "", {}, false, "", -1 },
        { "a text appends a TextNote with its author", { textNote("a") }, -1, "b", "",
            { textNote("a"), QVariantMap { { kType, "TextNote" }, { "text", "b" }, { "author", "ann" } } },
            true, "text", 1 },
        { "an index past the end appends", { textNote("a") }, 7, "b", "",
            { textNote("a"), QVariantMap { { kType, "TextNote" }, { "text", "b" }, { "author", "ann" } } },
            true, "text", 1 },
        { "the same text changes nothing", { textNote("a") }, 0, "a", "", {}, false, "", 0 },
        { "an emptied text removes its item", { textNote("a"), textNote("b") }, 0, "", "", { textNote("b") },
            true, "", 0 },
        { "plain text into a rich item leaves a bare TextNote",
            { QVariantMap {
                { kType, "HtmlNote" }, { "text", "a" }, { "html", "<b>a</b>" }, { "author", "bob" } } },
            0, "c", "", { textNote("c") }, true, "", 0 },
        { "text into a link changes only its label", { link }, 0, "new", "", { [&] {
             // The expected link is a copy of the original with one key changed, so a change to
             // any other key fails the comparison.
             QVariantMap m = link;
             m["q_htext"] = "new";
             return m;
         }() },
            true, "", 0 },
        { "a picture-only comment is added", {}, -1, "", picture,
            { QVariantMap {
                { kType, "HtmlNote" }, { "text", "" }, { "html", picture }, { "author", "ann" } } },
            true, "text", 0 },
        { "a picture-only comment saved again is kept",
            { QVariantMap { { kType, "HtmlNote" }, { "text", "" }, { "html", picture } } }, 0, "", picture,
            {}, false, "", 0 },
    };
    // Items that the save adds are expected to carry this name. The edited items are not: the row
    // that starts with author "bob" ends as a TextNote with no author.
    host.author = "ann";
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        setItems(c.before);
        // Read before the save, this is the baseline both for "something was written" and for the
        // exact comparison after the undo.
        const QString storedBefore = storedNotes();
        editor().setCurrentNoteLinkIndex(c.index);
        // Both lists keep growing, so they are emptied just before the save and then hold what
        // this one call sent.
        posted.clear();
        pane->heard.clear();
        editor().setCurrentNoteText(c.text, c.html, QSizeF(120, 40));
        // The undo stack shows whether the save opened a step. This works row after row because
        // each changing row undoes its step and checks that none is left.
        EXPECT_EQ(CvUndoManager::sharedInstance()->canUndo(), c.changed);
        EXPECT_EQ(editor().currentNoteLinkIndex(), c.indexAfter);
        if (!c.changed) {
            EXPECT_TRUE(posted.isEmpty()) << qPrintable(posted.join(", "));
            EXPECT_TRUE(pane->heard.isEmpty());
            continue;
        }
        QVariantList items = note->notes();
        for (QVariant &v : items) {
            QVariantMap m = v.toMap();
            if (m.value(kType) == "HtmlNote") {
                // take() removes the key while returning its value, so the size is checked here
                // and is out of the way when the whole item is compared below. The same goes for
                // "rtf", whose exact bytes the table does not fix.
                EXPECT_EQ(m.take("htmlSize").toSizeF(), QSizeF(120, 40));
                EXPECT_TRUE(m.take("rtf").isValid()) << "rich text other programs read";
            }
            // toMap() returned a copy, so the shortened map has to be written back into the list.
            // The list is itself a copy, and the note keeps its keys.
            v = m;
        }
        EXPECT_EQ(items, c.after);
        QStringList expected;
        // The order counts: the new-item notice comes before the refresh. Rows that change or
        // remove an item expect the refresh alone.
        if (!c.created.isEmpty())
            expected << "CreateSubNote " + c.created;
        expected << notif::kRefreshAfterDBChange;
        EXPECT_EQ(posted, expected);
        // The pane hears the kind, the text, the note id and the index, such as "text b N1 1". For
        // a removed item the text is empty, which leaves two spaces: "text  N1 0".
        EXPECT_EQ(pane->heard, QStringList { QStringLiteral("text %1 N1 %2").arg(c.text).arg(c.indexAfter) });
        EXPECT_NE(storedNotes(), storedBefore) << "on disk when the call returns";
        CvUndoManager::sharedInstance()->undo();
        EXPECT_EQ(storedNotes(), storedBefore) << "one undo step restores the stored list exactly";
        EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo()) << "one step";
    }
    // Three of the nine rows add an item: the append, the index past the end and the new
    // picture-only comment. Changes, removals and undo steps do not add to this count.
    EXPECT_EQ(coaching.count(CoachingTask::NoteComment), 3);
}

TEST_F(CommentEditTest, RichTextCarriesRtfThatUnrtfReadsButNoneForAFormula)
{
    editor().setCurrentNoteText("bold words", "<p><b>bold</b> words</p>", QSizeF(100, 20));
    const QVariantMap rich = item(0);
    EXPECT_EQ(rich.value(kType), "HtmlNote");
    // The bold tag splits the two words into separate runs, so finding them together shows that
    // the space between the runs survived the conversion.
    EXPECT_TRUE(unrtfText(rich.value("rtf").toByteArray()).contains("bold words"));
    // The first save left the editor on the item it added. Without going back to -1, the second
    // text would replace that item instead of adding item 1.
    editor().setCurrentNoteLinkIndex(-1);
    editor().setCurrentNoteText("x", "<p><span class=\"math-tex\">\\(x^2\\)</span></p>", QSizeF(100, 20));
    EXPECT_EQ(item(1).value(kType), "HtmlNote");
    EXPECT_FALSE(item(1).contains("rtf")) << "formulas have no RTF";
}

// The test sets no index between the two calls. The first save moves the editor onto its new item,
// and the second then finds the same text there and has nothing to do.
TEST_F(CommentEditTest, TheSameTextSavedTwiceFromOneOpenEditorIsOneStepAndOneRefresh)
{
    editor().setCurrentNoteText("once", "", {});
    editor().setCurrentNoteText("once", "", {});
    EXPECT_EQ(note->notes().size(), 1) << "the second save finds the appended item";
    // Counted before the undo, so that a refresh caused by the undo cannot blur the number.
    EXPECT_EQ(posted.count(notif::kRefreshAfterDBChange), 1);
    CvUndoManager::sharedInstance()->undo();
    EXPECT_TRUE(note->notes().isEmpty());
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo());
}

TEST_F(CommentEditTest, EqualPicturesAreOneMediumAndASecondSaveIsNoChange)
{
    const QImage first = drawing(Qt::red);
    // The same pixels in another memory format. They are either opaque or fully transparent, so
    // premultiplying loses nothing and the editor must see the two pictures as equal.
    QImage second = first.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    editor().setCurrentNoteImage({ { "uiImage", first } });
    // The count after the first picture is the baseline, so the test does not depend on how many
    // media the note had before.
    const int media = mediaCount();
    const QString hash = item(0).value("paint").toString();
    EXPECT_EQ(item(0).value(kType), "PaintNote");
    EXPECT_EQ(item(0).value("size").toSizeF(), QSizeF(40, 30));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM e_Media WHERE md5 = '%1'").arg(hash)), "1");
    // Loads the stored picture, encodes it again in the same pixel format and hashes that. It
    // matches only if the key is the MD5 of the PNG and the pixels came back unchanged.
    EXPECT_EQ(DataMD5Hex(pngOf(tool()->getImageFromHash(hash).convertToFormat(QImage::Format_ARGB32))), hash)
        << "keyed by the md5sum of the stored PNG";
    EXPECT_EQ(pane->heard, QStringList { "image " + hash + " N1 0" });
    posted.clear();
    // The editor still points at item 0, so this is a save over the existing painting and not a
    // second item.
    editor().setCurrentNoteImage({ { "uiImage", second } });
    EXPECT_EQ(mediaCount(), media);
    EXPECT_TRUE(posted.isEmpty()) << "no second change";
    // With no "uiImage" key the canvas counts as blank. The pane then hears an empty hash, hence
    // the two spaces in "image  N1 0".
    editor().setCurrentNoteImage({});
    EXPECT_TRUE(note->notes().isEmpty()) << "a blank canvas removes its item";
    EXPECT_EQ(pane->heard.last(), "image  N1 0");
}

TEST_F(CommentEditTest, APaintingOnAPageWithoutANoteMakesItsHighlightFirst)
{
    // With no note in the editor, the save needs the host to make a highlight, which becomes the
    // note that the painting is added to.
    editor().setNote(nullptr);
    host.makeHighlight = [this] { return makeNote("H1"); };
    // The picture is 200 x 100 pixels in a place of 50 x 25 on the page, so four pixels make one
    // page unit in both directions.
    const QImage paint = drawing(Qt::blue, QSize(200, 100));
    const QRectF rect(100, 200, 50, 25);
    editor().setCurrentNoteImage(
        { { "uiImage", paint }, { "pdf_rect", rect }, { "pdf_page", 3 }, { "hand", true } });
    const QSizeF padded = PaintClipPaddedSize(200, 100);
    // The padding is measured in picture pixels, scaled to page units and split over both sides. A
    // padded width of 240, for example, would give 40 * 50 / 200 * 0.5 = 5 units on the left and 5
    // on the right.
    const float dx = float((padded.width() - 200) * 50 / 200 * 0.5);
    const float dy = float((padded.height() - 100) * 25 / 100 * 0.5);
    // The highlight gets the padded rectangle, while the item's own "pdf_rect" further down keeps
    // the rectangle as it was passed in.
    EXPECT_EQ(host.highlightRect, rect.adjusted(-dx, -dy, dx, dy));
    EXPECT_EQ(host.highlightPage, 3);
    ASSERT_TRUE(editor().note());
    EXPECT_EQ(editor().popoverEditNoteId(), "H1");
    const QVariantMap painting = editor().note()->notes().value(0).toMap();
    EXPECT_EQ(painting.value(kType), "PaintNote");
    EXPECT_EQ(painting.value("pdf_rect").toRectF(), rect);
    EXPECT_EQ(painting.value("pdf_page").toInt(), 3);
    EXPECT_TRUE(painting.value("hand").toBool());
    // The "hand" flag decides the kind in the notice: this painting is announced as "hand".
    EXPECT_TRUE(posted.contains("CreateSubNote hand"));
    // The book file is not on this machine: no clip, so neither clip key.
    EXPECT_FALSE(painting.contains("paintPdfAll"));
    EXPECT_FALSE(painting.contains("sizePdfAll"));
}

TEST_F(CommentEditTest, AnUnreadablePictureAddsNothing)
{
    // Here the key is present but its image is null. At a new index that must add nothing and open
    // no undo step.
    editor().setCurrentNoteImage({ { "uiImage", QImage() } });
    EXPECT_TRUE(note->notes().isEmpty());
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo());
}

TEST_F(CommentEditTest, RecordingsAddChangeAndRemoveByHash)
{
    // The bytes only need to be distinct: the store must give them back unchanged under their MD5,
    // and this test plays nothing.
    const QByteArray first("RIFF....WAVEfmt first");
    editor().setCurrentNoteAudio({ { "audio", first }, { "compressed", false } });
    const QString hash = DataMD5Hex(first);
    const QVariantMap expected { { kType, "AudioNote" }, { "audio", hash }, { "compressed", false } };
    EXPECT_EQ(note->notes(), QVariantList { expected });
    EXPECT_EQ(tool()->getMediaFromHash(hash), first);
    EXPECT_TRUE(posted.contains("CreateSubNote audio"));
    posted.clear();
    editor().setCurrentNoteAudio({ { "audio", first }, { "compressed", false } });
    EXPECT_TRUE(posted.isEmpty()) << "the same data changes nothing";
    EXPECT_EQ(pane->heard.last(), "audio " + hash + " N1 0");
    editor().setCurrentNoteLinkIndex(-1);
    // Without data, the index decides what happens: at -1 nothing is added, while at an existing
    // item, as at the end of this test, the item is removed.
    editor().setCurrentNoteAudio({ { "compressed", true } });
    EXPECT_EQ(note->notes().size(), 1) << "no data adds no item";
    const QByteArray second("RIFF....WAVEfmt second");
    // The save before this was aimed at a new item, so the editor is put back on the recording
    // before it is changed.
    editor().setCurrentNoteLinkIndex(0);
    editor().setCurrentNoteAudio({ { "audio", second }, { "compressed", true } });
    // Both the hash and the "compressed" flag must come from the second save, with nothing kept
    // from the first item.
    const QVariantMap changed { { kType, "AudioNote" }, { "audio", DataMD5Hex(second) },
        { "compressed", true } };
    EXPECT_EQ(note->notes(), QVariantList { changed }) << "a changed recording is a fresh item";
    editor().setCurrentNoteAudio({});
    EXPECT_TRUE(note->notes().isEmpty()) << "no data removes an existing item";
    EXPECT_EQ(pane->heard.last(), "audio  N1 0");
}

TEST_F(CommentEditTest, ANewHashtagSavesAndIsAnnouncedOnce2sAfterABurst)
{
    // The saves fall at 0, 500 and 1000 ms, and the loop ends at 1500 ms. Each save restarts the 2
    // s wait, so the notice is due at 3000 ms.
    for (int i = 0; i < 3; ++i) {
        editor().setCurrentNoteLinkIndex(-1);
        editor().setCurrentNoteText(QStringLiteral("about #tag%1").arg(i), "", {});
        fnd::Clock::advance(500);
    }
    EXPECT_TRUE(sql("SELECT hashtags FROM e_Topic WHERE topicid = 'T1'").contains("#tag2"))
        << "the notebook's tags are saved";
    EXPECT_EQ(posted.count(notif::kUpdateHashtags), 0);
    // This brings the clock to 2999 ms. If the wait ran from the first save, the notice would
    // already have come at 2000 ms; the next single millisecond must release it.
    fnd::Clock::advance(1499);
    EXPECT_EQ(posted.count(notif::kUpdateHashtags), 0);
    fnd::Clock::advance(1);
    EXPECT_EQ(posted.count(notif::kUpdateHashtags), 1);
    // A long further wait shows that the earlier saves left no notices of their own pending.
    fnd::Clock::advance(5000);
    EXPECT_EQ(posted.count(notif::kUpdateHashtags), 1);
}

TEST_F(CommentEditTest, APictureChosenInTheOpenPanelIsAddedAndAnythingElseAddsNothing)
{
    services::FakeOpenPanel panel;
    services::OpenPanel::setCurrent(&panel);
    QTemporaryDir dir;
    const QString picture = dir.filePath("leaf.png");
    drawing(Qt::darkGreen).save(picture);
    // The name passes the panel's "jpg" filter but the bytes are no picture, so the file can only
    // be turned down when its content is read.
    const QString text = dir.filePath("words.jpg");
    QFile file(text);
    file.open(QIODevice::WriteOnly);
    file.write("not a picture");
    file.close();
    // The null path stands for a cancelled panel, the second for a chosen file that cannot be
    // decoded. Both must leave the note empty.
    for (const QString &path : { QString(), text }) {
        NotePopoverEditor::imageHighlight(note, nullptr, -1);
        ASSERT_TRUE(panel.isOpen());
        EXPECT_EQ(panel.requests().last().fileTypes, QStringList({ "png", "jpg" }));
        panel.complete(path);
        EXPECT_TRUE(note->notes().isEmpty()) << "cancelled or unreadable: " << qPrintable(path);
    }
    NotePopoverEditor::imageHighlight(note, nullptr, -1);
    panel.complete(picture);
    // The panel is a local object, so the shared pointer to it is cleared before it goes out of
    // scope.
    services::OpenPanel::setCurrent(nullptr);
    ASSERT_EQ(note->notes().size(), 1);
    EXPECT_EQ(item(0).value(kType), "PaintNote");
    EXPECT_EQ(tool()->getImageFromHash(item(0).value("paint").toString()).size(), QSize(40, 30));
}
