// Focus notes and the drawing editor: what a focus change marks, asks and hides, the note under
// a selection, opening the editor over the pages, and what closing it stores.
#include "reader/HighlightFixture.h"
#include "reader/ReaderDocument.h"

#include "drawing/HighlightViewController.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "reader/NoteSelectionList.h"
#include "reader/ReaderNotifications.h"

#include <QImage>
#include <QPainter>

using namespace vltest;

namespace {

// A QImage built from a size starts with uninitialised pixels, so the fill is what gives the
// picture a defined content.
QImage filled(const QSize &size, Qt::GlobalColor color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// A page paint as the editor hands it back: a picture over a rectangle of a page.
QVariantMap paintOn(int page, const QRectF &rect, Qt::GlobalColor color = Qt::red)
{
    // One page point becomes one pixel: a rectangle of 40 by 20 gives an image of 40 by 20, and
    // toSize rounds fractional sides to whole pixels.
    return { { QStringLiteral("uiImage"), filled(rect.size().toSize(), color) },
        { QStringLiteral("pdf_rect"), rect }, { QStringLiteral("pdf_page"), page } };
}

} // namespace

// Adds one helper to the highlight fixture. The tests open the editor with editHighlight
// themselves, so each can look at it before the helper draws and closes.
class FocusTest : public HighlightTest
{
protected:
    // Hands the open editor what the strokes drew on the pages, then closes it.
    void drawAndClose(const QList<QVariantMap> &paints, bool changed = true)
    {
        const auto editor = reader->highlightViewController();
        // A fatal assertion ends just this helper, not the test that called it, so the caller's
        // own checks still run after a failure here.
        ASSERT_TRUE(editor);
        // This is a local copy of the list. Changes to its objects reach the editor through
        // setDrawn below and not before.
        QList<HighlightObject> objects = editor->highlightObjectList();
        // Paints find their object by page number. A paint for a page that has no object is
        // dropped, and of two paints for the same page the later one stays.
        for (HighlightObject &object : objects)
            for (const QVariantMap &paint : paints)
                if (paint.value(QStringLiteral("pdf_page")).toInt() == object.pdfPageNo)
                    object.paintNote = paint;
        // The changed flag is separate from the paints, so a test can hand over a picture and
        // still close as if nothing had been drawn.
        editor->setDrawn(objects, changed);
        reader->closeHighlightEdit();
    }
};

// The hide runs in two delayed steps after the focus moves: the note is stored as hidden at 0.1 s,
// and the refresh notification follows within the next 0.1 s. The test looks just before and just
// after the first step, then once after the second.
TEST_F(FocusTest, ABareHighlightHidesATenthOfASecondAfterLosingTheFocusWhereHighlightsHide)
{
    struct Case
    {
        const char *why;
        bool hideOption;
        QVariantMap values;
        bool hidden;
    };
    // With the option on, a title, a comment or a child each suffices to keep the note. In the
    // last case the note is as bare as in the first, so the option alone makes the difference.
    const Case cases[] = {
        { "a bare highlight hides", true, {}, true },
        { "a titled one stays", true, { { "notetitle", "Title" } }, false },
        { "one with a comment stays", true,
            { { "notes", QVariantList { QVariantMap { { "type", "TextNote" } } } } }, false },
        { "one with children stays", true, { { "mindlinks", "C1" } }, false },
        { "the notebook shows its highlights", false, {}, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        hideHighlightsInNotebook(c.hideOption);
        // A highlight has its excerpt: a note without any would be dropped as empty instead.
        QVariantMap values = c.values;
        values.insert(QStringLiteral("highlight_text"), QStringLiteral("excerpt"));
        const auto first = storedNote(3, 1, values);
        const auto second = storedNote(3, 1);
        ASSERT_TRUE(tool()->savedb());
        reader->setPdfFocusNote(first);
        // Cleared after the first note takes the focus, so the refreshes counted below come from
        // the change to the second note.
        posted.clear();
        reader->setPdfFocusNote(second);
        advance(0.09);
        EXPECT_FALSE(first->hidden());
        advance(0.01);
        // Reads the stored copy instead of the object in memory, which shows that the hide was
        // saved without waiting for the refresh.
        const auto stored = diskNote(first->noteid());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->hidden(), c.hidden) << "on disk at once";
        EXPECT_TRUE(postedNamed(notif::kRefreshAfterDBChange).isEmpty());
        advance(0.1);
        EXPECT_EQ(postedNamed(notif::kRefreshAfterDBChange).size(), c.hidden ? 1 : 0);
        if (c.hidden) {
            // The helper performs the undo as well as naming the step, which is why the next check
            // already finds the note shown again on disk.
            EXPECT_EQ(undoAction(), QStringLiteral("hideMultiNotes"));
            EXPECT_FALSE(diskNote(first->noteid())->hidden()) << "the undo is stored too";
        }
        // Dropping the focus and letting delayed work finish keeps one case's hide and refresh out
        // of the next case's counts.
        reader->setPdfFocusNote(nullptr);
        settle();
    }
}

// Covers two effects of taking the focus: the mark in the notes' user data changes at once, while
// the request to become the active reader waits 0.2 s and is made when the reader is not active.
TEST_F(FocusTest, TheFocusMarkMovesAndAnInactiveReaderAsksToBecomeActive)
{
    const auto first = storedNote(3, 1);
    const auto second = storedNote(3, 1);
    reader->setPdfFocusNote(first);
    reader->setPdfFocusNote(second);
    // The old note must lose the key altogether. A value of false left behind would fail this
    // check.
    EXPECT_FALSE(first->userData().contains(QStringLiteral("isFocus")));
    EXPECT_TRUE(second->userData().value(QStringLiteral("isFocus")).toBool());
    // A full second is well past the 0.2 s delay of the request, so an empty list means that no
    // request was made and not that it is still pending.
    advance(1);
    EXPECT_TRUE(postedNamed(notif::kActiveBookViewController).isEmpty()) << "already active";

    ActiveReader::setReader(nullptr);
    reader->setPdfFocusNote(first);
    // 0.19 s and then 0.01 s bracket the delay: nothing may be posted before 0.2 s, and exactly
    // one request must be there when it is reached.
    advance(0.19);
    EXPECT_TRUE(postedNamed(notif::kActiveBookViewController).isEmpty());
    advance(0.01);
    const auto asks = postedNamed(notif::kActiveBookViewController);
    ASSERT_EQ(asks.size(), 1);
    // The notification carries a weak pointer, so it does not keep the reader alive; it has to be
    // locked before it can be compared.
    EXPECT_EQ(asks[0].value(QStringLiteral("controller")).value<std::weak_ptr<BookViewController>>().lock(),
        reader);
}

TEST_F(FocusTest, FocusingAnotherNoteEndsInlineEditingOfAnotherCard)
{
    const auto note = storedNote(3, 1);
    const auto other = storedNote(3, 2);
    struct Case
    {
        const char *why;
        std::shared_ptr<CvBookNote> editing;
        int ended;
    };
    const Case cases[] = {
        { "another note's card stops editing", other, 1 },
        { "the focused note's own card keeps editing", note, 0 },
        { "no card is edited: nothing to end", nullptr, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Dropping the focus first makes the call below a real change in each case, even though it
        // names the same note every time. It comes before the counter is reset, so whatever it
        // ends is not counted.
        reader->setPdfFocusNote(nullptr);
        host.editing = c.editing;
        pane->editingEnded = 0;
        reader->setPdfFocusNote(note);
        EXPECT_EQ(pane->editingEnded, c.ended);
    }
}

// A selection is a list of pieces, and they have to agree on one note. Notes of one group count as
// the same note, their leader, which is how pieces on two different members can still give an
// answer.
TEST_F(FocusTest, TheNoteUnderASelectionIsTheOneNoteAllItsPiecesLieOn)
{
    showPages();
    // The three rectangles share their x range and are 20 high, at y 600, 500 and 100, so none
    // overlaps another. No note covers the third, which stands for bare page.
    const QRectF a(100, 600, 200, 20), b(100, 500, 200, 20), bare(100, 100, 200, 20);
    const auto one = note({ piece(3, a) }, true, QStringLiteral("tarnel-annotation1"));
    const auto two = note({ piece(3, b) }, true, QStringLiteral("tarnel-annotation2"));
    // The leader has no pieces of its own and is not handed to a page view. It can be found just
    // through the group id that its two members carry.
    const auto leader = note({}, true, QStringLiteral("tarnel-annotation3"));
    const auto member3 = note({ piece(3, QRectF(100, 300, 200, 20)) }, true,
        QStringLiteral("tarnel-annotation3"), false, { { "groupnoteid", leader->noteid() } });
    const auto member4 = note({ piece(4, a) }, true, QStringLiteral("tarnel-annotation3"), false,
        { { "groupnoteid", leader->noteid() } });
    // Each page view knows the notes given to it, so the group's member on page 4 has to be set
    // there and not on page 3.
    pageView(3)->setBookNotes({ one, two, member3 });
    pageView(4)->setBookNotes({ member4 });
    struct Case
    {
        const char *why;
        QVariantList pieces;
        bool textMode;
        std::shared_ptr<CvBookNote> expected;
    };
    // A piece on bare page and a piece on a page that is not shown differ: the first spoils the
    // match with the note, while the second is passed over and the remaining piece decides.
    const Case cases[] = {
        { "every piece on one note", { piece(3, a) }, true, one },
        { "pieces on two notes: none", { piece(3, a), piece(3, b) }, true, nullptr },
        { "two members of a group: its leader", { piece(3, QRectF(100, 300, 200, 20)), piece(4, a) }, true,
            leader },
        { "a piece beyond the note: none", { piece(3, a), piece(3, bare) }, true, nullptr },
        { "an area selection has no note under it", { piece(3, a) }, false, nullptr },
        { "nothing under the pieces", { piece(3, bare) }, true, nullptr },
        { "pieces on pages not shown are skipped", { piece(6, bare), piece(3, a) }, true, one },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        reader->setPdfSelectionPieces(SelectionPiece::fromList(c.pieces), c.textMode);
        EXPECT_EQ(reader->noteFromSelection(), c.expected);
    }
    // The selection of the last case is still set and gave a note a moment ago, so the missing
    // document handle alone turns the answer into null.
    reader->document().setHandle(nullptr);
    EXPECT_EQ(reader->noteFromSelection(), nullptr) << "no PDF";
}

TEST_F(FocusTest, TheEditorOpensOverTheReaderWithOnePaintObjectPerVisiblePageAndTheLastPen)
{
    showPages();
    struct Case
    {
        const char *why;
        bool eraser;
        const char *penMode; // null: unset
        const char *pen;
    };
    // The eraser flag comes before the stored pen: in the last case the brush is stored and the
    // eraser still opens. Without the flag the stored mode is used, and without a stored mode the
    // plain pen.
    const Case cases[] = {
        { "no pen stored: the pen", false, nullptr, "pen" },
        { "the straight-line pen", false, "straight", "straight" },
        { "the brush", false, "brush", "brush" },
        { "the eraser was the last tool", true, "brush", "eraser" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Both settings are written in every case, because a value left from the case before would
        // decide which tool opens.
        defaults().setBool(c.eraser, QStringLiteral("corvane_lasterasermode"));
        if (c.penMode)
            defaults().setObject(QString::fromLatin1(c.penMode), QStringLiteral("corvane_lastpenmode"));
        else
            defaults().removeObjectForKey(QStringLiteral("corvane_lastpenmode"));
        // Null opens the editor without a note, for a new drawing.
        reader->editHighlight(nullptr);
        const auto editor = reader->highlightViewController();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->pen(), QString::fromLatin1(c.pen));
        EXPECT_EQ(editor->view()->frame(), QRectF(1600, 0, 800, 600)) << "over the reader, in its root view";
        // Right after opening the view does not take touches yet.
        EXPECT_FALSE(editor->view()->isUserInteractionEnabled());
        QList<int> pages;
        for (const HighlightObject &object : editor->highlightObjectList())
            pages << object.pdfPageNo;
        // The number of objects is fixed here, not which pages they belong to: one for each page
        // view that counts as visible.
        EXPECT_EQ(pages.size(), 3);
        reader->closeHighlightEdit();
        EXPECT_FALSE(reader->highlightViewController());
    }
}

// Follows one drawing from the editor to the disk: a new focus note with a range around the
// strokes, one drawing entry that refers to its picture by key, and one undo step covering the
// lot.
TEST_F(FocusTest, AFirstDrawingMakesAPenNoteGrownByAFortiethOfThePageWidth)
{
    showPages();
    reader->editHighlight(nullptr);
    drawAndClose({ paintOn(3, QRectF(200, 300, 40, 20)) });
    const auto note = reader->pdfFocusNote();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->highlight_style(), QStringLiteral("tarnel-annotation1c"));
    EXPECT_EQ(note->startpage().toInt(), 3);
    // 600 / 40 = 15 points on every side of the strokes.
    EXPECT_EQ(note->startpos(), QStringLiteral("185.000000,335.000000"));
    // x from 200 to 240 grows to 185 to 255, and y from 300 to 320 grows to 285 to 335. The start
    // takes the smaller x with the larger y and the end the opposite corner, since y grows upward
    // on a PDF page.
    EXPECT_EQ(note->endpos(), QStringLiteral("255.000000,285.000000"));
    const QVariantList drawings = note->highlights();
    ASSERT_EQ(drawings.size(), 1);
    const QVariantMap drawing = drawings[0].toMap();
    // The margin belongs to the note's range. The drawing keeps the rectangle of the strokes, so
    // the picture is not stretched over the larger area.
    EXPECT_EQ(drawing.value(QStringLiteral("pdf_rect")).toRectF(), QRectF(200, 300, 40, 20));
    EXPECT_EQ(drawing.value(QStringLiteral("size")).toSizeF(), QSizeF(40, 20));
    // The image itself does not stay in the note. It goes to the media store, and the entry keeps
    // its key under "paint".
    EXPECT_FALSE(drawing.contains(QStringLiteral("uiImage")));
    EXPECT_TRUE(tool()->hasMedia(drawing.value(QStringLiteral("paint")).toString()));
    EXPECT_EQ(host.sketches(), 1);
    EXPECT_FALSE(reader->highlightViewController());
    const auto stored = diskNote(note->noteid());
    ASSERT_TRUE(stored) << "on disk when the editor closes";
    EXPECT_EQ(stored->startpos(), note->startpos());
    EXPECT_EQ(stored->highlights(), drawings);
    EXPECT_EQ(undoAction(), QStringLiteral("newPencilHighlight"));
    // The undo has already run inside the check above, so the note that was on disk a few lines
    // earlier must be gone.
    EXPECT_FALSE(diskNote(note->noteid())) << "one undo step takes the whole drawing back, from the disk too";
}

TEST_F(FocusTest, ClosingWithNothingDrawnStoresNothingAndOpensNoUndoStep)
{
    showPages();
    const qint64 before = main()->count(store::FetchRequest(QStringLiteral("BookNote")));
    reader->editHighlight(nullptr);
    // A picture is handed over all the same, so it is the false flag, not an empty list, that
    // keeps anything from being stored.
    drawAndClose({ paintOn(3, QRectF(200, 300, 40, 20)) }, false);
    EXPECT_EQ(main()->count(store::FetchRequest(QStringLiteral("BookNote"))), before);
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo());
    EXPECT_EQ(host.sketches(), 0);
}

TEST_F(FocusTest, RedrawingALassoNoteKeepsItsPathBlocksAndDropsItsPieces)
{
    // A block is a page number, a count of points and then that many x,y pairs: here page 3 with
    // the three points (100,500), (200,500) and (150,450).
    const QString blocks = QStringLiteral(",3,3,100,500,200,500,150,450");
    const auto lasso = storedNote(3, 1,
        { { "startpos", QStringLiteral("100.000000,500.000000") + blocks },
            { "endpos", "200.000000,450.000000" } });
    // The old area matches the range set above, x 100 to 200 and y 450 to 500.
    lasso->setUserData(
        { { QStringLiteral("selLst"), QVariantList { piece(3, QRectF(100, 450, 100, 50)) } } });
    ASSERT_TRUE(tool()->savedb());
    showPages();
    reader->editHighlight(lasso);
    drawAndClose({ paintOn(3, QRectF(300, 200, 50, 50)) });
    EXPECT_TRUE(lasso->startpos().endsWith(blocks)) << qPrintable(lasso->startpos());
    EXPECT_TRUE(lasso->startpos().startsWith(QStringLiteral("100.000000,500.000000,")));
    // The old range and the drawing's x 300 to 350 and y 200 to 250 unite to x 100 to 350 and y
    // 200 to 500. The start corner therefore stays at 100,500 while the end moves to 350,200. No
    // margin is added here, unlike for a first drawing.
    EXPECT_EQ(lasso->endpos(), QStringLiteral("350.000000,200.000000")) << "the range takes in the drawing";
    EXPECT_EQ(lasso->highlights().size(), 1);
}

// Path blocks synced from another device may be cut short or miscounted: a redraw keeps them as
// they came, and drawing the note reads what is there.
TEST_F(FocusTest, MalformedPathBlocksAreKeptByARedrawAndDrawnWithoutFault)
{
    const struct
    {
        const char *why;
        const char *blocks;
    } cases[] = {
        { "a block cut inside its points", ",3,3,100,500,200" },
        { "a count larger than the points", ",3,9,100,500,200,500" },
        { "a count of none", ",3,0" },
        { "a block without its count", ",3" },
        { "a negative count", ",3,-2,100,500" },
        { "text in place of numbers", ",3,x,y,z" },
    };
    showPages();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QString blocks = QString::fromLatin1(c.blocks);
        // The four leading numbers of the range are well formed in each case, so whatever goes
        // wrong comes from the blocks behind them.
        const auto lasso = storedNote(3, 1,
            { { "startpos", QStringLiteral("100.000000,500.000000") + blocks },
                { "endpos", "200.000000,450.000000" } });
        ASSERT_TRUE(tool()->savedb());
        // The note was stored after the pages were shown, so the highlights are refreshed before
        // the page view is asked to draw them.
        reader->RefreshHighlights({});
        PDFPageView *page = pageView(3);
        ASSERT_TRUE(page);
        page->refreshUserLayer();
        QImage canvas(int(page->bounds().width()), int(page->bounds().height()), QImage::Format_ARGB32);
        QPainter painter(&canvas);
        // The pixels are not examined, which is why the canvas is not cleared first. The point is
        // that drawing gets through blocks whose count and points disagree.
        page->drawSelLayer(painter, page->bounds());
        painter.end();

        reader->editHighlight(lasso);
        drawAndClose({ paintOn(3, QRectF(300, 200, 50, 50)) });
        // The redraw may rewrite the corner in front, but the text of the blocks must come back
        // character for character, with no attempt to repair it.
        EXPECT_TRUE(lasso->startpos().endsWith(blocks)) << qPrintable(lasso->startpos());
    }
}

// The old picture's media outlives the redraw: undoing the step shows the old picture again, and
// the store's clean-up removes it only once no note names it.
TEST_F(FocusTest, UndoingARedrawnPictureShowsItsOldPictureAndTheCleanUpDropsItOnlyWhenUnused)
{
    // The key is kept so that the test can ask for this picture's media after the note has moved
    // on to another picture.
    const QString oldKey = NoteSelectionList::storeMediaImage(filled({ 20, 10 }, Qt::blue));
    const QRectF area(100, 450, 200, 100);
    const auto picture = storedNote(
        3, 1, { { "startpos", "100.000000,550.000000" }, { "endpos", "300.000000,450.000000" } });
    picture->setHighlight_pic(
        { { QStringLiteral("paint"), oldKey }, { QStringLiteral("size"), QSizeF(20, 10) },
            { QStringLiteral("selLst"), QVariantList { piece(3, area) } } });
    picture->updateMediaList();
    picture->setUserData({ { QStringLiteral("selLst"), QVariantList { piece(3, area) } } });
    ASSERT_TRUE(tool()->savedb());
    showPages();

    // The order matters. The undone pass puts the old key back, so the second pass starts from the
    // same picture; the kept pass ends with the old media deleted and could not come first.
    for (bool undo : { true, false }) {
        SCOPED_TRACE(undo ? "undone" : "kept");
        reader->editHighlight(picture);
        drawAndClose({ paintOn(3, QRectF(320, 300, 40, 40)) });
        const QString newKey = picture->highlight_pic().value(QStringLiteral("paint")).toString();
        ASSERT_FALSE(newKey.isEmpty());
        // A redraw stores its result under a new key instead of overwriting the old media, and
        // undo depends on that: it needs to restore just the key.
        EXPECT_NE(newKey, oldKey);
        EXPECT_TRUE(tool()->hasMedia(newKey));
        EXPECT_TRUE(tool()->hasMedia(oldKey)) << "closing the editor deletes no media";
        if (undo) {
            EXPECT_EQ(undoAction(), QStringLiteral("changeHighlightRange"));
            ASSERT_TRUE(tool()->savedb());
            EXPECT_EQ(picture->highlight_pic().value(QStringLiteral("paint")).toString(), oldKey);
            EXPECT_TRUE(tool()->hasMedia(oldKey)) << "the old picture can be shown";
            tool()->clearUnusedMedias();
            EXPECT_TRUE(tool()->hasMedia(oldKey)) << "named again: kept by the clean-up";
        } else {
            // After the kept redraw the note names the new key alone, so the same clean-up that
            // spared the old media in the first pass now removes it.
            tool()->clearUnusedMedias();
            EXPECT_FALSE(tool()->hasMedia(oldKey)) << "no note names it any more";
            EXPECT_TRUE(tool()->hasMedia(newKey));
        }
    }
}

TEST_F(FocusTest, OpeningOverANoteHidesItsDrawingsOnThePageUntilClosed)
{
    const QString key = NoteSelectionList::storeMediaImage(filled({ 40, 20 }, Qt::green));
    // The entry has the shape in which a drawing is stored: a media key with the picture's size,
    // page rectangle and page number.
    const QVariantMap drawing { { QStringLiteral("paint"), key }, { QStringLiteral("size"), QSizeF(40, 20) },
        { QStringLiteral("pdf_rect"), QRectF(200, 300, 40, 20) }, { QStringLiteral("pdf_page"), 3 } };
    const auto drawn = storedNote(3, 1, { { "highlights", QVariantList { drawing } } });
    drawn->setUserData({ { QStringLiteral("selLst"), QVariantList { piece(3, QRectF(200, 300, 40, 20)) } } });
    ASSERT_TRUE(tool()->savedb());
    showPages();
    reader->editHighlight(drawn);
    // The editor shows the drawing itself while it is open, so the page beneath has to leave it
    // out or it would appear twice.
    EXPECT_EQ(pageView(3)->highlightsHide(), QVariantList { drawing });
    EXPECT_TRUE(pageView(4)->highlightsHide().isEmpty());
    for (const HighlightObject &object : reader->highlightViewController()->highlightObjectList()) {
        SCOPED_TRACE(object.pdfPageNo);
        // The stored drawing is loaded into the object of its own page, and the objects of the
        // other pages start empty.
        EXPECT_EQ(object.paintNote.isEmpty(), object.pdfPageNo != 3);
        if (object.pdfPageNo == 3) {
            EXPECT_EQ(object.paintNote.value(QStringLiteral("pdf_rect")).toRectF(), QRectF(200, 300, 40, 20));
        }
    }
    reader->closeHighlightEdit();
    // Closing has to lift the hiding even when nothing was drawn, or the drawing would stay
    // missing from the page.
    EXPECT_TRUE(pageView(3)->highlightsHide().isEmpty());
    EXPECT_EQ(drawn->highlights(), QVariantList { drawing }) << "nothing drawn: unchanged";
}

// Each close puts the refresh off again, so a quick series leads to one refresh. The time of the
// first request limits this: a close more than half a second after it refreshes at once.
TEST_F(FocusTest, ReplayedActionsRefreshOnceAfterQuickClosesButNotLaterThanHalfASecond)
{
    showPages();
    host.actionsPlayer = true;
    // Eleven closes, the last at exactly 0.5 s, which is not yet past the limit. The final advance
    // leaves the clock at 0.55 s.
    for (int step = 0; step <= 10; ++step) { // closes 0.05 s apart, from 0 to 0.5 s
        reader->closeHighlightEdit();
        advance(0.05);
    }
    EXPECT_EQ(host.actionListRefreshes, 0) << "each close postpones the refresh";
    reader->closeHighlightEdit(); // 0.55 s after the first
    EXPECT_EQ(host.actionListRefreshes, 1) << "refreshed at once";
    // The remembered time is cleared with the refresh, so the next close begins a new series
    // instead of counting from the old one.
    EXPECT_FALSE(reader->lastRequestActionRefreshDate().isValid());
    // The refresh that the earlier closes had put off must be gone too, otherwise the count would
    // rise to 2 during this second.
    advance(1);
    EXPECT_EQ(host.actionListRefreshes, 1);
}

TEST_F(FocusTest, WithoutAPdfTheEditorNeitherOpensNorStores)
{
    reader->document().setHandle(nullptr);
    reader->editHighlight(nullptr);
    EXPECT_FALSE(reader->highlightViewController());
    // Closing without an open editor is a valid call, and it must leave no undo step behind.
    reader->closeHighlightEdit();
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo());
}

// Strokes recorded with audio: the editor always starts a new drawing, replays the recording before
// it takes touches, and each close hands the strokes to the recorder instead of storing them.
TEST_F(FocusTest, WhileASketchIsRecordedTheEditorReplaysAndClosingHandsTheStrokesOn)
{
    showPages();
    host.recording = true;
    host.recorded = { QVariantMap { { "t", 1 } }, QVariantMap { { "t", 2 } } };
    // A stored note is passed in on purpose: while recording it is set aside, and the editor opens
    // without a note.
    const auto note = storedNote(3, 1);
    reader->editHighlight(note);
    const auto editor = reader->highlightViewController();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->note(), nullptr) << "a new drawing";
    EXPECT_TRUE(editor->loading()) << "touches wait for the replay";
    EXPECT_EQ(callCount(QStringLiteral("HighlightViewController::delayLoadImageFromNote")), 0);
    // The replay starts 0.1 s after opening, and the loading state that holds touches back ends
    // with it.
    advance(0.1);
    EXPECT_EQ(callCount(QStringLiteral("HighlightViewController::playDrawActionList:timestamp:")), 1);
    EXPECT_FALSE(editor->loading());

    // Taken after the note above was stored, so that note is part of the number and just the close
    // can change it.
    const qint64 before = main()->count(store::FetchRequest(QStringLiteral("BookNote")));
    editor->setDrawActionList({ QVariantMap { { "t", 3 } } });
    drawAndClose({ paintOn(3, QRectF(200, 300, 40, 20)) });
    ASSERT_EQ(host.appended.size(), 1);
    // One stroke action was set on the editor while two are already recorded, so a size of 1 shows
    // that the close hands over the editor's own list and not the whole recording.
    EXPECT_EQ(host.appended[0].size(), 1);
    EXPECT_EQ(main()->count(store::FetchRequest(QStringLiteral("BookNote"))), before) << "nothing stored";
    EXPECT_EQ(reader->highlightViewController(), nullptr);
    // The next editor opens 0.2 s after the close. Until then the reader has none, and a caller
    // must expect null in between.
    advance(0.19);
    EXPECT_EQ(reader->highlightViewController(), nullptr);
    advance(0.01);
    ASSERT_NE(reader->highlightViewController(), nullptr) << "the editor reopens";
    // The reader builds another editor instead of showing the closed one again, so a pointer kept
    // from before the close is not the current editor.
    EXPECT_NE(reader->highlightViewController(), editor);
    EXPECT_EQ(reader->highlightViewController()->note(), nullptr) << "on a new drawing again";
}
