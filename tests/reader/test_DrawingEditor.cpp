// The drawing editor over the reader's pages: opening it over the pages, and what closing it stores.
#include "reader/HighlightFixture.h"
#include "reader/ReaderDocument.h"

#include "drawing/HighlightViewController.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "reader/DrawingEditor.h"
#include "reader/NoteSelectionList.h"
#include "reader/ReaderNotifications.h"

#include <QImage>
#include <QPainter>

using namespace vltest;

namespace {

QImage filled(const QSize &size, Qt::GlobalColor color)
{
    // A new QImage holds undefined pixels, so the fill is needed before the picture is used or
    // stored.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// A page paint as the editor hands it back: a picture over a rectangle of a page.
QVariantMap paintOn(int page, const QRectF &rect, Qt::GlobalColor color = Qt::red)
{
    // The picture has one pixel for each page point, so a 40 x 20 rectangle gives a 40 x 20 image.
    // The keys are the ones drawAndClose and the editor's paint objects go by.
    return { { QStringLiteral("uiImage"), filled(rect.size().toSize(), color) },
        { QStringLiteral("pdf_rect"), rect }, { QStringLiteral("pdf_page"), page } };
}

} // namespace

class DrawingEditorTest : public HighlightTest
{
protected:
    // Hands the open editor what the strokes drew on the pages, then closes it.
    void drawAndClose(const QList<QVariantMap> &paints, bool changed = true)
    {
        // The assertion leaves only this helper, not the test that called it, so a test goes on to
        // its own checks even when no editor was open.
        const auto editor = reader->highlightViewController();
        ASSERT_TRUE(editor);
        // Works on a copy of the editor's list and gives it back through setDrawn, which has to
        // come before the close that reads it. A paint for a page without an object is dropped
        // silently, so its page must be showing. Objects without a matching paint keep what they
        // had.
        QList<HighlightObject> objects = editor->highlightObjectList();
        for (HighlightObject &object : objects)
            for (const QVariantMap &paint : paints)
                if (paint.value(QStringLiteral("pdf_page")).toInt() == object.pdfPageNo)
                    object.paintNote = paint;
        editor->setDrawn(objects, changed);
        reader->drawingEditor().closeHighlightEdit();
    }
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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The eraser flag and the pen mode are stored apart. The last row has both set, and the
        // eraser wins over the brush. Both are written for every row, as the defaults carry over
        // from one to the next.
        defaults().setBool(c.eraser, QStringLiteral("corvane_lasterasermode"));
        if (c.penMode)
            defaults().setObject(QString::fromLatin1(c.penMode), QStringLiteral("corvane_lastpenmode"));
        else
            defaults().removeObjectForKey(QStringLiteral("corvane_lastpenmode"));
        reader->drawingEditor().editHighlight(nullptr);
        const auto editor = reader->highlightViewController();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->pen(), QString::fromLatin1(c.pen));
        EXPECT_EQ(editor->view()->frame(), QRectF(1600, 0, 800, 600)) << "over the reader, in its root view";
        EXPECT_FALSE(editor->view()->isUserInteractionEnabled());
        QList<int> pages;
        for (const HighlightObject &object : editor->highlightObjectList())
            pages << object.pdfPageNo;
        EXPECT_EQ(pages.size(), 3);
        // Closes the editor before the next row, so that each row opens a new one and has it read
        // the stored pen again.
        reader->drawingEditor().closeHighlightEdit();
        EXPECT_FALSE(reader->highlightViewController());
    }
}

TEST_F(DrawingEditorTest, AFirstDrawingMakesAPenNoteGrownByAFortiethOfThePageWidth)
{
    showPages();
    reader->drawingEditor().editHighlight(nullptr);
    drawAndClose({ paintOn(3, QRectF(200, 300, 40, 20)) });
    const auto note = reader->pdfFocusNote();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->highlight_style(), QStringLiteral("tarnel-annotation1c"));
    EXPECT_EQ(note->startpage().toInt(), 3);
    // 600 / 40 = 15 points on every side of the strokes.
    EXPECT_EQ(note->startpos(), QStringLiteral("185.000000,335.000000"));
    // Page y grows upwards, so the range runs from the top left to the bottom right. The strokes
    // cover x 200 to 240 and y 300 to 320. With 15 points added on each side, the start is (185,
    // 335) and the end is (255, 285).
    EXPECT_EQ(note->endpos(), QStringLiteral("255.000000,285.000000"));
    const QVariantList drawings = note->highlights();
    ASSERT_EQ(drawings.size(), 1);
    const QVariantMap drawing = drawings[0].toMap();
    // Only the note's range is grown. The drawing keeps the exact rectangle of its strokes, so the
    // picture is put back where it was drawn and not stretched over the margin.
    EXPECT_EQ(drawing.value(QStringLiteral("pdf_rect")).toRectF(), QRectF(200, 300, 40, 20));
    EXPECT_EQ(drawing.value(QStringLiteral("size")).toSizeF(), QSizeF(40, 20));
    // The note keeps a media key under "paint" in place of the image itself, and the next check
    // makes sure that the store really holds a picture for that key.
    EXPECT_FALSE(drawing.contains(QStringLiteral("uiImage")));
    EXPECT_TRUE(tool()->hasMedia(drawing.value(QStringLiteral("paint")).toString()));
    EXPECT_EQ(host.sketches(), 1);
    EXPECT_FALSE(reader->highlightViewController());
    const auto stored = diskNote(note->noteid());
    ASSERT_TRUE(stored) << "on disk when the editor closes";
    EXPECT_EQ(stored->startpos(), note->startpos());
    EXPECT_EQ(stored->highlights(), drawings);
    // undoAction takes the step back and returns its name, so the checks on the stored note have
    // to come before it.
    EXPECT_EQ(undoAction(), QStringLiteral("newPencilHighlight"));
    EXPECT_FALSE(diskNote(note->noteid())) << "one undo step takes the whole drawing back, from the disk too";
}

TEST_F(DrawingEditorTest, ClosingWithNothingDrawnStoresNothingAndOpensNoUndoStep)
{
    showPages();
    const qint64 before = main()->count(store::FetchRequest(QStringLiteral("BookNote")));
    reader->drawingEditor().editHighlight(nullptr);
    // A paint is handed over but marked as unchanged, so it is the flag, not the presence of a
    // picture, that decides whether anything is stored.
    drawAndClose({ paintOn(3, QRectF(200, 300, 40, 20)) }, false);
    EXPECT_EQ(main()->count(store::FetchRequest(QStringLiteral("BookNote"))), before);
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo());
    EXPECT_EQ(host.sketches(), 0);
}

TEST_F(DrawingEditorTest, RedrawingALassoNoteKeepsItsPathBlocksAndDropsItsPieces)
{
    // After the leading value comes the number of points, 3, and then that many x,y pairs: (100,
    // 500), (200, 500) and (150, 450).
    const QString blocks = QStringLiteral(",3,3,100,500,200,500,150,450");
    const auto lasso = storedNote(3, 1,
        { { "startpos", QStringLiteral("100.000000,500.000000") + blocks },
            { "endpos", "200.000000,450.000000" } });
    lasso->setUserData(
        { { QStringLiteral("selLst"), QVariantList { piece(3, QRectF(100, 450, 100, 50)) } } });
    ASSERT_TRUE(tool()->savedb());
    showPages();
    reader->drawingEditor().editHighlight(lasso);
    drawAndClose({ paintOn(3, QRectF(300, 200, 50, 50)) });
    EXPECT_TRUE(lasso->startpos().endsWith(blocks)) << qPrintable(lasso->startpos());
    EXPECT_TRUE(lasso->startpos().startsWith(QStringLiteral("100.000000,500.000000,")));
    // The old range covers x 100 to 200 and y 450 to 500, the drawing x 300 to 350 and y 200 to
    // 250. Together they run from (100, 500) to (350, 200), so the start stays and only the end
    // moves. No margin is added here, unlike for a first drawing.
    EXPECT_EQ(lasso->endpos(), QStringLiteral("350.000000,200.000000")) << "the range takes in the drawing";
    EXPECT_EQ(lasso->highlights().size(), 1);
}

// Path blocks synced from another device may be cut short or miscounted: a redraw keeps them as
// they came, and drawing the note reads what is there.
TEST_F(DrawingEditorTest, MalformedPathBlocksAreKeptByARedrawAndDrawnWithoutFault)
{
    const struct
    {
        const char *why;
        // Each text breaks the layout of a count followed by that many x,y pairs. The first
        // promises 3 points, which is six numbers, and gives three numbers; the second promises 9
        // points and gives two.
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
        // The note is stored after the pages were shown, so the reader has to refresh its notes
        // before the page can draw this one.
        reader->RefreshHighlights({});
        PDFPageView *page = pageView(3);
        ASSERT_TRUE(page);
        page->refreshUserLayer();
        QImage canvas(int(page->bounds().width()), int(page->bounds().height()), QImage::Format_ARGB32);
        QPainter painter(&canvas);
        // Nothing is asserted about the pixels. The check is that drawing gets through malformed
        // blocks without reading past their end. The painter is ended before the canvas it draws
        // on goes out of scope.
        page->drawSelLayer(painter, page->bounds());
        painter.end();

        reader->drawingEditor().editHighlight(lasso);
        drawAndClose({ paintOn(3, QRectF(300, 200, 50, 50)) });
        // The blocks must come back character for character, so a redraw may not repair, shorten
        // or drop what it cannot read.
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
    // Enters the picture's key in the note's own media list. The clean-up checks below depend on
    // the note counting as a user of that key.
    picture->updateMediaList();
    picture->setUserData({ { QStringLiteral("selLst"), QVariantList { piece(3, area) } } });
    ASSERT_TRUE(tool()->savedb());
    showPages();

    // The order matters. The undone pass ends with the note naming the old picture again, so the
    // second pass starts from the same state. The other way round, the clean-up would already have
    // removed the old picture before the undo could be tried.
    for (bool undo : { true, false }) {
        SCOPED_TRACE(undo ? "undone" : "kept");
        reader->drawingEditor().editHighlight(picture);
        drawAndClose({ paintOn(3, QRectF(320, 300, 40, 40)) });
        const QString newKey = picture->highlight_pic().value(QStringLiteral("paint")).toString();
        ASSERT_FALSE(newKey.isEmpty());
        EXPECT_NE(newKey, oldKey);
        EXPECT_TRUE(tool()->hasMedia(newKey));
        EXPECT_TRUE(tool()->hasMedia(oldKey)) << "closing the editor deletes no media";
        if (undo) {
            EXPECT_EQ(undoAction(), QStringLiteral("changeHighlightRange"));
            // Saves the undone state before the clean-up runs, so that the store and the note in
            // memory name the same picture when unused media are looked for.
            ASSERT_TRUE(tool()->savedb());
            EXPECT_EQ(picture->highlight_pic().value(QStringLiteral("paint")).toString(), oldKey);
            EXPECT_TRUE(tool()->hasMedia(oldKey)) << "the old picture can be shown";
            tool()->clearUnusedMedias();
            EXPECT_TRUE(tool()->hasMedia(oldKey)) << "named again: kept by the clean-up";
        } else {
            tool()->clearUnusedMedias();
            EXPECT_FALSE(tool()->hasMedia(oldKey)) << "no note names it any more";
            EXPECT_TRUE(tool()->hasMedia(newKey));
        }
    }
}

TEST_F(DrawingEditorTest, OpeningOverANoteHidesItsDrawingsOnThePageUntilClosed)
{
    const QString key = NoteSelectionList::storeMediaImage(filled({ 40, 20 }, Qt::green));
    // Has the form of a stored drawing, with a media key under "paint" where a new paint carries
    // the image itself.
    const QVariantMap drawing { { QStringLiteral("paint"), key }, { QStringLiteral("size"), QSizeF(40, 20) },
        { QStringLiteral("pdf_rect"), QRectF(200, 300, 40, 20) }, { QStringLiteral("pdf_page"), 3 } };
    const auto drawn = storedNote(3, 1, { { "highlights", QVariantList { drawing } } });
    drawn->setUserData({ { QStringLiteral("selLst"), QVariantList { piece(3, QRectF(200, 300, 40, 20)) } } });
    ASSERT_TRUE(tool()->savedb());
    showPages();
    reader->drawingEditor().editHighlight(drawn);
    // The page hides exactly this drawing while the editor shows its own copy; otherwise it would
    // be seen twice, and an erased stroke would still show from below.
    EXPECT_EQ(pageView(3)->highlightsHide(), QVariantList { drawing });
    EXPECT_TRUE(pageView(4)->highlightsHide().isEmpty());
    for (const HighlightObject &object : reader->highlightViewController()->highlightObjectList()) {
        SCOPED_TRACE(object.pdfPageNo);
        // Both sides must agree: the paint is empty on every page but 3 and filled on page 3,
        // where the note's drawing is.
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
    // No editor is opened, so these closes exercise the refresh alone. There are eleven, and each
    // comes 0.05 s after the last, before the postponed refresh has run. The close at exactly 0.5
    // s still postpones; the next, at 0.55 s, is past the limit.
    for (int step = 0; step <= 10; ++step) { // closes 0.05 s apart, from 0 to 0.5 s
        reader->drawingEditor().closeHighlightEdit();
        advance(0.05);
    }
    EXPECT_EQ(host.actionListRefreshes, 0) << "each close postpones the refresh";
    reader->drawingEditor().closeHighlightEdit(); // 0.55 s after the first
    EXPECT_EQ(host.actionListRefreshes, 1) << "refreshed at once";
    // The date of the first request is cleared with the refresh, so a later close starts a new
    // half second instead of refreshing at once.
    EXPECT_FALSE(reader->drawingEditor().lastRequestActionRefreshDate().isValid());
    // Gives a refresh left over from the earlier closes time to run. The count stays at 1, so the
    // immediate refresh took its place.
    advance(1);
    EXPECT_EQ(host.actionListRefreshes, 1);
}

TEST_F(DrawingEditorTest, WithoutAPdfTheEditorNeitherOpensNorStores)
{
    reader->document().setHandle(nullptr);
    reader->drawingEditor().editHighlight(nullptr);
    EXPECT_FALSE(reader->highlightViewController());
    // Closing when no editor was opened has to be harmless: it must neither fail nor leave an
    // empty undo step.
    reader->drawingEditor().closeHighlightEdit();
    EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo());
}

// Strokes recorded with audio: the editor always starts a new drawing, replays the recording before
// it takes touches, and each close hands the strokes to the recorder instead of storing them.
TEST_F(DrawingEditorTest, WhileASketchIsRecordedTheEditorReplaysAndClosingHandsTheStrokesOn)
{
    showPages();
    host.recording = true;
    host.recorded = { QVariantMap { { "t", 1 } }, QVariantMap { { "t", 2 } } };
    const auto note = storedNote(3, 1);
    // A stored note is passed on purpose: while recording, the editor must ignore it and start
    // with none.
    reader->drawingEditor().editHighlight(note);
    const auto editor = reader->highlightViewController();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->note(), nullptr) << "a new drawing";
    EXPECT_TRUE(editor->loading()) << "touches wait for the replay";
    // The note's picture must not be loaded under the replay, as the recorded strokes are what
    // fills the new drawing.
    EXPECT_EQ(callCount(QStringLiteral("HighlightViewController::delayLoadImageFromNote")), 0);
    advance(0.1);
    EXPECT_EQ(callCount(QStringLiteral("HighlightViewController::playDrawActionList:timestamp:")), 1);
    EXPECT_FALSE(editor->loading());

    const qint64 before = main()->count(store::FetchRequest(QStringLiteral("BookNote")));
    // The list is set to a single action, so the one batch handed to the recorder below must hold
    // exactly one.
    editor->setDrawActionList({ QVariantMap { { "t", 3 } } });
    drawAndClose({ paintOn(3, QRectF(200, 300, 40, 20)) });
    ASSERT_EQ(host.appended.size(), 1);
    EXPECT_EQ(host.appended[0].size(), 1);
    EXPECT_EQ(main()->count(store::FetchRequest(QStringLiteral("BookNote"))), before) << "nothing stored";
    EXPECT_EQ(reader->highlightViewController(), nullptr);
    // Stops just short of 0.2 s after the close and then adds the last 0.01 s, which shows that
    // the editor reopens on that delay and not at once.
    advance(0.19);
    EXPECT_EQ(reader->highlightViewController(), nullptr);
    advance(0.01);
    ASSERT_NE(reader->highlightViewController(), nullptr) << "the editor reopens";
    EXPECT_NE(reader->highlightViewController(), editor);
    EXPECT_EQ(reader->highlightViewController()->note(), nullptr) << "on a new drawing again";
}
