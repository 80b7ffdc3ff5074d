// The paint pad over a PDF page without OpenGL: which page it opens, where the band over the page
// lies (on the paint, on the note's selection, on the page's middle, on the reader's focus point),
// what a pinch does to the page and the band, and what it hands back when nothing was drawn.
#include "drawing/FakeDrawingHost.h"

#include "base/SelectionPiece.h"
#include "base/media/MediaImageSources.h"
#include "drawing/PDFPageViewCG.h"
#include "drawing/PaintGLView.h"
#include "drawing/PaintPadPdfMode.h"
#include "drawing/PaintPadViewController.h"
#include "model/CvBookNote.h"
#include "platform/uikit/ScrollView.h"
#include "support/PdfBuilder.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Letter pages at 8 points per unit in a 768-point pane: the page fits at 768 / 4896.
constexpr double kFit = 768.0 / (612 * 8);
// The band's height in PDF units: the drawing view's aspect over the page's width.
constexpr double kBandHeight = 250.0 * 612 / 768;

// Opens a real paint pad over a generated three-page PDF and checks where the band, the part of
// the page being drawn on, lies and how it follows a pinch. Opening completes through the event
// loop, so settle() runs events until a condition holds or the time is up, and openPad() uses it
// to wait for Drawing mode. The checks move between three coordinate systems: points of the pad's
// view, points of the page view at 8 per PDF unit, and PDF units.
bool settle(const std::function<bool()> &done, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more after the loop, so a condition that came true during the last round of
    // events still counts even if the time ran out.
    return done();
}

// The book file lookup is static and outlives the fixture, so TearDown puts an empty one back; the
// temporary PDF and the fake host belong to one test.
class PaintPadPdfTest : public testing::Test
{
public:
    void SetUp() override
    {
        const std::string dir = vltest::makeTempDir("paint-pad-pdf");
        m_path = QString::fromStdString(dir + "/three.pdf");
        ASSERT_TRUE(
            vltest::PdfBuilder::writeFile(m_path.toStdString(), vltest::PdfBuilder::simpleDocument(3)));
        const QString path = m_path;
        // The lambda copies the path instead of capturing the fixture, so it holds no pointer to a
        // test object. A book other than "b00k" gets an empty path.
        MediaImageSources::setBookFile(
            [path](const QString &md5) { return md5 == "b00k" ? path : QString(); });
        // Page 2 differs from both the first page and the 0 in the paint, so a test that sees 2
        // knows that it came from the reader.
        host->current = 2;
    }
    void TearDown() override { MediaImageSources::setBookFile({}); }

    // A pad over a page, shown and settled with its band placed.
    std::shared_ptr<PaintPadViewController> openPad(
        const QVariantMap &paint, std::shared_ptr<CvBookNote> note)
    {
        // The PDF flag, the paint, the note and the host all go in before the view is asked for
        // and the appear calls are made, so the opening of the page finds them in place.
        auto pad = std::make_shared<PaintPadViewController>();
        pad->setIsPdfPaint(true);
        pad->setPaintNote(paint);
        pad->setNote(std::move(note));
        pad->setHost(host);
        pad->view()->setFrame(QRectF(0, 0, 768, 294));
        pad->viewWillAppear(false);
        pad->viewDidAppear(false);
        // An EXPECT, because gtest's fatal assertions need a function returning void. After a
        // timeout the failure is recorded and the test goes on with the unsettled pad.
        EXPECT_TRUE(settle([&] { return pad->pdfMode()->mode() == PaintPadPdfMode::Mode::Drawing; }))
            << "the band is placed and the pen chosen";
        return pad;
    }

    // The pieces travel in the note's user data as a list; each one names its page first and then
    // its rectangle in PDF units.
    static std::shared_ptr<CvBookNote> noteWithPieces(const QList<SelectionPiece> &pieces)
    {
        auto note = std::make_shared<CvBookNote>();
        note->setUserData({ { QStringLiteral("selLst"), SelectionPiece::toList(pieces) } });
        return note;
    }

    // Where a page view point lies in the pad's view.
    static QPointF inPad(PaintPadViewController &pad, const QPointF &pagePoint)
    {
        return pad.pdfMode()->pageView().convertPointTo(pagePoint, pad.view());
    }

    std::shared_ptr<drawingtest::FakeDrawingHost> host = std::make_shared<drawingtest::FakeDrawingHost>();
    QString m_path;
};

TEST_F(PaintPadPdfTest, APaintWithoutPageOpensTheReadersCurrentPageFittedToItsWidth)
{
    // A page of 0 counts as no page, which sends the pad to the host's current page.
    const auto pad = openPad({ { "pdf_page", 0 } }, nullptr);
    PaintPadPdfMode &pdf = *pad->pdfMode();
    EXPECT_EQ(pdf.pageView().page(), 2);
    EXPECT_EQ(pdf.pageView().mediaRect(), QRectF(0, 0, 612, 792));
    EXPECT_EQ(pdf.pageView().bounds().size(), QSizeF(612 * 8, 792 * 8)) << "8 points per PDF unit";
    EXPECT_DOUBLE_EQ(pdf.scrollView().minimumZoomScale(), kFit);
    // The largest zoom is eight times the fit, 8 x 768 / 4896, or about 1.25.
    EXPECT_DOUBLE_EQ(pdf.scrollView().maximumZoomScale(), kFit * 8);
    EXPECT_EQ(pdf.scrollView().frame(), pad->paintView().ui::View::frame())
        << "the page lies under the drawing";
    EXPECT_FALSE(pad->paintView().isHidden());
}

TEST_F(PaintPadPdfTest, TheBandSpansThePageWidthAboutItsChosenCentre)
{
    // The pixels are left unfilled, since the checks look only at where the band lies.
    const QImage picture(QSize(40, 20), QImage::Format_ARGB32_Premultiplied);
    struct Case
    {
        const char *name;
        QVariantMap paint;
        std::shared_ptr<CvBookNote> note;
        double centre;
    };
    // The centres by hand: the paint's rectangle gives 300 + 40 / 2 = 320 and wins over the note's
    // piece at 610; the two pieces on page 2 together span 500 to 560, so 530, and the piece on
    // page 3 does not count; a note with pieces only on another page falls back to 792 / 2 = 396.
    const Case cases[] = {
        { "an existing paint",
            { { "uiImage", picture }, { "pdf_rect", QRectF(100, 300, 80, 40) }, { "pdf_page", 2 } },
            noteWithPieces({ { 2, QRectF(50, 600, 100, 20) } }), 320 },
        { "the note's pieces on the page", { { "pdf_page", 2 } },
            noteWithPieces({ { 2, QRectF(50, 500, 100, 20) }, { 2, QRectF(50, 540, 100, 20) },
                { 3, QRectF(50, 100, 100, 20) } }),
            530 },
        { "a note without pieces there: the page's middle", { { "pdf_page", 2 } },
            noteWithPieces({ { 1, QRectF(50, 100, 100, 20) } }), 396 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto pad = openPad(c.paint, c.note);
        const QRectF band = pad->pdfMode()->pdfPaintRect();
        EXPECT_NEAR(band.x(), 0, 0.01);
        EXPECT_NEAR(band.width(), 612, 0.01);
        // About 199.2 units, so the first case's band runs from roughly 220.4 to 419.6, far taller
        // than the 40 units of the paint it is centred on.
        EXPECT_NEAR(band.height(), kBandHeight, 0.01);
        EXPECT_NEAR(band.center().y(), c.centre, 0.01);
        EXPECT_NEAR(pad->pdfMode()->scrollView().zoomScale(), kFit, 1e-9) << "the band fills the width";
        EXPECT_FALSE(pad->pdfMode()->pageView().pdfFocusPoint());
    }
}

TEST_F(PaintPadPdfTest, WithoutANoteTheBandLiesOnTheReadersFocusPoint)
{
    // The focus has to be set before the pad opens, because the band is already placed when
    // openPad() returns.
    host->focus = QPointF(300, 450);
    const auto pad = openPad({ { "pdf_page", 2 } }, nullptr);
    EXPECT_NEAR(pad->pdfMode()->pdfPaintRect().center().y(), 450, 0.01);
    EXPECT_EQ(pad->pdfMode()->pageView().pdfFocusPoint(), QPointF(300, 450)) << "the page marks it";
}

TEST_F(PaintPadPdfTest, APinchMovesThePageWithTheFingersAndDrawingGoesOnOverTheBandInView)
{
    struct Case
    {
        const char *name;
        qreal spreadFrom, spreadTo;
        QPointF move;
    };
    const Case cases[] = {
        { "pinched out in place", 100, 200, {} },
        { "pinched out and moved", 100, 160, { 40, -30 } },
        { "pinched in again", 200, 120, { -20, 20 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto pad = openPad({ { "pdf_page", 2 } }, noteWithPieces({}));
        PaintPadPdfMode &pdf = *pad->pdfMode();
        // The page starts zoomed in so that the pinches have room. The zoom check below expects
        // the exact ratios 2, 1.6 and 0.6, which can hold only while the result stays between the
        // scroll view's smallest and largest zoom.
        pdf.zoomToRect(pdf.pageView().viewRectFromPdf(QRectF(150, 300, 300, 100)));
        const double zoom0 = pdf.scrollView().zoomScale();
        // The middle of the 768 x 250 drawing view, in the pad's coordinates.
        const QPointF middle(384, 125);
        const QPointF half(c.spreadFrom / 2, 0);
        ASSERT_TRUE(pdf.pinchShouldBegin(2));
        pdf.pinchBegan(middle - half, middle + half);
        EXPECT_EQ(pdf.mode(), PaintPadPdfMode::Mode::Browsing);
        EXPECT_TRUE(pad->paintView().isHidden()) << "the page shows while browsing";
        // The page point under the fingers has to be taken before pinchChanged() moves the page;
        // afterwards it is converted back to see whether it followed.
        const QPointF grabbed = pdf.pageView().convertPointFrom(middle, pad->view());

        const QPointF to = middle + c.move;
        const QPointF halfTo(c.spreadTo / 2, 0);
        // Spread and middle change in one call. In the second case the middle goes to (424, 95)
        // and the fingers to (344, 95) and (504, 95).
        pdf.pinchChanged(to - halfTo, to + halfTo);
        EXPECT_NEAR(pdf.scrollView().zoomScale(), zoom0 * c.spreadTo / c.spreadFrom, 1e-9);
        const QPointF under = inPad(*pad, grabbed);
        EXPECT_NEAR(under.x(), to.x(), 0.01) << "the page point stays under the fingers";
        EXPECT_NEAR(under.y(), to.y(), 0.01);

        pdf.pinchEnded();
        EXPECT_EQ(pdf.mode(), PaintPadPdfMode::Mode::Drawing);
        EXPECT_FALSE(pad->paintView().isHidden());
        // The drawing view's bounds are read as a rectangle of the pad's view, which works because
        // the drawing view sits at the pad's origin. From there the rectangle goes to the page
        // view and then to PDF units.
        const QRectF shown = pdf.pageView().pdfRectFromView(
            pad->view()->convertRectTo(pad->paintView().ui::View::bounds(), &pdf.pageView()));
        const QRectF band = pdf.pdfPaintRect();
        EXPECT_NEAR(band.x(), shown.x(), 0.01) << "the band is what the drawing view covers";
        EXPECT_NEAR(band.y(), shown.y(), 0.01);
        EXPECT_NEAR(band.width(), shown.width(), 0.01);
        EXPECT_NEAR(band.height(), shown.height(), 0.01);
    }
}

TEST_F(PaintPadPdfTest, OneFingerOrFingersAtOnePointNeverMoveThePage)
{
    const auto pad = openPad({ { "pdf_page", 2 } }, noteWithPieces({}));
    PaintPadPdfMode &pdf = *pad->pdfMode();
    EXPECT_FALSE(pdf.pinchShouldBegin(1)) << "one finger draws";
    EXPECT_FALSE(pdf.pinchShouldBegin(3));
    const QRectF band = pdf.pdfPaintRect();
    const double zoom = pdf.scrollView().zoomScale();

    // The fingers start half a point apart, so the spread of 200 that follows would ask for 400
    // times the zoom. Such a pinch does not take hold: the mode, the zoom and the band are
    // compared exactly with the values from before.
    pdf.pinchBegan(QPointF(300, 100), QPointF(300.5, 100));
    pdf.pinchChanged(QPointF(200, 100), QPointF(400, 100));
    pdf.pinchEnded();
    EXPECT_EQ(pdf.mode(), PaintPadPdfMode::Mode::Drawing);
    EXPECT_EQ(pdf.scrollView().zoomScale(), zoom) << "no infinite zoom";
    EXPECT_EQ(pdf.pdfPaintRect(), band);

    // A spread far past the limit stops at the scroll view's largest zoom.
    pdf.pinchBegan(QPointF(380, 100), QPointF(390, 100));
    // From 10 points apart to 768 is a factor of 76.8, far beyond the eightfold range above the
    // fit.
    pdf.pinchChanged(QPointF(0, 100), QPointF(768, 100));
    EXPECT_DOUBLE_EQ(pdf.scrollView().zoomScale(), pdf.scrollView().maximumZoomScale());
    pdf.pinchEnded();
}

TEST_F(PaintPadPdfTest, ClosingWithoutDrawingHandsBackThePaintUnchanged)
{
    QImage picture(QSize(40, 20), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    const QVariantMap paint { { "uiImage", picture }, { "pdf_rect", QRectF(100, 300, 80, 40) },
        { "pdf_page", 2 } };
    const auto pad = openPad(paint, nullptr);
    bool changed = false;
    // The result must carry the original 80 x 40 rectangle and not the band, which spans the full
    // 612 units of the page. The flag starts as false, so the check shows that fetching did not
    // raise it.
    const QVariantMap result = pad->fetchPaintNote(&changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(result.value("pdf_rect").toRectF(), QRectF(100, 300, 80, 40));
    EXPECT_FALSE(pad->isDirty());
}

} // namespace
