// The page crop editor: the page as the middle 40 % x 70 % of the overlay at the displayed
// proportion, the arithmetic between the overlay's window and the crop both ways, a render at
// every layout, the reader's crop in and out (its rotation turns, a crop off the page, a layout
// at no size first) and RefreshCropBox reaching the active reader only.
#include "pdf/view/BridgeFixture.h"
#include "reader/PageFixtures.h"
#include "reader/ReaderDocument.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/uikit/ImageView.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "reader/PDFDocumentCropOverlayView.h"
#include "reader/PDFDocumentCropViewController.h"
#include "reader/PDFPageCropViewController.h"
#include "reader/ReaderNotifications.h"

#include <QtMath>

#include <gtest/gtest.h>

using namespace vltest;

namespace {

// Compares the four components separately, so a failure names the one that is off. The tolerance
// is wider than rounding error in the fraction arithmetic needs.
void expectNear(const QRectF &got, const QRectF &want, double eps = 1e-6)
{
    EXPECT_NEAR(got.x(), want.x(), eps);
    EXPECT_NEAR(got.y(), want.y(), eps);
    EXPECT_NEAR(got.width(), want.width(), eps);
    EXPECT_NEAR(got.height(), want.height(), eps);
}

// The pixels of a picture rendered at a size in points (whole pixels, rounded up).
QSize pixelsFor(const QSizeF &size)
{
    // The small subtraction absorbs rounding error: a width computed as 400.0000000001 has to
    // count as 400 pixels, where a bare round-up would give 401.
    return QSize(qCeil(size.width() - 1e-9), qCeil(size.height() - 1e-9));
}

// The overlay's window in the controller's view.
QRectF windowInView(PDFPageCropViewController &c)
{
    // The knob rectangle is in the overlay's own coordinates. Adding the overlay's origin makes it
    // comparable with the frame of the page picture.
    return c.overlay()->knobRect().translated(c.overlay()->frame().topLeft());
}

class PageCropTest : public ThemedPageTest
{
protected:
    // Builds an editor that has been laid out once. Document, page and crop are set before the
    // size, so that the layout already has all it needs to place the window and render the page.
    std::shared_ptr<PDFPageCropViewController> editor(const QString &path, QRectF crop, QSizeF size)
    {
        auto c = std::make_shared<PDFPageCropViewController>();
        c->setPdf(pdfkit::PdfDocument::open(path));
        c->setPdfPageNo(1);
        c->setCropRect(crop);
        c->view()->setFrame(QRectF(QPointF(), size));
        c->view()->layoutIfNeeded();
        return c;
    }
};

// Records RefreshCropBox posts.
struct CropPosts
{
    // The null sender means that posts from any sender are recorded.
    CropPosts()
    {
        fnd::NotificationCenter::defaultCenter().addObserver(this, notif::kRefreshCropBox, nullptr,
            [this](const fnd::Notification &n) { rects.append(n.value("cropRect").toRectF()); });
    }
    // The observer block holds this object's address, so it must be removed before the object
    // goes.
    ~CropPosts() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }
    QList<QRectF> rects;
};

} // namespace

TEST_F(PageCropTest, PageTakesTheMiddleOfTheOverlayAtItsDisplayedProportion)
{
    // The overlay's own proportion follows from the page's: 0.4 W / 0.7 H must equal the displayed
    // width over height. For 612 x 792 that makes W / H about 1.352, so a 1000 x 1000 view gets an
    // overlay of 1000 x 739.5 with a page of 400 x 517.6. In 1600 x 600 the height is the limit
    // and the overlay is about 811 wide.
    const struct
    {
        const char *why;
        int w, h, rotate;
        QSizeF view;
    } cases[] = {
        { "portrait page in a square view: the overlay spans the width", 612, 792, 0, { 1000, 1000 } },
        { "portrait page in a wide view: the overlay spans the height", 612, 792, 0, { 1600, 600 } },
        { "a page turned 90 is laid out landscape", 612, 792, 90, { 1000, 1000 } },
        { "a landscape box", 800, 400, 0, { 700, 900 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = writeTextPage("crop-layout", c.w, c.h, c.rotate);
        auto e = editor(path, { 0, 0, 1, 1 }, c.view);
        const QRectF o = e->overlay()->frame(), i = e->pdfImage()->frame();
        // A quarter turn swaps the sides, so the 612 x 792 page is shown at 792 / 612.
        const double shown = c.rotate == 90 ? double(c.h) / c.w : double(c.w) / c.h;
        EXPECT_NEAR(i.width() / i.height(), shown, 1e-9) << "the page at its displayed proportion";
        EXPECT_TRUE(qFuzzyCompare(o.width(), c.view.width()) || qFuzzyCompare(o.height(), c.view.height()))
            << "the overlay fills the view one way";
        EXPECT_NEAR(o.center().x(), c.view.width() / 2, 1e-9);
        EXPECT_NEAR(o.center().y(), c.view.height() / 2, 1e-9);
        // Taking 0.3 of the width off both sides leaves 0.4 for the page, and 0.15 of the height
        // off top and bottom leaves 0.7.
        expectNear(i, o.adjusted(0.3 * o.width(), 0.15 * o.height(), -0.3 * o.width(), -0.15 * o.height()));
        expectNear(windowInView(*e), i);
        // Makes the controller compute the crop from the window again, so the check after it
        // covers the way back and not merely the value that was set.
        e->knobUpdate();
        expectNear(e->cropRect(), { 0, 0, 1, 1 });
        const QImage shot = e->pdfImage()->image().qimage();
        EXPECT_EQ(shot.size(), pixelsFor(i.size())) << "rendered at the picture's size";
    }
}

TEST_F(PageCropTest, DraggingToTheOverlaysBordersReachesBeyondThePage)
{
    auto e = editor(writeTextPage("crop-drag", 612, 792, 0), { 0, 0, 1, 1 }, { 1000, 1000 });
    PDFDocumentCropOverlayView *o = e->overlay();
    // The drag goes past the overlay and stops at its left border. The page starts at 0.3 of the
    // overlay's width and is 0.4 wide, so the crop's x becomes (0 - 0.3) / 0.4 = -0.75.
    o->knobMoveTo(o->leftKnob(), { -100, 300 });
    EXPECT_NEAR(e->cropRect().x(), -0.75, 1e-9) << "KnobUpdate read the window back";
    // Lets the knobs follow the changed window before the next one is dragged.
    o->layoutIfNeeded();
    o->knobMoveTo(o->bottomKnob(), { 300, o->bounds().bottom() + 50 });
    // The overlay's bottom border measured from the page's top is (1 - 0.15) / 0.7, about 1.214
    // page heights. The right edge has stayed at 1, so the width is 1 + 0.75 = 1.75.
    EXPECT_NEAR(e->cropRect().bottom(), 0.85 / 0.7, 1e-9);
    EXPECT_NEAR(e->cropRect().bottom(), 1.214, 1e-3);
    EXPECT_NEAR(e->cropRect().width(), 1.75, 1e-9);
}

TEST_F(PageCropTest, AResizeRendersAgainAndKeepsTheCrop)
{
    auto e = editor(writeTextPage("crop-resize", 612, 792, 0), { 0.1, 0.2, 0.5, 0.6 }, { 1000, 1000 });
    const QSize before = e->pdfImage()->image().qimage().size();
    // Width limits the overlay in both views, so halving it halves the page: from 400 x 517.6 to
    // 200 x 258.8 points, or from 400 x 518 to 200 x 259 pixels. The crop is in fractions of the
    // page and must not change.
    e->view()->setFrame(QRectF(0, 0, 500, 900));
    e->view()->layoutIfNeeded();
    const QRectF i = e->pdfImage()->frame();
    EXPECT_NE(e->pdfImage()->image().qimage().size(), before);
    EXPECT_EQ(e->pdfImage()->image().qimage().size(), pixelsFor(i.size()));
    expectNear(e->cropRect(), { 0.1, 0.2, 0.5, 0.6 });
    expectNear(windowInView(*e),
        { i.x() + 0.1 * i.width(), i.y() + 0.2 * i.height(), 0.5 * i.width(), 0.6 * i.height() });
}

TEST(BookViewControllerCrop, CropTurnsByThePagesRotationAndBack)
{
    // Four different numbers, so that an exchanged or mirrored component cannot pass unnoticed.
    // Upright, y becomes 1 - 0.2 - 0.4 = 0.4; at 180, x becomes 1 - 0.1 - 0.3 = 0.6.
    const QRectF stored(0.1, 0.2, 0.3, 0.4);
    const struct
    {
        const char *why;
        int rotation;
        QRectF inView;
    } cases[] = {
        { "upright: y is read from the top", 0, { 0.1, 0.4, 0.3, 0.4 } },
        { "a quarter turn exchanges the axes", 90, { 0.2, 0.1, 0.4, 0.3 } },
        { "upside down mirrors x", 180, { 0.6, 0.2, 0.3, 0.4 } },
        { "three quarters exchanges and mirrors both", 270, { 0.4, 0.6, 0.4, 0.3 } },
        { "no other angle turns", 45, stored },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        expectNear(ReaderDocument::cropRectForRotation(stored, c.rotation), c.inView);
        // Each turn is its own inverse, so one function with the same angle serves both
        // directions. At 270, (0.4, 0.6, 0.4, 0.3) gives x = 1 - 0.6 - 0.3 = 0.1 and y = 1 - 0.4 -
        // 0.4 = 0.2 again.
        expectNear(ReaderDocument::cropRectForRotation(c.inView, c.rotation), stored);
    }
}

// The turn is the current page's, as the engine reports it; RefreshCropBox turns it back.
TEST_F(PageCropTest, TheReaderTurnsItsCropByTheEnginesPageRotation)
{
    Bridge bridge(writeTextPage("crop-turned", 612, 792, 90).toStdString());
    auto reader = std::make_shared<BookViewController>();
    reader->view(); // a reader observes RefreshCropBox once its view is loaded
    reader->document().setHandle(bridge.handle);
    reader->position().setCurrPage(1);
    // The posted crop is taken only by the active reader, so this has to come before the post.
    ActiveReader::setReader(reader);
    reader->document().setCropRect({ 0.1, 0.2, 0.3, 0.4 });
    expectNear(reader->document().cropRectInView(reader->currPage()), { 0.2, 0.1, 0.4, 0.3 });
    fnd::NotificationCenter::defaultCenter().post(
        notif::kRefreshCropBox, nullptr, { { QStringLiteral("cropRect"), QRectF(0.5, 0, 0.5, 1) } });
    // At 90 the axes are exchanged: the right half in the view, x = 0.5, is stored as y = 0.5 over
    // the full width.
    expectNear(reader->document().cropRect(), { 0, 0.5, 1, 0.5 });
    // Detaches the reader from the bridge's handle and clears the active reader, which is global,
    // before both locals go.
    reader->document().setHandle(nullptr);
    ActiveReader::setReader(nullptr);
}

class CropScreenTest : public PageCropTest
{
protected:
    // Each call makes its reader the active one, so with two readers the one created last receives
    // the crop.
    std::shared_ptr<BookViewController> reader(QRectF storedCrop)
    {
        auto r = std::make_shared<BookViewController>();
        r->view(); // a reader observes RefreshCropBox once its view is loaded
        r->document().setDocument(pdfkit::PdfDocument::open(writeTextPage("crop-screen", 612, 792, 0)));
        r->position().setCurrPage(1);
        r->document().setCropRect(storedCrop);
        ActiveReader::setReader(r);
        return r;
    }
    // Opens the crop screen over a reader and lays it out once at the given size, which may be
    // empty.
    static std::shared_ptr<PDFDocumentCropViewController> screen(
        const std::shared_ptr<BookViewController> &r, QSizeF first)
    {
        auto s = std::make_shared<PDFDocumentCropViewController>(r);
        s->view()->setFrame(QRectF(QPointF(), first));
        s->view()->layoutIfNeeded();
        return s;
    }
};

TEST_F(CropScreenTest, OpensOnTheReadersCropAndDonePostsIt)
{
    const struct
    {
        const char *why;
        // The stored form counts y from the bottom and the shown form from the top, so the two
        // differ in the second row: 1 - 0.2 - 0.4 = 0.4. The third row starts at 2, beyond the
        // page's far edge at 1, and shares nothing with it.
        QRectF stored, shown;
    } cases[] = {
        { "no crop opens exactly on the page", { 0, 0, 1, 1 }, { 0, 0, 1, 1 } },
        { "a stored crop shows turned upright", { 0.1, 0.2, 0.3, 0.4 }, { 0.1, 0.4, 0.3, 0.4 } },
        { "a crop wholly off the page opens as the whole page", { 2, 2, 0.5, 0.5 }, { 0, 0, 1, 1 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        auto s = screen(reader(c.stored), { 800, 600 });
        PDFPageCropViewController *page = s->pdfPageViewController();
        expectNear(page->cropRect(), c.shown);
        const QRectF i = page->pdfImage()->frame();
        // The window must lie where the crop says: the page's origin plus the fractions times the
        // page's size.
        expectNear(windowInView(*page),
            { i.x() + c.shown.x() * i.width(), i.y() + c.shown.y() * i.height(), c.shown.width() * i.width(),
                c.shown.height() * i.height() });
        // Starts recording after the screen has opened, so the single post expected below is the
        // one from done.
        CropPosts posts;
        s->done();
        // Stops here on a wrong count, since the next line reads the first entry.
        ASSERT_EQ(posts.rects.size(), 1);
        expectNear(posts.rects[0], c.shown);
    }
}

TEST_F(CropScreenTest, ALayoutAtNoSizeFirstStillShowsTheReadersCropOnceSized)
{
    // At no size the page has no extent to measure fractions against. The crop has to outlast that
    // layout and be placed by the next one.
    auto s = screen(reader({ 0.1, 0.2, 0.3, 0.4 }), { 0, 0 });
    s->view()->setFrame(QRectF(0, 0, 900, 700));
    s->view()->layoutIfNeeded();
    PDFPageCropViewController *page = s->pdfPageViewController();
    expectNear(page->cropRect(), { 0.1, 0.4, 0.3, 0.4 });
    const QRectF i = page->pdfImage()->frame();
    // With an empty page frame the expected window would shrink to a point and the comparison
    // would prove little.
    ASSERT_FALSE(i.isEmpty());
    expectNear(windowInView(*page),
        { i.x() + 0.1 * i.width(), i.y() + 0.4 * i.height(), 0.3 * i.width(), 0.4 * i.height() });
    EXPECT_EQ(page->pdfImage()->image().qimage().size(), pixelsFor(i.size()));
}

TEST_F(CropScreenTest, RefreshCropBoxReachesOnlyTheActiveReaderInItsStoredForm)
{
    // Both readers have loaded views and so observe the notification; being active is the only
    // thing that sets them apart.
    auto other = reader({ 0, 0, 1, 1 });
    auto active = reader({ 0, 0, 1, 1 });
    auto s = screen(active, { 800, 600 });
    PDFPageCropViewController *page = s->pdfPageViewController();
    // Moves the corner right by a quarter of the page's width and leaves its height alone, so x
    // becomes 0.25 and the width 0.75.
    page->overlay()->knobMoveTo(page->overlay()->leftTopKnob(),
        page->overlay()->knobRect().topLeft() + QPointF(0.25 * page->pdfImage()->frame().width(), 0));
    expectNear(page->cropRect(), { 0.25, 0, 0.75, 1 });
    s->done();
    // A crop of full height reads the same in both forms, as 1 - 0 - 1 = 0. This step therefore
    // shows who receives the crop, and the half-height one below shows the turn.
    expectNear(active->document().cropRect(), { 0.25, 0, 0.75, 1 });
    expectNear(other->document().cropRect(), { 0, 0, 1, 1 });

    // Upright, y from the bottom: a crop of the top half is stored as the upper half (y = 0.5).
    page->setCropRect({ 0, 0, 1, 0.5 });
    s->done();
    expectNear(active->document().cropRect(), { 0, 0.5, 1, 0.5 });
}
