// The reader's selection on PDF pages: the word or the square at a point, where the selection
// menu anchors, and requests the reader cannot serve.
#include "reader/TextSelectionFixture.h"

#include "reader/PageSelection.h"

using namespace textselection;

TEST_F(TextSelectionTest, APressSelectsTheWordThereElseATenPointSquareAsAnArea)
{
    struct Case
    {
        const char *why;
        QSizeF viewSize;
        qint64 tool;
        QPointF point; // page coordinates
        bool word;
    } cases[] = {
        { "a word under the select tool", { kW, kH }, 0, { 80, 745 }, true },
        { "the text tool takes the word too", { kW, kH }, 1, { 80, 745 }, true },
        { "the lasso tool selects an area even over text", { kW, kH }, 3, { 80, 745 }, false },
        { "an empty margin: a square", { kW, kH }, 0, { 500, 500 }, false },
        { "the text tool finds no word in the margin: a square", { kW, kH }, 1, { 500, 500 }, false },
        { "a page shown at half size: 10 view points are 20 page units", { kW / 2, kH / 2 }, 0, { 500, 500 },
            false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The last case's view goes first, so that page 1 is shown at this case's size.
        for (const auto &page : reader->layout().visiblePages())
            page->removeFromSuperview();
        PDFPageView *view = place(1, c.viewSize);
        reader->setHighlightMode(c.tool);
        reader->pageSelection().setPDFSelectionAtPoint(1, c.point);
        ASSERT_TRUE(reader->pdfSelectionLst().has_value());
        const SelectionPieces list = *reader->pdfSelectionLst();
        // A word and an area both come as one piece; text mode is what tells them apart.
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(reader->pdfSelectionTexMode(), c.word);
        EXPECT_EQ(view->selList(), list) << "the page view shows it";
        // The request kept in the model must agree with the pieces: a word is remembered by its
        // page and the pressed point, an area as a range that starts and ends on the same page
        // with text mode off.
        const SelectionModel::Request &params = reader->selection().request();
        if (c.word) {
            EXPECT_EQ(textOf(list), QStringLiteral("Line"));
            EXPECT_EQ(params.kind, SelectionModel::Request::Kind::Word);
            EXPECT_EQ(params.startPage, 1);
            EXPECT_EQ(params.wordPos, c.point);
            continue;
        }
        expectSquare(*view, list, c.point);
        EXPECT_EQ(params.kind, SelectionModel::Request::Kind::Range);
        EXPECT_FALSE(params.textMode);
        EXPECT_EQ(params.startPage, 1);
        EXPECT_EQ(params.endPage, 1);
    }
}

TEST_F(TextSelectionTest, AQuarterTurnedPageMeasuresItsSquareWithItsHeightAcrossTheView)
{
    openDocument(notePagesDocument(1, int(kW), int(kH), "/Rotate 90"));
    // The view is 400 wide and the page's 800 runs across it, so a point is 800 / 400 = 2 units
    // and the square 20. Measured by the page's width of 600 a point would be 1.5 units and the
    // square 15.
    PDFPageView *view = place(1, { kH / 2, kW / 2 }); // shown 800 x 600 at half size
    reader->pageSelection().setPDFSelectionAtPoint(1, { 500, 400 });
    ASSERT_TRUE(reader->pdfSelectionLst().has_value());
    ASSERT_EQ(reader->pdfSelectionLst()->size(), 1);
    EXPECT_FALSE(reader->pdfSelectionTexMode());
    expectSquare(*view, *reader->pdfSelectionLst(), { 500, 400 });
}

TEST_F(TextSelectionTest, TheSelectionMenuOpensOnTheRoomierSide)
{
    PDFPageView *view = place(1);
    // Rectangles are written in view points and converted to the page coordinates a piece holds,
    // while the anchor comes back in view points. That round trip is why anchors are compared with
    // a tolerance.
    auto at = [&](QRectF inView) { return QVariantList { piece(1, view->viewRectToCvt(inView)) }; };
    // The view is 600 x 800. The first piece has 10 points above and 776 below, so the anchor is
    // its bottom right corner; the second has 700 above and 86 below, so it is the top left
    // corner. The third has 40 either side. An anchor of (-1, -1) means there is nowhere to open
    // the menu.
    struct Case
    {
        const char *why;
        QVariantList pieces;
        QPointF anchor;
        bool atTop;
    } cases[] = {
        { "near the top: below it", at({ 100, 10, 200, 14 }), { 300, 24 }, false },
        { "near the bottom: above it", at({ 100, 700, 200, 14 }), { 100, 700 }, true },
        { "50 points or less either side: the middle of the view", at({ 50, 40, 500, 720 }),
            { kW / 2, kH / 2 }, false },
        { "on a page that is not shown", { piece(4, QRectF(100, 100, 50, 14)) }, { -1, -1 }, false },
        { "no pieces", {}, { -1, -1 }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Starts as the opposite of the expected answer, so a call that leaves the flag unwritten
        // fails.
        bool atTop = !c.atTop;
        const QPointF anchor
            = reader->pageSelection().getContextPoint(SelectionPiece::fromList(c.pieces), &atTop);
        EXPECT_NEAR(anchor.x(), c.anchor.x(), 1e-9);
        EXPECT_NEAR(anchor.y(), c.anchor.y(), 1e-9);
        EXPECT_EQ(atTop, c.atTop);
    }
}

TEST_F(TextSelectionTest, RequestsTheReaderCannotServeChangeNothing)
{
    openDocument(PdfBuilder::simpleDocument(6, int(kW), int(kH))); // pages without text
    PDFPageView *view = place(1);
    const auto pan = selectionPan();
    reader->pageSelection().setPDFSelectionAtPoint(1, { 80, 745 });
    // This is the known selection that refused requests must leave as it is.
    const SelectionPieces word = *reader->pdfSelectionLst(); // a square: there is no word
    ASSERT_FALSE(word.isEmpty());

    // Pages run from 1 to 6, so 7, 0 and a range ending on page 9 all fall outside. A refused
    // request keeps the old list rather than emptying it.
    reader->pageSelection().setPDFSelectionAtPoint(7, { 80, 745 });
    EXPECT_EQ(*reader->pdfSelectionLst(), word) << "a page the document lacks";
    reader->pageSelection().setPDFSelectionAtPoint(0, { 80, 745 });
    EXPECT_EQ(*reader->pdfSelectionLst(), word);
    _PDF_Selection beyond = selection(1, { 80, 745 }, 9, { 80, 600 });
    reader->pageSelection().setPDFSelection(&beyond, true);
    EXPECT_EQ(*reader->pdfSelectionLst(), word);

    // Text asked for on a page without any: the engine answers no pieces; the end opens no menu.
    _PDF_Selection blank = selection(1, { 120, 280 }, 1, { 280, 120 });
    reader->pageSelection().setPDFSelection(&blank, true);
    // The blank range lies on a page that exists, so unlike the refused requests it replaces the
    // square: the list is present but empty.
    ASSERT_TRUE(reader->pdfSelectionLst().has_value());
    EXPECT_TRUE(reader->pdfSelectionLst()->isEmpty());
    EXPECT_TRUE(view->selList().isEmpty());
    reader->selectionGestures().selectionPanEnded();
    EXPECT_EQ(ui::PopupMenu::shownMenu(), nullptr);

    // No PDF open: no selection is made, shown or moved, nothing is posted.
    reader->pageSelection().setPDFSelection(nullptr, false);
    reader->document().setHandle(nullptr);
    Posts drags("StartDraggingPdfSelection");
    // Counted before the drags, so a highlight made by either of them would show.
    const int notesBefore = noteCount();
    reader->pageSelection().setPDFSelectionAtPoint(1, { 80, 745 });
    reader->pageSelection().setPDFSelection(&blank, true);
    // This asks for more than an empty list: the blank range left a list without pieces, whereas
    // here there must be no list.
    EXPECT_FALSE(reader->pdfSelectionLst().has_value());
    drag({ 80, 55 }, { { 80, 67 }, { 120, 74 } });
    const auto sweep = sweepPan();
    drag({ 80, 55 }, { { 80, 67 }, { 120, 74 } });
    EXPECT_FALSE(reader->selectionGestures().checkDraggingSelection(*pan));
    EXPECT_FALSE(reader->pdfSelectionLst().has_value());
    EXPECT_FALSE(reader->pageSelection().isOverText(1, { 80, 745 }));
    EXPECT_EQ(noteCount(), notesBefore) << "no highlight";
    EXPECT_EQ(ui::PopupMenu::shownMenu(), nullptr) << "no menu";
    EXPECT_EQ(reader->focusNote(), nullptr);
    EXPECT_TRUE(drags.posted.isEmpty());
}
