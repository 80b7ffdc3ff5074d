// The blur cover of the cover-and-reveal mode on a page view: the page colour until the blurred
// copy arrives, the cover only inside notes, revealing by note and by a scratch stroke, and a view
// that leaves its window before its cover is made.
#include "reader/PageViewFixture.h"

#include "model/AppStoreServices.h"
#include "model/AsyncTaskManager.h"
#include "platform/foundation/MainThread.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Window.h"
#include "reader/PDFSelView.h"
#include "reader/PageBlurCover.h"
#include "reader/PdfExportJob.h"
#include "support/WaitUntil.h"

#include <QPainter>
#include <QSemaphore>

#include <gtest/gtest.h>

using namespace vltest;

namespace {

class BlurCoverTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        PageViewTest::SetUp();
        m_services->applicationDidFinishLaunching(); // starts the background task thread
        ASSERT_TRUE(m_services->asyncTaskManager());
        reader->setBlurMode(true);
        window = std::make_shared<ui::Window>(QRectF(0, 0, kW, kH));
    }
    void TearDown() override
    {
        window.reset();
        PageViewTest::TearDown();
    }

    // The selection layer as drawn, in page view coordinates (the layer's margin cut off), over
    // transparency.
    static QImage layerOf(PDFPageView &view)
    {
        QImage layer(int(kW) + 200, int(kH) + 200, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter p(&layer);
            view.drawSelLayer(p, view.selView()->bounds());
        }
        return layer.copy(100, 100, int(kW), int(kH));
    }
    // Waits until the background task thread has run everything queued so far and the main
    // thread has taken what it sent back.
    void drainTasks()
    {
        bool done = false;
        AppStoreServices::current()->asyncTaskManager()->performBlock(
            [&done] { fnd::MainThread::async([&done] { done = true; }); });
        ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    }

    // In view coordinates: note A over the page's black square (lower-left quarter), note B on
    // white paper.
    const QRectF kInA { 50, 650, 200, 100 };
    const QRectF kInB { 350, 100, 200, 100 };
    std::shared_ptr<CvBookNote> noteA() { return note({ piece(1, QRectF(50, 50, 200, 100)) }, false, "1"); }
    std::shared_ptr<CvBookNote> noteB() { return note({ piece(1, QRectF(350, 600, 200, 100)) }, false, "1"); }

    std::shared_ptr<ui::Window> window;
};

int channelDistance(const QColor &a, const QColor &b)
{
    return std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
        std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha()) });
}

} // namespace

TEST_F(BlurCoverTest, NotesShowThePageColourUntilTheBlurredCopyArrives)
{
    useTheme("Sepia");
    auto view = pageView();
    window->addSubview(view);
    view->setBookNotes({ noteA() });

    // Before the page bitmap and its cover: page colour under the note's 0.2 fill, nothing outside.
    QImage layer = layerOf(*view);
    const QColor before = layer.pixelColor(kInA.center().toPoint());
    EXPECT_EQ(before.alpha(), 255) << "the note's area is covered";
    EXPECT_LE(channelDistance(before, kSepiaPage), 52) << qPrintable(before.name()) << ": mostly page colour";
    EXPECT_EQ(layer.pixelColor(kInB.center().toPoint()).alpha(), 0) << "no cover outside notes";

    deliverPageImages();
    drainTasks();
    ASSERT_FALSE(view->blurImage().isNull()) << "the cover came back to the view in its window";
    EXPECT_EQ(view->blurImage().size(), QSize(int(kW), int(kH))) << "the view's size at the screen scale";
    layer = layerOf(*view);
    const QColor after = layer.pixelColor(kInA.center().toPoint());
    EXPECT_LT(qGray(after.rgb()), 128) << qPrintable(after.name()) << ": the blurred black square shows";
    EXPECT_EQ(layer.pixelColor(kInB.center().toPoint()).alpha(), 0) << "still nothing outside notes";
}

TEST_F(BlurCoverTest, NoCoverWhileTheBookIsDrawnIntoAFile)
{
    reader->pdfExport().setSyncmode(true);
    auto view = pageView();
    window->addSubview(view);
    view->setBookNotes({ noteA() });
    EXPECT_LT(layerOf(*view).pixelColor(kInA.center().toPoint()).alpha(), 128) << "only the note's fill";
    drainTasks();
    EXPECT_TRUE(view->blurImage().isNull()) << "no cover is made";
}

TEST_F(BlurCoverTest, ADoubleTapRevealsOneNote)
{
    auto view = pageView();
    auto a = noteA(), b = noteB();
    view->setBookNotes({ a, b });
    view->clearNoteOnBlurImage(*a);
    const QImage cover = view->blurImage();
    ASSERT_FALSE(cover.isNull());
    EXPECT_EQ(cover.pixelColor(kInA.center().toPoint()).alpha(), 0) << "the tapped note is revealed";
    EXPECT_EQ(cover.pixelColor(kInB.center().toPoint()).alpha(), 255) << "the other stays covered";

    view->clearNoteOnBlurImage(*b);
    EXPECT_EQ(view->blurImage().pixelColor(kInA.center().toPoint()).alpha(), 0) << "revealed once, stays so";
    const QImage layer = layerOf(*view);
    EXPECT_LT(layer.pixelColor(kInB.center().toPoint()).alpha(), 128) << "only the 0.2 fill is left";

    auto unsaved = noteB();
    unsaved->setNoteid(QString());
    const QImage kept = view->blurImage();
    view->clearNoteOnBlurImage(*unsaved);
    EXPECT_EQ(view->blurImage().cacheKey(), kept.cacheKey()) << "a note without id reveals nothing";
}

TEST_F(BlurCoverTest, AScratchRevealsABandWithRoundEndsOnlyInsideNotes)
{
    auto view = pageView();
    view->setBookNotes({ noteA() });
    // Along y = 700 from x = 100 to 400: through note A (x 50..250) and out onto bare paper.
    view->clearPathOnBlurImage({ QPointF(100, 700), QPointF(400, 700) }, 20);
    const QImage cover = view->blurImage();
    ASSERT_FALSE(cover.isNull());
    struct Probe
    {
        const char *why;
        QPoint at;
        bool revealed;
    };
    const Probe probes[] = {
        { "on the line", { 200, 700 }, true },
        { "inside the band's half width", { 200, 708 }, true },
        { "beyond the half width", { 200, 712 }, false },
        { "round end: on the axis within the radius", { 408, 700 }, true },
        { "round end: the square's corner is not cleared", { 408, 708 }, false },
        { "before the start, beyond the radius", { 88, 700 }, false },
    };
    for (const Probe &p : probes) {
        SCOPED_TRACE(p.why);
        EXPECT_EQ(cover.pixelColor(p.at).alpha(), p.revealed ? 0 : 255);
    }
    const QImage layer = layerOf(*view);
    EXPECT_LT(layer.pixelColor(200, 700).alpha(), 128) << "the page shows through the note on the band";
    EXPECT_EQ(layer.pixelColor(200, 730).alpha(), 255) << "the note stays covered off the band";
    EXPECT_EQ(layer.pixelColor(350, 700).alpha(), 0) << "outside notes there was no cover to reveal";
}

TEST_F(BlurCoverTest, AScratchRepaintsOnlyTheDamagedArea)
{
    auto view = pageView();
    auto a = noteA(), b = noteB();
    view->setBookNotes({ a, b });
    view->refreshUserLayer();
    PDFSelView &sel = *view->selView();
    sel.updateBackingImage(1);
    const QImage first = sel.backingImage();
    // In the selection view's backing image (100-point margin): note B covered at full alpha.
    const QPoint inB = kInB.center().toPoint() + QPoint(100, 100);
    ASSERT_EQ(first.pixelColor(inB).alpha(), 255);

    // Reveal note B behind the view's back (no redraw), then scratch through note A only.
    view->setBlurImage(PageBlurCover::revealed(
        QSizeF(kW, kH), 1, {}, Qt::white, [&](QPainter &p) { p.fillRect(kInB, Qt::black); }));
    view->clearPathOnBlurImage({ QPointF(100, 700), QPointF(200, 700) }, 20);
    sel.updateBackingImage(1);
    const QImage second = sel.backingImage();
    EXPECT_LT(second.pixelColor(QPoint(150, 700) + QPoint(100, 100)).alpha(), 128) << "the band is repainted";
    EXPECT_EQ(second.pixelColor(inB).alpha(), 255) << "note B lies outside the damaged area: not repainted";
}

TEST_F(BlurCoverTest, AScratchDamagesTheWholeBand)
{
    struct Case
    {
        const char *why;
        QList<QPointF> points;
        double width;
        QRectF area;
    };
    const Case cases[] = {
        { "a band wider than the squares reaches past them", { { 100, 700 }, { 400, 700 } }, 20,
            { 89, 689, 322, 22 } },
        { "a thin stroke still damages 10 x 10 squares", { { 50, 50 } }, 2, { 45, 45, 10, 10 } },
        { "no points: nothing", {}, 20, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(PageBlurCover::damagedArea(c.points, c.width), c.area);
    }
}

TEST_F(BlurCoverTest, AViewThatLeftItsWindowNeverGetsItsCover)
{
    auto kept = pageView(1);
    auto removed = pageView(2);
    auto gone = pageView(3);
    for (const auto &view : { kept, removed, gone })
        window->addSubview(view);
    // The background task thread waits until the views have their bitmaps and two have left, so
    // no cover can come back early.
    QSemaphore hold;
    AppStoreServices::current()->asyncTaskManager()->performBlock([&hold] { hold.acquire(); });
    reader->queue()->waitUntilAllOperationsAreFinished();
    ASSERT_TRUE(waitUntil([&] { return !gone->backImageView()->image().isNull(); }, 10000));
    ASSERT_FALSE(removed->backImageView()->image().isNull());
    removed->removeFromSuperview();
    gone->removeFromSuperview();
    gone.reset(); // its guard drops the cover; nothing is touched
    hold.release();
    drainTasks();
    EXPECT_FALSE(kept->blurImage().isNull());
    EXPECT_TRUE(removed->blurImage().isNull());
}
