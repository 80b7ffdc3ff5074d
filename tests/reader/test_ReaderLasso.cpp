// The reader's lasso part, fed points as its pans and taps feed it: a lasso across two pages makes
// one clipped picture note with a path block per page, stored and read back as it was made; a lasso
// tapped point by point closes into a note; a cancelled lasso or one beside the pages makes
// nothing; and a scratch that uncovers the pages along its stroke only.
#include "reader/HighlightFixture.h"

#include "base/views/LassoView.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "reader/NoteSelectionList.h"
#include "reader/ReaderLasso.h"
#include "reader/ScratchView.h"

#include <QPainterPath>

using namespace vltest;

// The tests hand ReaderLasso points in the coordinates of the reader's view, so a point given on a
// page has to be converted first. Results are read from three places: the overlay view, the number
// of notes, and the note on disk.
class LassoTest : public HighlightTest
{
protected:
    qint64 noteCount() { return main()->count(store::FetchRequest(QStringLiteral("BookNote"))); }
    // A lasso pan through `points` of the reader's view: a press, moves, then the end.
    void lasso(const QList<QPointF> &points, bool finish = true)
    {
        // A failed ASSERT in this helper returns from the helper only; the calling test goes on,
        // so its own checks must still make sense then.
        ReaderLasso &part = reader->lasso();
        part.lassoPress(points.first());
        ASSERT_TRUE(part.lassoView());
        // Starts at 1 because the press has already used the first point; `points` must hold at
        // least that one.
        for (qsizetype i = 1; i < points.size(); ++i)
            part.lassoMove(points[i]);
        // With `finish` false the lasso is left running, which lets the caller cancel it.
        if (finish)
            part.endLasso();
    }
    // The vertical layout with the foot of page 4 and the head of page 5 in view.
    void showPages4And5()
    {
        // The call switches the direction relative to the present one, so the assertion checks
        // that it ended in the vertical mode.
        reader->layout().transLayoutDir();
        ASSERT_EQ(reader->viewmode(), 1);
        // The index counts from 0, so 3 is page 4. The scroll of 800 below then brings the seam
        // between pages 4 and 5 into view.
        reader->layout().setPageAtIndex(3);
        auto *scroll = reader->pagingScrollView();
        scroll->setContentOffset(scroll->contentOffset() + QPointF(0, 800));
        // Tiles again for the new offset, because the caller asks for the views of both pages
        // straight afterwards.
        reader->layout().tilePages();
    }
};

TEST_F(LassoTest, ALassoAcrossTwoPagesMakesOneClippedNoteWithAPathBlockPerPage)
{
    showPages4And5();
    PDFPageView *page4 = pageView(4);
    PDFPageView *page5 = pageView(5);
    ASSERT_TRUE(page4 && page5);
    // A diamond in the reader's view (its bounds start at the scroll offset) across the pages' seam.
    const QPointF origin = reader->view()->bounds().topLeft();
    // Top, right, bottom, left: a box of 400 by 400 points, of which the diamond fills half. The
    // pixel thresholds further down rest on that share.
    const QList<QPointF> diamond { origin + QPointF(400, 100), origin + QPointF(600, 300),
        origin + QPointF(400, 500), origin + QPointF(200, 300) };
    // Guards the setup: the top corner must lie above the foot of page 4 and the bottom corner
    // below the head of page 5. Otherwise the lasso might meet one page and the two-block checks
    // would mean nothing.
    ASSERT_LT(page4->convertPointFrom(diamond[0], reader->view()).y(), page4->bounds().height());
    ASSERT_GT(page5->convertPointFrom(diamond[2], reader->view()).y(), 0);
    const qint64 before = noteCount();

    lasso(diamond);
    EXPECT_EQ(reader->lasso().lassoView(), nullptr) << "the overlay goes";
    ASSERT_EQ(noteCount(), before + 1) << "one note for both pages";
    // The new note is reached as the reader's focus note, so closing a lasso must also move the
    // focus to it.
    const auto note = reader->focusNote();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->startpage().toInt(), 4) << "the first page met";
    EXPECT_EQ(note->endpage().toInt(), 5) << "its range covers both pages";

    const QStringList fields = note->startposPostFix().split(QLatin1Char(','), Qt::SkipEmptyParts);
    // A block is the page number, the point count, then x and y of the points: 2 + 2 * 4 = 10
    // fields. Two pages give 20, and the second block starts at index 10.
    ASSERT_EQ(fields.size(), 2 * (2 + 2 * 4)) << qPrintable(note->startpos());
    EXPECT_EQ(fields[0], QStringLiteral("4"));
    EXPECT_EQ(fields[1], QStringLiteral("4")) << "every point of the lasso, the close adding none";
    EXPECT_EQ(fields[10], QStringLiteral("5"));
    EXPECT_EQ(fields[11], QStringLiteral("4"));
    const QHash<int, QPolygonF> polygons = NoteSelectionList::lassoPolygons(note->startpos());
    for (PDFPageView *page : { page4, page5 }) {
        SCOPED_TRACE(page->pageNo());
        const QPolygonF polygon = polygons.value(int(page->pageNo()));
        // Both pages carry all four corners, including those that lie off that page; the polygon
        // is not cut at the page's edge.
        ASSERT_EQ(polygon.size(), 4);
        for (int i = 0; i < 4; ++i) {
            // Repeats the path of a point: reader's view to page view, then to the note's
            // coordinates. The tolerance allows for the coordinates having been written out as
            // text in startpos.
            const QPointF expected = page->viewToCvt(page->convertPointFrom(diamond[i], reader->view()));
            EXPECT_NEAR(polygon[i].x(), expected.x(), 0.001);
            EXPECT_NEAR(polygon[i].y(), expected.y(), 0.001);
        }
    }

    // The note keeps a hash under "paint", not the picture itself; the image is looked up by that
    // hash.
    const QString paint = note->highlight_pic().value(QStringLiteral("paint")).toString();
    ASSERT_FALSE(paint.isEmpty());
    const QImage picture = tool()->getImageFromHash(paint);
    ASSERT_FALSE(picture.isNull());
    int clear = 0, painted = 0;
    // Only fully transparent pixels count as clear. A half-transparent pixel on the diamond's edge
    // counts as painted.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            (picture.pixelColor(x, y).alpha() == 0 ? clear : painted)++;
    // The corners outside a diamond make up half of its bounding box, so a quarter is a loose
    // lower bound that still fails for an unclipped picture.
    EXPECT_GT(clear, picture.width() * picture.height() / 4) << "outside the diamond stays transparent";
    EXPECT_GT(painted, picture.width() * picture.height() / 10) << "inside it the pages show";

    const auto stored = diskNote(note->noteid());
    ASSERT_TRUE(stored) << "on disk when the lasso closes";
    EXPECT_EQ(stored->startpos(), note->startpos()) << "with its path blocks";
    EXPECT_EQ(stored->highlight_pic().value(QStringLiteral("paint")).toString(), paint);
    const auto reloads = postedNamed(notif::kReloadDigestNotes);
    ASSERT_FALSE(reloads.isEmpty());
    // Looks at the first reload posted; later ones may follow without failing the test.
    EXPECT_EQ(reloads.first().value(QStringLiteral("command")).toString(), QStringLiteral("modify"));
    // Copied before the undo, so the lookup afterwards asks nothing of a note that has been taken
    // away.
    const QString noteid = note->noteid();
    CvUndoManager::sharedInstance()->undo();
    EXPECT_FALSE(diskNote(noteid)) << "one undo step takes the lasso note away"
                                   << ", from the disk when the undo returns";
}

// Runs the same three-point lasso twice with a different last tap, so the distance to the first
// point alone decides between adding a point and closing.
TEST_F(LassoTest, TapsPointByPointCloseIntoOneStoredNoteOnlyNearTheFirstPoint)
{
    showPages();
    PDFPageView *page = pageView(3);
    ASSERT_TRUE(page);
    // lassoTap takes points of the reader's view, while the test thinks in points of page 3.
    const auto inView = [&](const QPointF &p) { return page->convertPointTo(p, reader->view()); };
    const QPointF first = inView({ 100, 100 });
    ReaderLasso &part = reader->lasso();
    // The return value tells the caller whether the lasso used the tap; false leaves it for other
    // handling.
    EXPECT_FALSE(part.lassoTap(first)) << "no lasso runs: the tap is not the lasso's";

    // The offsets are added after the conversion, so 8 and 12 are distances in the reader's view,
    // not on the page. The closing radius lies somewhere between them.
    const struct
    {
        const char *why;
        QPointF last;
        bool closes;
    } cases[] = {
        { "12 points from the first the tap adds a point", first + QPointF(0, 12), false },
        { "8 points from the first the tap closes the lasso", first + QPointF(8, 0), true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const qint64 before = noteCount();
        // beginLasso already sets the first corner, so the two taps that follow bring the lasso to
        // three points.
        part.beginLasso(first);
        EXPECT_TRUE(part.lassoTap(inView({ 400, 100 })));
        EXPECT_TRUE(part.lassoTap(inView({ 250, 400 })));
        EXPECT_TRUE(part.lassoTap(c.last));
        EXPECT_EQ(part.lassoView() == nullptr, c.closes);
        ASSERT_EQ(noteCount(), before + (c.closes ? 1 : 0));
        if (!c.closes) {
            // One point from beginLasso and three from the taps. The lasso is then cancelled so
            // that the next case starts with none running.
            EXPECT_EQ(part.lassoView()->pointCount(), 4);
            part.cancelLasso();
            continue;
        }
        const auto note = reader->focusNote();
        ASSERT_TRUE(note);
        const auto stored = diskNote(note->noteid());
        ASSERT_TRUE(stored) << "on disk when the last tap returns";
        EXPECT_EQ(stored->startpage().toInt(), 3);
        const QPolygonF polygon = NoteSelectionList::lassoPolygons(stored->startpos()).value(3);
        ASSERT_EQ(polygon.size(), 3) << "the three points tapped; the closing tap adds none";
        // The tap was made from this page point, so converting the point directly must give the
        // stored corner. Index 2 is the second tap, after the starting point and (400, 100).
        const QPointF expected = page->viewToCvt({ 250, 400 });
        EXPECT_NEAR(polygon[2].x(), expected.x(), 0.001);
        EXPECT_NEAR(polygon[2].y(), expected.y(), 0.001);
        EXPECT_FALSE(stored->highlight_pic().value(QStringLiteral("paint")).toString().isEmpty());
    }
}

TEST_F(LassoTest, ACancelledLassoOrOneBesideThePagesMakesNothing)
{
    showPages();
    const QPointF origin = reader->view()->bounds().topLeft();
    // The second case starts and ends its lasso normally, and the helper asserts that the overlay
    // appears even there. That no page was met is settled at the end, not at the press.
    const struct
    {
        const char *why;
        QList<QPointF> points;
        bool cancel;
    } cases[] = {
        { "cancelled on a page",
            { origin + QPointF(100, 100), origin + QPointF(300, 100), origin + QPointF(200, 300) }, true },
        { "ended beside every page",
            { origin + QPointF(-900, -900), origin + QPointF(-800, -900), origin + QPointF(-850, -800) },
            false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const qint64 before = noteCount();
        lasso(c.points, !c.cancel);
        if (c.cancel)
            reader->lasso().cancelLasso();
        EXPECT_EQ(reader->lasso().lassoView(), nullptr);
        EXPECT_EQ(noteCount(), before);
        // An abandoned lasso must leave neither an empty undo step nor an unsaved record, either
        // of which would go unnoticed if only notes were counted.
        EXPECT_FALSE(CvUndoManager::sharedInstance()->canUndo());
        EXPECT_FALSE(main()->hasChanges());
    }
}

TEST_F(LassoTest, AScratchUncoversThePagesAlongItsStrokeOnly)
{
    reader->setBlurMode(true);
    showPages();
    PDFPageView *page = pageView(3);
    ASSERT_TRUE(page);
    const auto toView = [&](const QPointF &p) { return page->convertPointTo(p, reader->view()); };

    // Beside every page: nothing to reveal.
    QList<qint64> keys;
    // A QImage's cache key changes when its pixels are modified, so equal keys before and after
    // show that no cover was touched, without comparing pixels.
    for (const auto &container : reader->layout().visiblePages())
        keys << container->imageView()->blurImage().cacheKey();
    reader->lasso().beginScratch(toView({ -2000, -2000 }));
    // beginScratch takes a point of the reader's view, but appendScratch wants one in the scratch
    // view's own coordinates, hence the second conversion.
    reader->lasso().scratchView()->appendScratch(
        reader->lasso().scratchView()->convertPointFrom(toView({ -1900, -2000 }), reader->view()));
    reader->lasso().endScratch();
    EXPECT_EQ(reader->lasso().scratchView(), nullptr);
    QList<qint64> after;
    for (const auto &container : reader->layout().visiblePages())
        after << container->imageView()->blurImage().cacheKey();
    EXPECT_EQ(after, keys);

    // Along y = 400 of page 3 from x = 100 to 400.
    reader->lasso().beginScratch(toView({ 100, 400 }));
    // A borrowed pointer, good only while the lasso part holds the scratch view; it must not be
    // used after cancelScratch.
    ScratchView *stroke = reader->lasso().scratchView().get();
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->lineWidth(), reader->blurWidth());
    stroke->appendScratch(stroke->convertPointFrom(toView({ 400, 400 }), reader->view()));
    // Applies the stroke to the cover while the scratch is still running; the checks read the
    // cover before any end or cancel.
    reader->lasso().updateScratch();
    const QImage cover = page->blurImage();
    ASSERT_FALSE(cover.isNull());
    // The cover may have more pixels than the page has points. At twice the width, page point
    // (250, 400) is pixel (500, 800).
    const double scale = cover.width() / page->bounds().width();
    const auto alphaAt = [&](const QPointF &p) { return cover.pixelColor((p * scale).toPoint()).alpha(); };
    EXPECT_EQ(alphaAt({ 250, 400 }), 0) << "on the stroke the page shows";
    // A line reaches half its width to either side of its path, so a whole width below y = 400 is
    // well off the stroke.
    EXPECT_EQ(alphaAt({ 250, 400 + reader->blurWidth() }), 255) << "off the stroke it stays covered";
    reader->lasso().cancelScratch();
    EXPECT_EQ(reader->lasso().scratchView(), nullptr);
}
