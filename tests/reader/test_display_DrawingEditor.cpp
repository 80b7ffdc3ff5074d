// The drawing editor over the reader's pages: opening it over the pages, and what closing it stores
// of strokes drawn in its OpenGL drawing view. Runs under Xvfb (label xvfb).
#include "reader/HighlightFixture.h"
#include "reader/ReaderDocument.h"

#include "drawing/DrawAction.h"
#include "drawing/HighlightViewController.h"
#include "drawing/PageSketches.h"
#include "drawing/PaintGLLayer.h"
#include "drawing/PaintGLView.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "model/NotePosition.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "reader/DrawingEditor.h"
#include "reader/NoteSelectionList.h"
#include "reader/PageSelection.h"
#include "reader/ReaderNotifications.h"
#include "support/DrawingStrokes.h"

#include <QCryptographicHash>
#include <QImage>
#include <QPainter>

using namespace vltest;

namespace {

// A new QImage has uninitialised pixels, so the fill is what gives the picture the same content on
// every run.
QImage filled(const QSize &size, Qt::GlobalColor color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// A stroke across a page: from one PDF point to another.
struct Stroke
{
    int page;
    QPointF from;
    QPointF to;
};

} // namespace

class DrawingEditorTest : public HighlightTest
{
protected:
    void SetUp() override
    {
        HighlightTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to draw on
        // another platform.
        ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb") << "runs under Xvfb (the xvfb label)";
    }
    // The open editor, its page paints loaded.
    std::shared_ptr<HighlightViewController> loadedEditor()
    {
        const auto editor = reader->highlightViewController();
        if (!editor)
            return nullptr;
        // Moves the test's clock on so that the page paints finish loading; an editor that is
        // still loading takes no touches.
        advance(0.05);
        EXPECT_FALSE(editor->loading());
        EXPECT_TRUE(editor->paintView().hasContext()) << "Mesa gives the drawing view a context";
        return editor;
    }
    // The stroke drawn in the open editor's drawing view, a sample every 20 ms.
    void draw(const Stroke &stroke)
    {
        const auto editor = loadedEditor();
        // An ASSERT here returns from this helper only: the calling test goes on, with the failure
        // recorded.
        ASSERT_TRUE(editor);
        PDFPageView *page = pageView(stroke.page);
        ASSERT_TRUE(page);
        PaintGLView &paint = editor->paintView();
        // Goes from PDF point to page view, then to window coordinates (the null view), then into
        // the drawing view. The window is the common ground, since the page and the drawing view
        // each have their own origin.
        const auto inLayer = [&](QPointF pdf) {
            return paint.convertPointFrom(page->convertPointTo(page->cvtToView(pdf), nullptr), nullptr);
        };
        const auto sample = [](QPointF at, double t) {
            return QVariantMap { { "pos", at }, { "force", 0.0 }, { "timestamp", t } };
        };
        // The stroke begins at the current time and each later sample first adds 0.02 s. The first
        // stroke of a test runs from 100 to 100.2, and the next one starts at 100.2, so time never
        // runs backwards between strokes.
        paint.ccTouchesBegan(inLayer(stroke.from), m_time, 0);
        // Nine moves at tenths of the way: from x 200 to 240 they fall on 204, 208 and so on up to
        // 236, and the end sample brings 240.
        for (int i = 1; i < 10; ++i)
            paint.ccTouchesMoved(
                { sample(inLayer(stroke.from + (stroke.to - stroke.from) * i / 10.0), m_time += 0.02) });
        paint.ccTouchesEnded({ sample(inLayer(stroke.to), m_time += 0.02) });
        for (int i = 0; i < 3; ++i)
            paint.glLayer().display();
    }
    // Draws the strokes in the open editor, then closes it.
    void drawAndClose(const QList<Stroke> &strokes)
    {
        // The editor must be open already. All the strokes come before the one close, so they are
        // stored together.
        for (const Stroke &stroke : strokes)
            draw(stroke);
        reader->drawingEditor().closeHighlightEdit();
    }
    // A drawing's rectangle holds the stroke from `from` to `to` (PDF points) and reaches no more
    // than `margin` beyond it.
    static void expectAround(const QRectF &drawn, QPointF from, QPointF to, double margin)
    {
        // A stroke may run towards smaller coordinates, as (300, 250) to (350, 200) does, which
        // would give a negative height without normalized().
        const QRectF line = QRectF(from, to).normalized();
        const auto text = [](const QRectF &r) {
            return QStringLiteral("(%1, %2, %3 x %4)")
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height())
                .toStdString();
        };
        // The edges are compared one by one because QRectF::contains() answers false for a
        // rectangle without height, which is what a level stroke gives. The half point on each
        // side allows for rounding.
        const QRectF grown = drawn.adjusted(-0.5, -0.5, 0.5, 0.5);
        EXPECT_TRUE(grown.left() <= line.left() && grown.right() >= line.right() && grown.top() <= line.top()
            && grown.bottom() >= line.bottom())
            << "the drawing " << text(drawn) << " covers its stroke " << text(line);
        // Here contains() works, as the margin gives even a level stroke some height: with 6, the
        // stroke from (200, 310) to (240, 310) allows x 194 to 246 and y 304 to 316.
        EXPECT_TRUE(line.adjusted(-margin, -margin, margin, margin).contains(drawn))
            << "and little more: " << text(drawn) << " around " << text(line);
    }
    // Seconds, carried on from stroke to stroke within a test.
    double m_time = 100;
};

TEST_F(DrawingEditorTest, TheEditorOpensOverTheReaderWithOnePaintObjectPerVisiblePageAndTheLastPen)
{
    showPages();
    struct Case
    {
        const char *why;
        bool eraser;
        const char *penMode; // null: unset
        const char *pen;
    };
    const Case cases[] = {
        { "no pen stored: the pen", false, nullptr, "pen" },
        { "the straight-line pen", false, "straight", "straight" },
        { "the brush", false, "brush", "brush" },
        { "the eraser was the last tool", true, "brush", "eraser" },
    };
    // The cases share one reader and its stored defaults, so each case sets or removes both
    // settings before opening and closes its editor at the end.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The eraser flag is stored apart from the pen mode and wins over it: the last case has
        // "brush" stored and still opens with the eraser.
        defaults().setBool(c.eraser, QStringLiteral("corvane_lasterasermode"));
        if (c.penMode)
            defaults().setObject(QString::fromLatin1(c.penMode), QStringLiteral("corvane_lastpenmode"));
        else
            defaults().removeObjectForKey(QStringLiteral("corvane_lastpenmode"));
        // A null note asks for a new drawing.
        reader->drawingEditor().editHighlight(nullptr);
        const auto editor = reader->highlightViewController();
        ASSERT_TRUE(editor);
        EXPECT_EQ(penOf(*editor), QString::fromLatin1(c.pen));
        EXPECT_EQ(editor->view()->frame(), QRectF(1600, 0, 800, 600)) << "over the reader, in its root view";
        EXPECT_FALSE(editor->view()->isUserInteractionEnabled());
        QList<int> pages;
        for (const HighlightObject &object : editor->highlightObjectList())
            pages << object.pdfPageNo;
        EXPECT_EQ(pages.size(), 3);
        reader->drawingEditor().closeHighlightEdit();
        EXPECT_FALSE(reader->highlightViewController());
    }
}

TEST_F(DrawingEditorTest, AFirstDrawingMakesAPenNoteGrownByAFortiethOfThePageWidth)
{
    showPages();
    reader->drawingEditor().editHighlight(nullptr);
    drawAndClose({ { 3, { 200, 310 }, { 240, 310 } } });
    // Closing returns nothing, so the new note is found as the one the reader now has in focus.
    const auto note = reader->pdfFocusNote();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->highlight_style(), QStringLiteral("tarnel-annotation1c"));
    EXPECT_EQ(note->startpage().toInt(), 3);
    const QVariantList drawings = note->highlights();
    ASSERT_EQ(drawings.size(), 1);
    const QVariantMap drawing = drawings[0].toMap();
    // PDF y grows upwards, so rect.bottom(), the larger y, is the upper edge on the page. The note
    // therefore runs from the upper left to the lower right corner: ink over x 198 to 242 and y
    // 308 to 312 would give a start of (183, 327) and an end of (257, 293).
    const QRectF rect = drawing.value(QStringLiteral("pdf_rect")).toRectF();
    // The pen is 3 points wide on a page shown at 3/4: its ink reaches about 2 PDF points out.
    expectAround(rect, { 200, 310 }, { 240, 310 }, 6);
    // 600 / 40 = 15 points on every side of the strokes.
    EXPECT_EQ(note->startpos(), NotePosition::format(QPointF(rect.left() - 15, rect.bottom() + 15)));
    EXPECT_EQ(note->endpos(), NotePosition::format(QPointF(rect.right() + 15, rect.top() - 15)));
    // Only the proportions are compared, as the picture's size and its rectangle on the page need
    // not be in the same unit.
    const QSizeF size = drawing.value(QStringLiteral("size")).toSizeF();
    EXPECT_NEAR(size.width() / size.height(), rect.width() / rect.height(), 0.1)
        << "the picture fits its rectangle";
    // The stored drawing names its picture by key alone; the image itself must not stay in the
    // note's data.
    EXPECT_FALSE(drawing.contains(QStringLiteral("uiImage")));
    const QString key = drawing.value(QStringLiteral("paint")).toString();
    ASSERT_TRUE(tool()->hasMedia(key));
    EXPECT_EQ(QString::fromLatin1(
                  QCryptographicHash::hash(tool()->getMediaFromHash(key), QCryptographicHash::Md5).toHex()),
        key)
        << "the picture is stored under its own MD5";
    EXPECT_EQ(host.sketches(), 1);
    EXPECT_FALSE(reader->highlightViewController());
    // Reads the note back from the disk, apart from the object in memory. This has to come before
    // the undo below, which removes it.
    const auto stored = diskNote(note->noteid());
    ASSERT_TRUE(stored) << "on disk when the editor closes";
    EXPECT_EQ(stored->startpos(), note->startpos());
    EXPECT_EQ(stored->highlights(), drawings);
    // undoAction() carries out the undo as well as returning the name of the step, so the next
    // check already sees the state after it.
    EXPECT_EQ(undoAction(), QStringLiteral("newPencilHighlight"));
    EXPECT_FALSE(diskNote(note->noteid())) << "one undo step takes the whole drawing back, from the disk too";
}

TEST_F(DrawingEditorTest, AStrokeDrawnAndUndoneStoresNothingAndOpensNoUndoStep)
{
    showPages();
    // Counted before the editor opens, so that a note made at any point up to the close would show
    // as a difference.
    const qint64 before = main()->count(store::FetchRequest(QStringLiteral("BookNote")));
    reader->drawingEditor().editHighlight(nullptr);
    draw({ 3, { 200, 310 }, { 240, 310 } });
    // This is the editor's own undo, which takes back a stroke. The shared undo manager, checked
    // below, must not have gained a step from it.
    reader->highlightViewController()->undo();
    reader->drawingEditor().closeHighlightEdit();
    EXPECT_EQ(main()->count(store::FetchRequest(QStringLiteral("BookNote"))), before);
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo());
    EXPECT_EQ(host.sketches(), 0);
}

TEST_F(DrawingEditorTest, RedrawingALassoNoteKeepsItsPathBlocksAndDropsItsPieces)
{
    // After the leading number comes the count of points, then that many x,y pairs: here three,
    // (100, 500), (200, 500) and (150, 450). The blocks follow the start point in the same string.
    const QString blocks = QStringLiteral(",3,3,100,500,200,500,150,450");
    const auto lasso = storedNote(3, 1,
        { { "startpos", QStringLiteral("100.000000,500.000000") + blocks },
            { "endpos", "200.000000,450.000000" } });
    lasso->setUserData(
        { { QStringLiteral("selLst"), QVariantList { piece(3, QRectF(100, 450, 100, 50)) } } });
    ASSERT_TRUE(tool()->savedb());
    showPages();
    reader->drawingEditor().editHighlight(lasso);
    // The stroke lies right of and below the lasso's range, which ends at (200, 450), so the end
    // of the range has to move.
    drawAndClose({ { 3, { 300, 250 }, { 350, 200 } } });
    EXPECT_TRUE(lasso->startpos().endsWith(blocks)) << qPrintable(lasso->startpos());
    // The start stays, because (100, 500) is already further left and higher than the new stroke.
    EXPECT_TRUE(lasso->startpos().startsWith(QStringLiteral("100.000000,500.000000,")));
    ASSERT_EQ(lasso->highlights().size(), 1);
    const QRectF rect = lasso->highlights().front().toMap().value(QStringLiteral("pdf_rect")).toRectF();
    expectAround(rect, { 300, 250 }, { 350, 200 }, 6);
    // Unlike the range of a first drawing, this one ends exactly at the ink, without the 15 points
    // around it.
    EXPECT_EQ(lasso->endpos(), NotePosition::format(QPointF(rect.right(), rect.top())))
        << "the range takes in the drawing";
    EXPECT_EQ(lasso->highlights().size(), 1);
}

// Path blocks synced from another device may be cut short or miscounted: a redraw keeps them as
// they came, and drawing the note reads what is there.
TEST_F(DrawingEditorTest, MalformedPathBlocksAreKeptByARedrawAndDrawnWithoutFault)
{
    // Each string breaks the rule of a count followed by that many x,y pairs. The second announces
    // nine points and holds two, so code that went by the count alone would read past the end.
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
        const auto lasso = storedNote(3, 1,
            { { "startpos", QStringLiteral("100.000000,500.000000") + blocks },
                { "endpos", "200.000000,450.000000" } });
        ASSERT_TRUE(tool()->savedb());
        reader->RefreshHighlights({});
        PDFPageView *page = pageView(3);
        ASSERT_TRUE(page);
        page->refreshUserLayer();
        // The canvas is neither filled nor looked at afterwards: what counts is that drawing the
        // note with such blocks comes to an end.
        QImage canvas(int(page->bounds().width()), int(page->bounds().height()), QImage::Format_ARGB32);
        QPainter painter(&canvas);
        page->drawSelLayer(painter, page->bounds());
        painter.end();

        reader->drawingEditor().editHighlight(lasso);
        drawAndClose({ { 3, { 300, 250 }, { 350, 200 } } });
        // The text must come back exactly as it was, neither repaired nor cut, behind whatever
        // start point the redraw wrote.
        EXPECT_TRUE(lasso->startpos().endsWith(blocks)) << qPrintable(lasso->startpos());
    }
}

// The old picture's media outlives the redraw: undoing the step shows the old picture again, and
// the store's clean-up removes it only once no note names it.
TEST_F(DrawingEditorTest, UndoingARedrawnPictureShowsItsOldPictureAndTheCleanUpDropsItOnlyWhenUnused)
{
    const QString oldKey = NoteSelectionList::storeMediaImage(filled({ 20, 10 }, Qt::blue));
    const QRectF area(100, 450, 200, 100);
    const auto picture = storedNote(
        3, 1, { { "startpos", "100.000000,550.000000" }, { "endpos", "300.000000,450.000000" } });
    picture->setHighlight_pic(
        { { QStringLiteral("paint"), oldKey }, { QStringLiteral("size"), QSizeF(20, 10) },
            { QStringLiteral("selLst"), QVariantList { piece(3, area) } } });
    // The picture was set by hand, so the note's media list is brought up to date by hand too,
    // before the save.
    picture->updateMediaList();
    picture->setUserData({ { QStringLiteral("selLst"), QVariantList { piece(3, area) } } });
    ASSERT_TRUE(tool()->savedb());
    showPages();

    // The order matters: the undone pass puts the old picture back, and the second pass starts
    // from it. The other way round, the clean-up would already have removed the old picture's
    // media.
    for (bool undo : { true, false }) {
        SCOPED_TRACE(undo ? "undone" : "kept");
        reader->drawingEditor().editHighlight(picture);
        drawAndClose({ { 3, { 320, 300 }, { 360, 340 } } });
        const QString newKey = picture->highlight_pic().value(QStringLiteral("paint")).toString();
        ASSERT_FALSE(newKey.isEmpty());
        EXPECT_NE(newKey, oldKey);
        EXPECT_TRUE(tool()->hasMedia(newKey));
        // The undo step brings back only the old key, so the media behind it has to be there
        // still.
        EXPECT_TRUE(tool()->hasMedia(oldKey)) << "closing the editor deletes no media";
        if (undo) {
            EXPECT_EQ(undoAction(), QStringLiteral("changeHighlightRange"));
            // The undone state is saved before the clean-up runs, so the store too names the old
            // key by then.
            ASSERT_TRUE(tool()->savedb());
            EXPECT_EQ(picture->highlight_pic().value(QStringLiteral("paint")).toString(), oldKey);
            EXPECT_TRUE(tool()->hasMedia(oldKey)) << "the old picture can be shown";
            tool()->clearUnusedMedias();
            EXPECT_TRUE(tool()->hasMedia(oldKey)) << "named again: kept by the clean-up";
        } else {
            // No undo this time: the note names only the new key, which leaves the old media
            // without a user.
            tool()->clearUnusedMedias();
            EXPECT_FALSE(tool()->hasMedia(oldKey)) << "no note names it any more";
            EXPECT_TRUE(tool()->hasMedia(newKey));
        }
    }
}

TEST_F(DrawingEditorTest, OpeningOverANoteHidesItsDrawingsOnThePageUntilClosed)
{
    const QString key = NoteSelectionList::storeMediaImage(filled({ 40, 20 }, Qt::green));
    // pdf_page ties the drawing to page 3, and the checks below expect it to be hidden there and
    // on no neighbouring page.
    const QVariantMap drawing { { QStringLiteral("paint"), key }, { QStringLiteral("size"), QSizeF(40, 20) },
        { QStringLiteral("pdf_rect"), QRectF(200, 300, 40, 20) }, { QStringLiteral("pdf_page"), 3 } };
    const auto drawn = storedNote(3, 1, { { "highlights", QVariantList { drawing } } });
    drawn->setUserData({ { QStringLiteral("selLst"), QVariantList { piece(3, QRectF(200, 300, 40, 20)) } } });
    ASSERT_TRUE(tool()->savedb());
    showPages();
    reader->drawingEditor().editHighlight(drawn);
    // The editor shows the drawing itself while it is open, so without this the drawing would
    // appear twice, once on the page and once above it.
    EXPECT_EQ(pageView(3)->highlightsHide(), QVariantList { drawing });
    EXPECT_TRUE(pageView(4)->highlightsHide().isEmpty());
    for (const HighlightObject &object : reader->highlightViewController()->highlightObjectList()) {
        SCOPED_TRACE(object.pdfPageNo);
        // Compares two truth values: the object's paintNote is empty exactly when its page is not
        // page 3.
        EXPECT_EQ(object.paintNote.isEmpty(), object.pdfPageNo != 3);
        if (object.pdfPageNo == 3) {
            EXPECT_EQ(object.paintNote.value(QStringLiteral("pdf_rect")).toRectF(), QRectF(200, 300, 40, 20));
        }
    }
    reader->drawingEditor().closeHighlightEdit();
    EXPECT_TRUE(pageView(3)->highlightsHide().isEmpty());
    EXPECT_EQ(drawn->highlights(), QVariantList { drawing }) << "nothing drawn: unchanged";
}

TEST_F(DrawingEditorTest, ReplayedActionsRefreshOnceAfterQuickClosesButNotLaterThanHalfASecond)
{
    showPages();
    host.actionsPlayer = true;
    // Eleven closes, the last at 0.5 s, and the clock then stands at 0.55 s. No editor is open
    // here; the closes alone ask for the refresh.
    for (int step = 0; step <= 10; ++step) { // closes 0.05 s apart, from 0 to 0.5 s
        reader->drawingEditor().closeHighlightEdit();
        advance(0.05);
    }
    EXPECT_EQ(host.actionListRefreshes, 0) << "each close postpones the refresh";
    reader->drawingEditor().closeHighlightEdit(); // 0.55 s after the first
    EXPECT_EQ(host.actionListRefreshes, 1) << "refreshed at once";
    // The date of the first waiting request is cleared by the refresh, so a later close starts a
    // new half second.
    EXPECT_FALSE(reader->drawingEditor().lastRequestActionRefreshDate().isValid());
    // Long enough for a refresh still waiting from the earlier closes to run, which would raise
    // the count to 2.
    advance(1);
    EXPECT_EQ(host.actionListRefreshes, 1);
}

TEST_F(DrawingEditorTest, WithoutAPdfTheEditorNeitherOpensNorStores)
{
    // Without an engine handle the reader has no PDF, though the reader itself is still there.
    reader->document().setHandle(nullptr);
    reader->drawingEditor().editHighlight(nullptr);
    EXPECT_FALSE(reader->highlightViewController());
    // Closing with no editor open must be harmless and must not leave an empty undo step.
    reader->drawingEditor().closeHighlightEdit();
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo());
}

// Strokes recorded with audio: the editor always starts a new drawing, replays the recording before
// it takes touches, and each close hands the strokes to the recorder instead of storing them.
TEST_F(DrawingEditorTest, WhileASketchIsRecordedTheEditorReplaysAndClosingHandsTheStrokesOn)
{
    showPages();
    // Set before the editor opens, since opening is when it decides between editing the note and
    // replaying.
    host.recording = true;
    // Recorded earlier: a black stroke across page 3, PDF (200, 500) to (300, 500).
    const auto point = [](QPointF at, double t) {
        return QVariantMap { { DrawAction::kTouchPoint, at }, { DrawAction::kTimestamp, t },
            { DrawAction::kForce, 0.0 }, { DrawAction::kPenSize, 4.0 } };
    };
    QVariantList moved;
    // Nine points from x 210 to 290, timed 1.02 to 1.18, so that they lie between the start at 1
    // and the end at 1.2.
    for (int i = 1; i < 10; ++i)
        moved << point({ 200.0 + 10 * i, 500 }, 1 + 0.02 * i);
    host.recorded = { QVariantMap { { DrawAction::kStartPoint, point({ 200, 500 }, 1) },
        { DrawAction::kMovedPoints, moved }, { DrawAction::kEndPoint, point({ 300, 500 }, 1.2) },
        { DrawAction::kLineWidth, 4.0 }, { DrawAction::kEraserWidth, 40.0 }, { DrawAction::kEraserMode, 0 },
        { DrawAction::kInvarWidth, 1 }, { DrawAction::kStraightMode, 0 },
        { DrawAction::kBrushColor, QStringLiteral("0 0 0 1") }, { PageSketches::kPageNo, 3 },
        { PageSketches::kBookMd5, QString::fromLatin1(kBook) } } };
    // An existing note is passed on purpose, to show that it is set aside while recording.
    const auto note = storedNote(3, 1);
    reader->drawingEditor().editHighlight(note);
    const auto editor = reader->highlightViewController();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->note(), nullptr) << "a new drawing";
    EXPECT_TRUE(editor->loading()) << "touches wait for the replay";
    advance(0.1);
    EXPECT_FALSE(editor->loading());
    for (int i = 0; i < 3; ++i)
        editor->paintView().glLayer().display();
    const QImage shown = editor->paintView().uiImage();
    PDFPageView *page = pageView(3);
    ASSERT_TRUE(page);
    // Takes the same way through the window as draw(), then scales by the pixel ratio, because the
    // picture is addressed in device pixels.
    const QPointF middle = editor->paintView().convertPointFrom(
                               page->convertPointTo(page->cvtToView({ 250, 500 }), nullptr), nullptr)
        * shown.devicePixelRatio();
    // The point is halfway along the recorded stroke, and an alpha above 128 of 255 means more
    // than half opaque.
    EXPECT_GT(shown.pixelColor(middle.toPoint()).alpha(), 128) << "everything recorded so far shows";

    // Counted after storedNote(), so the note made for this test is already included.
    const qint64 before = main()->count(store::FetchRequest(QStringLiteral("BookNote")));
    // This stroke is at y 300 and the recorded one at y 500, so the start point checked below
    // tells which of them was handed on.
    drawAndClose({ { 3, { 200, 300 }, { 240, 300 } } });
    ASSERT_EQ(host.appended.size(), 1);
    ASSERT_EQ(host.appended[0].size(), 1) << "the new stroke alone";
    const QVariantMap handed = host.appended[0][0].toMap();
    EXPECT_EQ(handed.value(PageSketches::kPageNo).toInt(), 3);
    EXPECT_EQ(handed.value(PageSketches::kBookMd5).toString(), QString::fromLatin1(kBook));
    const QPointF start
        = handed.value(DrawAction::kStartPoint).toMap().value(DrawAction::kTouchPoint).toPointF();
    // One point of tolerance, as the position has been converted to the drawing view and back.
    EXPECT_NEAR(start.x(), 200, 1) << "in page points";
    EXPECT_NEAR(start.y(), 300, 1);
    EXPECT_EQ(main()->count(store::FetchRequest(QStringLiteral("BookNote"))), before) << "nothing stored";
    EXPECT_EQ(reader->highlightViewController(), nullptr);
    // Together with the next advance this pins the reopening to 0.2 s after the close: not yet at
    // 0.19 s, but there at 0.2 s.
    advance(0.19);
    EXPECT_EQ(reader->highlightViewController(), nullptr);
    advance(0.01);
    ASSERT_NE(reader->highlightViewController(), nullptr) << "the editor reopens";
    // The old editor is still held by this test, so its address cannot be reused and comparing the
    // pointers is meaningful.
    EXPECT_NE(reader->highlightViewController(), editor);
    EXPECT_EQ(reader->highlightViewController()->note(), nullptr) << "on a new drawing again";
}

// Closing the book with a drawing open: what was drawn is kept, the selection ends.
TEST_F(DrawingEditorTest, ClosingTheBookStoresWhatWasDrawnAndEndsTheSelection)
{
    showPages();
    const int notesBefore = tool()->getNoteCount(QStringLiteral("T1"), QString::fromLatin1(kBook));
    reader->drawingEditor().editHighlight(nullptr);
    // Holding the editor here lets its view be examined after the reader has let go of it.
    const auto editor = reader->highlightViewController();
    ASSERT_TRUE(editor);
    draw({ 3, { 200, 310 }, { 240, 310 } });
    reader->pageSelection().setPDFSelectionAtPoint(3, QPointF(120, 480));
    // Without a selection to begin with, the check after closing would pass for nothing.
    ASSERT_TRUE(reader->pdfSelectionLst().has_value()) << "a selection on the page";
    // Earlier steps may have ended an editing too, so only the increase caused by closing the book
    // is counted.
    const int editingEnded = pane->editingEnded;

    reader->closeBook();
    EXPECT_FALSE(reader->highlightViewController()) << "the editor is gone from over the pages";
    EXPECT_FALSE(editor->view()->superview());
    EXPECT_FALSE(reader->pdfSelectionLst().has_value()) << "no selection outlives its book";
    EXPECT_EQ(pane->editingEnded, editingEnded + 1) << "the note line edits no card of the closed book";
    EXPECT_EQ(tool()->getNoteCount(QStringLiteral("T1"), QString::fromLatin1(kBook)), notesBefore + 1)
        << "what was drawn is kept as a note of the closed book";
}
