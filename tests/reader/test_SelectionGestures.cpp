// The reader's selection gestures part: which end a touch grabs (of the selection, else of the
// focus note while it may be edited), press-and-sweep with its dead zone, dragging the selection out
// of the window, a drag from a word taking its end, and a note's handle drag stored as one undo
// step with its page drawings following it and its path blocks kept.
#include "reader/NoteCommands.h"
#include "reader/TextSelectionFixture.h"

#include "reader/PageSelection.h"
#include "reader/SelectionGestures.h"

using namespace textselection;

using SelectionGesturesTest = TextSelectionTest;

// Results are 0 for nothing, 1 for the start and 2 for the end. A handle point sits 5 above the
// first piece's top left corner or 5 below the last piece's bottom right corner, and a touch
// counts up to and including 21 units from it. With both ends in reach the nearer one wins, and
// the start has to be strictly nearer to beat the end.
TEST_F(SelectionGesturesTest, ATouchGrabsTheNearerHandleWithinReachAndATieTakesTheEnd)
{
    PDFPageView *view = place(1);
    // Two lines of one selection: the first piece's left edge lines up with the last piece's right
    // edge, so both handle points share x and a point level with their middle is exactly as far
    // from either.
    const QRectF first = view->viewRectToCvt(QRectF(200, 100, 100, 14));
    const QRectF last = view->viewRectToCvt(QRectF(100, 110, 100, 14));
    const QVariantList twoLines { piece(1, first), piece(1, last) };
    const QPointF start(200, 95), end(200, 129); // the handle points, 34 apart
    ASSERT_EQ(view->cvtRectToView(first).topLeft() - QPointF(0, 5), start);
    ASSERT_EQ(view->cvtRectToView(last).bottomRight() + QPointF(0, 5), end);
    const qreal middle = (start.y() + end.y()) / 2;
    // The points are 34 apart, so level with the middle each is 17 away vertically. Moving
    // sqrt(441 - 289), about 12.3, sideways puts both at 21, the very edge of the reach.
    const qreal tie = std::sqrt(21.0 * 21.0 - 17.0 * 17.0);
    // The list starts on page 3 and ends on page 5, so page 4's piece has corners but no handle.
    // The page number passed in decides this, not the view, which stays that of page 1.
    const QVariantList threePages { piece(3, first), piece(4, first), piece(5, last) };
    struct Case
    {
        const char *why;
        QVariantList list;
        qint64 pageNo;
        QPointF touch;
        int grabbed;
    } cases[] = {
        { "21 points from both handles: a tie takes the end", twoLines, 1, { start.x() + tie, middle }, 2 },
        { "the same on the other side", twoLines, 1, { start.x() - tie, middle }, 2 },
        { "both in reach, the start nearer", twoLines, 1, { start.x() + 5, middle - 2 }, 1 },
        { "both in reach, the end nearer", twoLines, 1, { start.x() + 5, middle + 2 }, 2 },
        { "only the end in reach", twoLines, 1, end + QPointF(0, 10), 2 },
        { "22 points is out of reach", twoLines, 1, start + QPointF(-22, 0), 0 },
        { "neither in reach", twoLines, 1, { start.x() + 30, middle }, 0 },
        { "pages 3 to 5 touched on page 4 grab nothing", threePages, 4, start, 0 },
        { "and touched at page 4's own end point", threePages, 4, end, 0 },
        { "on the first page of them only the start", threePages, 3, start, 1 },
        { "and on the last only the end", threePages, 5, end, 2 },
        { "an empty list grabs nothing", {}, 1, start, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(reader->selectionGestures().willModifySelection(
                      c.touch, c.pageNo, view, SelectionPiece::fromList(c.list)),
            c.grabbed);
    }
}

// Here the caller passes no list: the reader's own selection is tried first and then the focus
// note. The result carries the end, the note it belongs to and its pieces; a miss leaves the note
// null and the list empty.
TEST_F(SelectionGesturesTest, OnlyTheFocusNotesEndsAreGrabbedAndOnlyWhileItMayBeEdited)
{
    FakeReaderHosts host;
    host.install(*reader);
    PDFPageView *view = place(1);
    const QVariantList list { piece(1, view->viewRectToCvt(QRectF(100, 300, 80, 14))) };
    const QPointF end(180, 319);
    // Both notes cover the same pieces and so share one end point at (180, 319), which leaves only
    // the focus to decide between them.
    const auto focus = note(list, true, QStringLiteral("tarnel-annotation3"));
    const auto other = note(list, true, QStringLiteral("tarnel-annotation3"));
    view->setBookNotes({ focus, other });
    struct Case
    {
        const char *why;
        std::shared_ptr<CvBookNote> focused;
        int reviewMode;
        qint64 ret;
        std::shared_ptr<CvBookNote> grabbed;
    } cases[] = {
        { "the focus note's end", focus, 0, 2, focus },
        { "a note that is not focused is never grabbed", nullptr, 0, 0, nullptr },
        { "the other note focused: its own end, found from the last note", other, 0, 2, other },
        { "while the note line reviews cards no note may change", focus, 1, 0, nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        reader->focus().setNote(c.focused);
        host.reviewing = c.reviewMode != 0;
        const SelectionGestures::SelectionGrab grab
            = reader->selectionGestures().willModifySelection(end, 1, view);
        EXPECT_EQ(grab.ret, c.ret);
        EXPECT_EQ(grab.note, c.grabbed);
        EXPECT_EQ(grab.selLst, SelectionPiece::fromList(c.ret ? list : QVariantList()));
    }

    // The reader's own selection comes first, and with it no note.
    reader->focus().setNote(focus);
    host.reviewing = false;
    // This area ends at view (180, 314), so its end handle coincides with the focus note's. The
    // touch would reach either, which shows that the selection has priority.
    _PDF_Selection area = selection(1, view->viewToCvt({ 100, 300 }), 1, view->viewToCvt({ 180, 314 }));
    reader->pageSelection().setPDFSelection(&area, false, false);
    const SelectionGestures::SelectionGrab grab
        = reader->selectionGestures().willModifySelection(end, 1, view);
    EXPECT_EQ(grab.ret, 2);
    EXPECT_EQ(grab.note, nullptr);
    EXPECT_EQ(grab.selLst, *reader->pdfSelectionLst());
}

// The selection follows the finger while it moves, and the release decides what becomes of it. A
// sweep that stayed in the 16-unit dead zone or came back to the same selection opens the menu;
// the others become a note, unless a review is running.
TEST_F(SelectionGesturesTest, ASweepThatChangesNothingOpensTheMenuAndOneThatDoesMakesANote)
{
    FakeReaderHosts host;
    host.install(*reader);
    place(1);
    const auto pan = sweepPan();
    // "Line" of line 1 spans about x 72 to 97 at baseline 740: view y 60 (a word's middle 55).
    const QPointF press(73, 55);
    // The press is at x 73, so these points are at x 85 and 90, both still inside the word that
    // ends near 97. The last one is 17 from the press, just past the dead zone.
    const QList<QPointF> sameWord { press + QPointF(12, 0), press + QPointF(17, 0) };
    const QList<QPointF> nextLine { press + QPointF(12, 0), press + QPointF(40, 20) };
    struct Case
    {
        const char *why;
        qint64 tool;
        bool wholeWord;
        int reviewMode;
        QList<QPointF> path;
        bool note;
        bool text;
    } cases[] = {
        { "within 16 units of the press", 0, false, 0, { press + QPointF(12, 0), press + QPointF(14, 2) },
            false, true },
        { "past 16 units but still the same word", 0, true, 0, sameWord, false, true },
        { "the same path without whole words selects less than the word", 0, false, 0, sameWord, true, true },
        { "down to the next line", 0, false, 0, nextLine, true, true },
        { "the text tool turns any change into a note", 1, false, 0, nextLine, true, true },
        { "no note while the note line reviews cards: the menu instead", 1, false, 1, nextLine, false, true },
        { "the lasso tool sweeps an area even over text", 3, false, 0, nextLine, true, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ui::PopupMenu::dismissShownMenu(false); // the previous row's menu
        // The rows share one reader, and a note left in focus could have its end grabbed by the
        // next press, which would then not start a sweep.
        reader->setPdfFocusNote(nullptr);
        reader->setHighlightMode(c.tool);
        pane->whole = c.wholeWord;
        host.reviewing = c.reviewMode != 0;
        const int id = window->beginTouch(press, next());
        for (const QPointF &p : c.path)
            window->moveTouch(id, p, next());
        ASSERT_TRUE(reader->pdfSelectionLst().has_value());
        EXPECT_FALSE(reader->pdfSelectionLst()->isEmpty());
        EXPECT_EQ(reader->pdfSelectionTexMode(), c.text);
        // Notes made by earlier rows stay, so only growth across the release counts.
        const int notesBefore = noteCount();
        window->endTouch(id, c.path.last(), next());
        EXPECT_EQ(noteCount() > notesBefore, c.note);
        EXPECT_EQ(selectionMenuShown(), !c.note);
    }
}

// The ties pin down an order among the corners: a later one has to be strictly farther to win.
// From (60, 45) each corner is 50 across and 25 up or down, so (10, 20) is taken. From (0, 45) the
// two right corners tie, and (110, 20) comes before (110, 70).
TEST(SelectionGesturesHelpers, TheFarthestCornerOfARectangleFromAPoint)
{
    const QRectF rect(10, 20, 100, 50);
    struct Case
    {
        const char *why;
        QRectF rect;
        QPointF point;
        QPointF corner;
    } cases[] = {
        { "beside the first corner: the opposite one", rect, { 9, 19 }, { 110, 70 } },
        { "beside the last corner: the first", rect, { 111, 71 }, { 10, 20 } },
        { "the middle, all four equally far: the first wins", rect, { 60, 45 }, { 10, 20 } },
        { "level with the middle on the left: the right corners tie, the earlier wins", rect, { 0, 45 },
            { 110, 20 } },
        { "a press point (no size) is its own farthest corner", QRectF(10, 20, 0, 0), { 500, -3 },
            { 10, 20 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(SelectionGestures::getFarestPoint(c.point, c.rect), c.corner);
    }
}

// A pan that starts on the selection, or within a small margin of it, returns true and posts one
// notification with the start point; a miss returns false and posts none. The right edge is at x
// 180, so 184 is inside the margin and 187 is past it.
TEST_F(SelectionGesturesTest, APressOnTheSelectionDragsItOutOfTheWindow)
{
    readerView->setFrame(QRectF(0, 0, kW, kH));
    PDFPageView *view = place(1);
    _PDF_Selection area = selection(1, view->viewToCvt({ 100, 300 }), 1, view->viewToCvt({ 180, 320 }));
    reader->pageSelection().setPDFSelection(&area, false, false);
    SelectionPanGesture pan;
    struct Case
    {
        const char *why;
        QPointF start; // window = view coordinates
        bool drags;
    } cases[] = {
        { "inside the selection", { 140, 310 }, true },
        { "4 points beside it", { 184, 310 }, true },
        { "7 points beside it", { 187, 310 }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        Posts posts(notif::kStartDraggingPdfSelection);
        pan.setPanStartWindow(c.start);
        EXPECT_EQ(reader->selectionGestures().checkDraggingSelection(pan), c.drags);
        ASSERT_EQ(posts.posted.size(), c.drags ? 1 : 0);
        if (c.drags) {
            EXPECT_EQ(posts.posted.first().sender(), static_cast<const void *>(reader.get()));
            EXPECT_EQ(posts.posted.first().value("draggingPosition").toPointF(), c.start);
        }
    }
}

TEST_F(SelectionGesturesTest, ADragFromAWordTakesItsEndAlongTheLines)
{
    place(1);
    const auto pan = selectionPan();
    drag({ 80, 55 }, { { 80, 67 }, { 120, 74 } });
    ASSERT_TRUE(reader->pdfSelectionLst().has_value());
    EXPECT_EQ(reader->selectionGestures().selState().selType, 2) << "the word's end";
    EXPECT_TRUE(reader->pdfSelectionTexMode());
    const QString text = textOf(*reader->pdfSelectionLst());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Line 1 of page 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Line 2"))) << text.toStdString();
    EXPECT_TRUE(selectionMenuShown());
}

// Follows one handle drag from touch to undo: the stored range and excerpt change, the leader's
// copy follows, one reload notification goes out, the note's menu opens and the page reads its
// notes again. Undoing goes backwards, first the leader's copy and then the range with everything
// tied to it.
TEST_F(SelectionGesturesTest, DraggingTheFocusNotesEndIsOneUndoStepAndItsPageDrawingsFollowIt)
{
    // "Line 1" at baseline 740: its end dragged onto line 2 (baseline 722). The note is merged into
    // a leader, whose copy of its excerpt follows in an undo step of its own.
    const QVariantMap placed { { "type", "PaintNote" }, { "paint", "p1" },
        { "pdf_rect", QRectF(50, 50, 20, 20) }, { "pdf_page", 1 }, { "paintPdfAll", QRectF(0, 0, 600, 800) },
        { "sizePdfAll", QSizeF(600, 800) } };
    // Unlike the drawing above, this one has no page or rectangle, so the drag has to leave it
    // among the notes.
    const QVariantMap loose { { "type", "PaintNote" }, { "paint", "p2" } };
    const QVariantMap text { { "type", "TextNote" }, { "text", "a comment" } };
    const auto focus
        = storedNote({ { "startpage", 1 }, { "endpage", 1 }, { "startpos", "73.000000,745.000000" },
            { "endpos", "100.000000,745.000000" }, { "highlight_text", "Line 1" },
            { "notes", QVariantList { text, placed, loose } }, { "groupnoteid", "L1" } });
    const QVariantMap link { { "type", "LinkNote" }, { "noteid", focus->noteid() }, { "q_htext", "Line 1" } };
    const auto leader = store::recordCast<CvBookNote>(insert(QStringLiteral("BookNote"),
        { { "noteid", "L1" }, { "topicid", "T1" }, { "notes", QVariantList { link } } }));
    ASSERT_TRUE(tool()->savedb());
    PDFPageView *view = place(1);
    ASSERT_TRUE(view->bookNotes().contains(focus));
    const QVariantList before = focus->userData().value("selLst").toList();
    ASSERT_FALSE(before.isEmpty());
    reader->focus().setNote(focus);
    const auto pan = selectionPan();
    Posts reloads("ReloadDigestNotes");
    Posts undone("RefreshAfterUndoRedo");

    const QRectF last = view->cvtRectToView(rectOf(before.last()));
    const QPointF handle = last.bottomRight() + QPointF(-2, 5);
    drag(handle, { handle + QPointF(0, 12), handle + QPointF(0, 14) });

    EXPECT_GT(focus->startpos().section(',', 1, 1).toDouble(), 740) << "the start stays on line 1";
    EXPECT_EQ(focus->endpage().toInt(), 1);
    const double endY = focus->endpos().section(',', 1, 1).toDouble();
    EXPECT_TRUE(endY > 719 && endY < 733) << "on line 2: " << endY;
    EXPECT_TRUE(focus->highlight_text().startsWith(QStringLiteral("Line 1 of page 1 says hello.\r\nLine")))
        << "the page view took the new excerpt, into line 2";
    // The placed drawing moves from the notes to the highlights, reduced to its picture, rectangle
    // and page; its type, paintPdfAll and sizePdfAll are not carried over.
    EXPECT_EQ(focus->highlights(),
        (QVariantList {
            QVariantMap { { "paint", "p1" }, { "pdf_rect", QRectF(50, 50, 20, 20) }, { "pdf_page", 1 } } }))
        << "the drawing placed on the page follows the note";
    EXPECT_EQ(focus->notes(), (QVariantList { text, loose }));
    EXPECT_EQ(leader->notes().value(0).toMap().value("q_htext"), focus->highlight_text());
    ASSERT_EQ(reloads.posted.size(), 1);
    EXPECT_EQ(reloads.posted.first().sender(), static_cast<const void *>(reader.get()));
    EXPECT_EQ(reloads.posted.first().value("command").toString(), "modify");
    const auto menu = ui::PopupMenu::shownMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->items().size(), reader->noteCommands().noteMenuItems(focus).size()) << "the note's menu";
    ui::PopupMenu::dismissShownMenu(false); // the note menu shown holds the delayed calls
    // Emptying the page's notes by hand makes the delayed reading visible: still empty after 99
    // ms, filled again at 100.
    view->setBookNotes({});
    fnd::Clock::advance(99);
    EXPECT_TRUE(view->bookNotes().isEmpty());
    fnd::Clock::advance(1);
    EXPECT_TRUE(view->bookNotes().contains(focus)) << "0.1 s later the page reads its notes again";

    CvUndoManager *undo = CvUndoManager::sharedInstance();
    ASSERT_TRUE(undo->canUndo());
    // The last step is undone first: the leader's excerpt goes back while the dragged range stays.
    undo->undo();
    ASSERT_EQ(undone.posted.size(), 1);
    EXPECT_EQ(undone.posted.last().value("action").toString(), "refreshNotelinks");
    EXPECT_EQ(undone.posted.last().value("noteid").toString(), "L1");
    EXPECT_EQ(leader->notes().value(0).toMap().value("q_htext").toString(), "Line 1");
    EXPECT_NE(focus->endpos(), "100.000000,745.000000") << "the range is a step of its own";
    // The second undo restores the start, the end, the order of the notes and the full fields of
    // the placed drawing in one go, and the highlights made from it vanish.
    undo->undo();
    ASSERT_EQ(undone.posted.size(), 2);
    EXPECT_EQ(undone.posted.last().value("action").toString(), "changeHighlightRange");
    EXPECT_EQ(focus->startpos(), "73.000000,745.000000");
    EXPECT_EQ(focus->endpos(), "100.000000,745.000000");
    EXPECT_EQ(focus->notes(), (QVariantList { text, placed, loose }));
    EXPECT_TRUE(focus->highlights().isEmpty());
    EXPECT_FALSE(undo->canUndo()) << "one step";
}

// The drag gives the area a new picture, and the old bytes have to outlive it because undo can
// bring back the note's reference to them. They go only in a later clean-up, once the saved notes
// no longer name them.
TEST_F(SelectionGesturesTest, ARedrawnPicturesOldMediaStaysUntilNoNoteNamesIt)
{
    const QByteArray bytes("old picture");
    const QString md5 = QStringLiteral("0cc175b9c0f1b6a831c399e269772661");
    tool()->setMedia(bytes, md5);
    const auto area = storedNote({ { "startpage", 1 }, { "endpage", 1 },
        { "startpos", "100.000000,300.000000" }, { "endpos", "200.000000,200.000000" },
        { "highlight_pic", QVariantMap { { "paint", md5 }, { "size", QSizeF(100, 100) } } } });
    area->updateMediaList();
    ASSERT_TRUE(tool()->savedb());
    PDFPageView *view = place(1);
    reader->focus().setNote(area);
    const auto pan = selectionPan();
    const QRectF last = view->cvtRectToView(rectOf(area->userData().value("selLst").toList().last()));
    const QPointF handle = last.bottomRight() + QPointF(0, 5);
    drag(handle, { handle + QPointF(12, 0), handle + QPointF(30, 0) });

    EXPECT_NEAR(area->endpos().section(',', 0, 0).toDouble(), 230, 0.5) << "the area grew";
    EXPECT_TRUE(tool()->hasMedia(md5)) << "undo may want the old picture back";
    ASSERT_TRUE(tool()->savedb());
    tool()->clearUnusedMedias();
    EXPECT_FALSE(tool()->hasMedia(md5)) << "no note names it any more";
}

// A lasso note's path blocks may come from another device cut short or miscounted: a handle drag
// keeps them as they came, its undo gives back the whole position, and drawing reads what is there.
TEST_F(SelectionGesturesTest, DraggingALassoNotesHandleKeepsItsPathBlocksHoweverMalformed)
{
    // The blocks follow the "x,y" of the start position: a page, a count and that many x,y pairs,
    // so ",1,3,100,300,200,300,150,200" is page 1 with three points. A count larger than what
    // follows yields the complete pairs present: 3 with only 100,300,200 left gives one point, the
    // lone 200 being ignored. A count that is missing, negative or unreadable gives none.
    const struct
    {
        const char *why;
        const char *blocks;
        int points; // what drawing reads of page 1's polygon
    } cases[] = {
        { "well formed", ",1,3,100,300,200,300,150,200", 3 },
        { "a block cut inside its points", ",1,3,100,300,200", 1 },
        { "a count larger than the points", ",1,9,100,300,200,300", 2 },
        { "a count of none", ",1,0", 0 },
        { "a block without its count", ",1", 0 },
        { "a negative count", ",1,-2,100,300", 0 },
        { "a count past any integer", ",1,99999999999,100,300", 0 },
        { "text in place of numbers", ",1,x,y,z", 0 },
        { "a second block cut after its page", ",1,3,100,300,200,300,150,200,2", 3 },
        { "empty fields and a trailing comma", ",,1,,3,", 0 },
        { "points far beyond the page", ",1,3,1e308,-1e308,-1e308,1e308,0,0", 3 },
        { "points that are not numbers", ",1,3,nan,inf,-inf,nan,150,200", 3 },
    };
    CvUndoManager *undo = CvUndoManager::sharedInstance();
    const auto pan = selectionPan();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        for (const auto &page : reader->layout().visiblePages())
            page->removeFromSuperview();
        const QString blocks = QString::fromLatin1(c.blocks);
        const QString startpos = QStringLiteral("100.000000,300.000000") + blocks;
        const auto lasso = storedNote({ { "startpage", 1 }, { "endpage", 1 }, { "startpos", startpos },
            { "endpos", "200.000000,200.000000" } });
        ASSERT_TRUE(tool()->savedb());
        PDFPageView *view = place(1);
        reader->focus().setNote(lasso);
        const QVariantList pieces = lasso->userData().value("selLst").toList();
        ASSERT_FALSE(pieces.isEmpty());
        // The polygons are looked up by page number, and value(1) is an empty polygon when no
        // block could be read, so the size is 0 and no separate check is needed.
        EXPECT_EQ(NoteSelectionList::lassoPolygons(startpos).value(1).size(), c.points);
        const QRectF last = view->cvtRectToView(rectOf(pieces.last()));
        const QPointF handle = last.bottomRight() + QPointF(0, 5);
        drag(handle, { handle + QPointF(12, 0), handle + QPointF(30, 0) });
        ui::PopupMenu::dismissShownMenu(false);

        EXPECT_NEAR(lasso->endpos().section(',', 0, 0).toDouble(), 230, 0.5) << "the area grew";
        // Only the leading x and y may be rewritten by the drag; the blocks have to come back
        // character for character, malformed ones too.
        EXPECT_TRUE(lasso->startpos().endsWith(blocks)) << qPrintable(lasso->startpos());
        view->refreshUserLayer();
        // No pixel is compared: the drawing only has to get through these points, 1e308, nan and
        // inf among them, without failing.
        QImage canvas(int(view->bounds().width()), int(view->bounds().height()), QImage::Format_ARGB32);
        QPainter painter(&canvas);
        view->drawSelLayer(painter, view->bounds());
        painter.end();

        ASSERT_TRUE(undo->canUndo());
        undo->undo();
        EXPECT_EQ(lasso->startpos(), startpos) << "undo gives back the position whole";
        EXPECT_EQ(lasso->endpos(), QStringLiteral("200.000000,200.000000"));
        // Each row has to leave nothing to undo, so that the next row's undo reaches its own drag
        // and not an older one.
        EXPECT_FALSE(undo->canUndo()) << "one step";
    }
}
