// The page view: its layers in both modes, the carried-over picture and its own bitmap, the tiled
// view above zoom 1, the shared render document, hit testing, the multiply filter by theme, and
// the marks it draws (note fills by fill type over the page, blur-mode alpha, search hits).
#include "reader/PageViewFixture.h"
#include "reader/ReaderDocument.h"

#include "base/views/CGPdfTiledView.h"
#include "model/HighlightStyle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/ViewRenderer.h"
#include "reader/CGPdfView.h"
#include "reader/PDFSelView.h"
#include "reader/PdfExportJob.h"
#include "reader/ReaderNotifications.h"
#include "reader/SearchRecord.h"
#include "reader/SelectionGestures.h"
#include "study/CvUIView.h"

#include <QPainter>

using namespace vltest;

namespace {

using Layers = QList<const ui::View *>;

// An opaque image of one colour, so that a changed pixel can be put down to what was drawn over
// it.
QImage uniform(QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Builds the map that setPageImage takes. The back image view travels as a bare address saying
// whom the bitmap is for; the map does not own it, so use it while the view lives.
QVariantMap bitmapFor(const PDFPageView &view, const QImage &image)
{
    return { { QStringLiteral("param"), QVariant::fromValue(static_cast<void *>(view.backImageView())) },
        { QStringLiteral("image"), image } };
}

QColor colourOfStyleIndex(int index)
{
    const RgbaColor c = HighlightStyle::colorFromIndex(index);
    // The components are fractions from 0 to 1, which fromRgbF turns into a colour.
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
}

// Page colour p multiplied by a mark of colour c at alpha a: p * (1 - a + a * c), per channel.
QColor multiplied(const QColor &page, const QColor &c, double a)
{
    // For a page channel of 200 and a mark channel of 0 at alpha 0.5 this gives 100. A mark
    // channel of 255 leaves the page as it is at any alpha.
    const auto ch = [&](int p, int m) { return int(std::lround(p * (1 - a + a * m / 255.0))); };
    return QColor(ch(page.red(), c.red()), ch(page.green(), c.green()), ch(page.blue(), c.blue()));
}

// The largest difference in any one channel, so a tolerance of 3 lets each channel be off by 3
// through rounding and no more.
int distance(const QColor &a, const QColor &b)
{
    return std::max(
        { std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) });
}

} // namespace

// The order of the subviews is the drawing order from back to front: the page pictures lie lowest,
// and the selection view and highlights come above them.
TEST_F(PageViewTest, SubviewsFollowTheModeInOrder)
{
    auto normal = pageView();
    const Layers expectedNormal { normal->thumbImageView(), normal->backImageView(), normal->cgpdfTiledView(),
        normal->selView(), normal->containerView(), normal->highlightsView() };
    Layers got;
    for (const auto &v : normal->subviews())
        got << v.get();
    EXPECT_EQ(got, expectedNormal);
    EXPECT_EQ(normal->cgpdfView(), nullptr);
    EXPECT_TRUE(normal->cgpdfTiledView()->isHidden());
    EXPECT_TRUE(normal->selView()->isHidden()) << "nothing to draw yet";
    EXPECT_TRUE(normal->containerView()->isHidden());
    // The selection view reaches 100 points beyond the page on every side, so its own coordinates
    // are page view coordinates plus 100.
    EXPECT_EQ(normal->selView()->frame(), QRectF(-100, -100, kW + 200, kH + 200));
    EXPECT_EQ(normal->cgpdfTiledView()->frame(), QRectF(0, 0, kW, kH));

    // Finishes the first view's render, so that the empty queue checked at the end speaks for the
    // synchronous view alone.
    deliverPageImages();
    // Set before the view is created, because the mode decides which subviews it is built with.
    reader->pdfExport().setSyncmode(true);
    auto sync = pageView();
    got.clear();
    for (const auto &v : sync->subviews())
        got << v.get();
    EXPECT_EQ(
        got, (Layers { sync->cgpdfView(), sync->selView(), sync->containerView(), sync->highlightsView() }));
    EXPECT_EQ(sync->cgpdfTiledView(), nullptr) << "synchronous mode has no tiled view";
    EXPECT_FALSE(sync->selView()->isHidden()) << "synchronous mode shows the selection view";
    ASSERT_TRUE(sync->cgpdfView()->pdf()) << "the plain page view opened the reader's file";
    EXPECT_EQ(sync->cgpdfView()->page(), 1);
    EXPECT_EQ(sync->cgpdfView()->mediaRect(), QRectF(0, 0, kW, kH));
    EXPECT_EQ(reader->queue()->operationCount(), 0) << "no page bitmap is rendered for a file";
}

TEST_F(PageViewTest, CarriedOverPictureShowsUntilTheBitmapArrives)
{
    auto view = pageView();
    const ui::Image carried(uniform(QSize(60, 80), Qt::red));
    view->setCachedImage(carried);
    EXPECT_FALSE(view->thumbImageView()->isHidden());
    EXPECT_EQ(view->cachedImage().qimage(), carried.qimage());
    // The 60 x 80 picture is stretched over the 600 x 800 page, so even the middle is red. At
    // renderer scale 1 one pixel is one point, and pixel positions can be read as view points.
    EXPECT_EQ(ui::ViewRenderer(1).renderToImage(*view).pixelColor(300, 400), QColor(Qt::red))
        << "the page shows at once";

    deliverPageImages();
    EXPECT_TRUE(view->thumbImageView()->isHidden()) << "its own bitmap hides the carried-over picture";
    // Kept to show later that cachedImage still returns the page's own bitmap once the
    // carried-over picture's view has been freed.
    const QImage own = view->cachedImage().qimage();
    EXPECT_EQ(own.size(), QSize(600, 800)) << "rendered at the screen scale";
    const QImage shown = ui::ViewRenderer(1).renderToImage(*view);
    EXPECT_EQ(shown.pixelColor(100, 700), QColor(Qt::black)) << "the page's square, lower left";
    EXPECT_EQ(shown.pixelColor(500, 100), QColor(Qt::white));

    view->freeThumbImage();
    EXPECT_EQ(view->thumbImageView(), nullptr);
    EXPECT_EQ(view->cachedImage().qimage(), own);
}

TEST_F(PageViewTest, BitmapForAViewThatIsGoneIsDropped)
{
    auto view = pageView();
    // A weak pointer observes the view without owning it, so the reset below can be seen to
    // destroy it while its render is still waiting.
    const std::weak_ptr<PDFPageView> gone = view;
    view.reset();
    EXPECT_TRUE(gone.expired()) << "the pending render does not keep the view alive";
    deliverPageImages(); // would crash, or be reported by the sanitizers, if delivered
    EXPECT_EQ(reader->queue()->operationCount(), 0) << "the render ended";
}

// One view goes through all the rows, so hiding the tiles again is covered too: they are shown at
// 1.01 and must be gone at 0.5.
TEST_F(PageViewTest, TiledViewShowsOnlyAboveZoomOne)
{
    struct Case
    {
        const char *why;
        float zoom;
        bool shown;
    } cases[] = {
        { "zoom 1 is the bitmap's own resolution", 1.0f, false },
        { "just above 1 needs sharper tiles", 1.01f, true },
        { "zoomed out", 0.5f, false },
        { "far in", 4.0f, true },
    };
    auto view = pageView();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        view->setCurrZoom(c.zoom);
        EXPECT_EQ(!view->cgpdfTiledView()->isHidden(), c.shown);
    }
}

// The reader's document keeps the set of pages already rendered from the shared render document.
// Pages 1 and 2 are new and join the set. Page 1 a second time swaps the document and starts the
// set afresh with 1 alone.
TEST_F(PageViewTest, SecondViewOfAPageReplacesTheSharedRenderDocumentFirst)
{
    reader->document().setRenderDocument(pdfkit::PdfDocument::open(m_path));
    const auto first = reader->document().renderDocument();
    auto one = pageView(1);
    auto two = pageView(2);
    EXPECT_EQ(reader->document().renderDocument(), first) << "new pages render from the shared document";
    EXPECT_EQ(reader->document().renderPageSet(), (QSet<qint64> { 1, 2 }));
    auto again = pageView(1);
    ASSERT_TRUE(reader->document().renderDocument());
    EXPECT_NE(reader->document().renderDocument(), first) << "page 1 again: the document was replaced first";
    EXPECT_EQ(reader->document().renderPageSet(), (QSet<qint64> { 1 })) << "and the replacement renders it";
    deliverPageImages();
    // The page's black square proves that the replacement document really renders and is not
    // merely present.
    EXPECT_EQ(again->cachedImage().qimage().pixelColor(100, 700), QColor(Qt::black));
}

TEST_F(PageViewTest, TouchesInsideThePageFindThePageViewOnly)
{
    auto view = pageView();
    // A piece covering the page brings the selection view out of hiding, so that it could catch
    // touches; the assertion guards the rows that depend on it.
    view->setSelList({ typedPiece(1, QRectF(0, 0, 600, 800)) });
    ASSERT_FALSE(view->selView()->isHidden());
    auto drawing = std::make_shared<ui::ImageView>(QRectF(10, 10, 50, 50));
    view->highlightsView()->addSubview(drawing);
    auto moved = std::make_shared<ui::View>(QRectF(300, 300, 50, 50));
    view->highlightsView()->addSubview(moved);
    // As large as the page but never added to it, so only a check of the view tree can rule it
    // out.
    auto stranger = std::make_shared<ui::View>(QRectF(0, 0, 600, 800));
    struct Case
    {
        const char *why;
        ui::ViewPtr hitView;
        QPointF point;
        // Null where no view may answer. The point (-50, 10) lies inside the selection view's
        // 100-point margin but off the page, so the subview's larger frame must not widen the hit
        // area.
        const ui::View *expected;
    } cases[] = {
        { "over the selection view", nullptr, { 300, 400 }, view.get() },
        { "over a drawing", nullptr, { 20, 20 }, view.get() },
        { "in the selection view's margin", nullptr, { -50, 10 }, nullptr },
        { "below the page", nullptr, { 300, 850 }, nullptr },
        { "the hit view answers for itself", moved, { 310, 310 }, moved.get() },
        { "outside the hit view the page view answers", moved, { 20, 20 }, view.get() },
        { "a hit view that is no descendant is ignored", stranger, { 20, 20 }, view.get() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Set in every row, also to null, so that no row inherits the hit view of the one before.
        view->setHitView(c.hitView);
        EXPECT_EQ(view->hitTest(c.point, nullptr), c.expected);
    }
}

// Marks multiply unless the theme is gray or blur mode is on. Writing a file cancels the effect of
// blur mode but not that of the gray theme.
TEST_F(PageViewTest, SelectionViewMultipliesExceptInGrayAndBlurMode)
{
    struct Case
    {
        const char *why;
        const char *theme;
        bool blur, sync, multiply;
    } cases[] = {
        { "default theme", "Default", false, false, true },
        { "sepia", "Sepia", false, false, true },
        { "gray inverts the page: marks are drawn as they are", "Gray", false, false, false },
        { "blur mode covers notes: drawn as they are", "Default", true, false, false },
        { "gray while writing a file", "Gray", false, true, false },
        { "writing a file ignores blur mode", "Default", true, true, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        useTheme(c.theme);
        reader->setBlurMode(c.blur);
        reader->pdfExport().setSyncmode(c.sync);
        // A new view for each row, made after theme, blur and synchronous mode are set, so the
        // filter is checked as a fresh view chooses it.
        auto view = pageView();
        EXPECT_EQ(view->selView()->layer()->compositingFilter() == ui::Layer::CompositingFilter::Multiply,
            c.multiply);
    }
}

TEST_F(PageViewTest, NoteFillsAndLinesOverThePageByFillType)
{
    // One note of each fill type, 100 x 60 each, side by side on a page of a known colour.
    const QColor page(230, 220, 200);
    struct Case
    {
        const char *why;
        const char *style;
        bool textMode;
        bool filled; // the interior is the page multiplied by the colour at 0.5
        bool lined; // outline (area) or underline (text) in the colour
    } cases[] = {
        { "fill type 0: fill and outline", "tarnel-annotation03", false, true, true },
        { "fill type 1: fill, never a line", "tarnel-annotation13", false, true, false },
        { "no fill digit, text: fill and underline", "tarnel-annotation3", true, true, true },
        { "no fill digit, area: outline only", "tarnel-annotation3", false, false, true },
        { "fill type 2: outline only", "tarnel-annotation23", false, false, true },
        { "fill type 2, text: underline only", "tarnel-annotation23", true, false, true },
    };
    // One colour serves all six rows, as each style ends in 3; only the part before that digit
    // differs.
    const QColor c = colourOfStyleIndex(3);
    auto view = pageView();
    deliverPageImages();
    // Replaces the rendered page with a uniform one. The render is delivered first, because
    // arriving later it would put its own picture back.
    view->setPageImage(bitmapFor(*view, uniform(QSize(600, 800), page)));
    PDFPageView::NoteList notes;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // View rectangle (20 + 95 i, 100, 80, 60); page y = 800 - 160.
        notes << note({ piece(1, QRectF(20 + 95 * i, 640, 80, 60)) }, cases[i].textMode, cases[i].style);
    }
    view->setBookNotes(notes);
    view->refreshUserLayer();
    const QImage shown = ui::ViewRenderer(1).renderToImage(*view);
    EXPECT_TRUE(shown.save(QString::fromStdString(makeTempDir("fills")) + "/note-fills.png"));
    // Saves a second copy of the picture for viewing by eye when the environment variable names a
    // file; unset or empty, it is skipped.
    if (const QByteArray out = qgetenv("VL_NOTE_FILLS_PNG"); !out.isEmpty())
        EXPECT_TRUE(shown.save(QString::fromLocal8Bit(out)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto &cs = cases[i];
        SCOPED_TRACE(cs.why);
        const int left = 20 + 95 * i;
        // The middle of the note, 40 across and 30 down, well away from any outline or underline.
        const QColor inside = shown.pixelColor(left + 40, 130);
        EXPECT_LE(distance(inside, cs.filled ? multiplied(page, c, 0.5) : page), 3)
            << qPrintable(inside.name());
        // A 2-point line centred on the edge: the pixel just outside it is fully the line.
        const QColor edge = cs.textMode ? shown.pixelColor(left + 40, 160) : shown.pixelColor(left - 1, 130);
        EXPECT_LE(distance(edge, cs.lined ? multiplied(page, c, 1) : page), 3) << qPrintable(edge.name());
    }
    // This point lies right of the last note and above them all, and is compared without
    // tolerance, so a stray tint would show.
    EXPECT_EQ(shown.pixelColor(590, 20), page) << "away from every note the page is untouched";
}

TEST_F(PageViewTest, DrawingsOnlyNoteKeepsNoFillAndBlurModeLightensFills)
{
    // Drawn over grey, so that a white fill (colour 12, the drawings-only style's) shows too.
    const QColor grey(128, 128, 128);
    // A list with one entry is what gives a note drawings; the rows without any pass an empty
    // list.
    const QVariantList drawings { QVariantMap { { QStringLiteral("paint"), QStringLiteral("d41d8cd9") } } };
    struct Case
    {
        const char *why;
        const char *style;
        QVariantList highlights;
        bool blur;
        double alpha; // of the fill; 0: none
    } cases[] = {
        { "a fill-type-1 note with drawings shows only its drawings", "tarnel-annotation1c", drawings, false,
            0 },
        { "without drawings it is filled", "tarnel-annotation1c", {}, false, 0.5 },
        { "only exactly that style loses its fill", "tarnel-annotation1b", drawings, false, 0.5 },
        { "blur mode fills at 0.2", "tarnel-annotation1b", {}, true, 0.2 },
        { "and at 0.5 otherwise", "tarnel-annotation1b", {}, false, 0.5 },
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.why);
        reader->setBlurMode(cs.blur);
        // Created after blur mode is set, one view per row, so the fill strength is not left over
        // from the row before.
        auto view = pageView();
        auto n = note({ piece(1, QRectF(100, 600, 100, 50)) }, false, cs.style, false,
            { { QStringLiteral("highlights"), cs.highlights } });
        view->setBookNotes({ n });
        // The 600 x 800 page with the selection view's 100-point margin on each side.
        QImage layer(800, 1000, QImage::Format_ARGB32_Premultiplied);
        layer.fill(grey);
        {
            QPainter p(&layer);
            // Drawing straight into the image leaves out the layer's multiply filter, so the
            // result is plain blending, and the expected colour is worked out that way.
            view->drawSelLayer(p, view->selView()->bounds());
        }
        // Taken from the note's own style, so each row is compared with the colour it is drawn in.
        const QColor c = colourOfStyleIndex(HighlightStyle::colorIndexOfStyle(n->highlight_style()));
        // Plain blending by channel: white at 0.5 over grey 128 gives 191.5, rounded to 192. An
        // alpha of 0 leaves the background as it was.
        const auto over
            = [&](int back, int front) { return int(std::lround(back * (1 - cs.alpha) + front * cs.alpha)); };
        // In blur mode the note lies on its cover, the page colour until the blurred copy exists.
        const RgbaColor page = InterfaceTheme::defaultBookPageColor();
        const QColor back
            = cs.blur ? QColor::fromRgbF(float(page.red), float(page.green), float(page.blue)) : grey;
        const QColor expected(
            over(back.red(), c.red()), over(back.green(), c.green()), over(back.blue(), c.blue()));
        // View (100, 150, 100, 50), in the layer moved by the 100-point margin.
        EXPECT_LE(distance(layer.pixelColor(250, 275), expected), 2)
            << qPrintable(layer.pixelColor(250, 275).name());
    }
}

TEST_F(PageViewTest, SearchHitsShowTheSelectionViewUntilAnEmptySelectionIsSet)
{
    CvUIView pane;
    auto &center = fnd::NotificationCenter::defaultCenter();
    // Posted before the hits are appended, so the search starts from an empty result and the two
    // hits below are all there is.
    center.post(notif::kInitSearchResult);
    // One hit on page 1 and one on page 2, none on page 3: the view of page 3 must stay empty
    // although the search found something elsewhere.
    for (const SearchRecord &hit : { SearchRecord { .page = 1, .rect = QRectF(0, 700, 50, 20), .image = {} },
             SearchRecord { .page = 2, .rect = QRectF(0, 0, 10, 10), .image = {} } })
        center.post(notif::kAppendSearchResult, nullptr, hit.toMap());
    auto view = pageView();
    auto other = pageView(3);
    view->refreshUserLayer();
    other->refreshUserLayer();
    EXPECT_FALSE(view->selView()->isHidden()) << "a page with only search hits shows them";
    EXPECT_TRUE(other->selView()->isHidden()) << "a page without hits, notes or selection shows nothing";
    QImage layer(800, 1000, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::white);
    {
        QPainter p(&layer);
        view->drawSelLayer(p, view->selView()->bounds());
    }
    // Page y 700 to 720 is view y 80 to 100, and the margin moves the hit to x 100 to 150 and y
    // 180 to 200 in the layer; the sample is its middle. Over white, half-strength yellow only
    // halves the blue, 255 to 128.
    EXPECT_LE(distance(layer.pixelColor(125, 190), QColor(255, 255, 128)), 2) << "the hit in yellow at 0.5";
    // The hit on page 1 is still there. Setting an empty selection hides the view all the same,
    // unlike refreshUserLayer above, which shows it for the hit.
    view->setSelList({});
    EXPECT_TRUE(view->selView()->isHidden()) << "an empty selection does not look at search hits";
}

TEST_F(PageViewTest, RightClickGoesToTheReaderWithThePointInThePage)
{
    auto window = std::make_shared<ui::View>(QRectF(0, 0, 1000, 1000));
    auto view = pageView();
    // Half of 600 x 800 is taken from the centre: 400 - 300 and 500 - 400 both give 100.
    view->setCenter(QPointF(400, 500)); // frame origin (100, 100)
    window->addSubview(view);
    ui::Event click(ui::Event::Type::RightClick);
    click.setLocationInWindow(QPointF(130, 170));
    EXPECT_TRUE(view->rightMouseDown(click));
    // The reader selects at the click's place on the page.
    EXPECT_EQ(reader->selectionGestures().selState().sel.startPage, 1);
    // The window point (130, 170) less the frame origin gives (30, 70) on the page view. The
    // reader keeps the point in viewToCvt's coordinates, so the expectation is converted the same
    // way.
    EXPECT_EQ(reader->selectionGestures().selState().sel.endCVTPoint, view->viewToCvt(QPointF(30, 70)));
}

TEST_F(PageViewTest, LeavingTheSuperviewStopsTheLinkScanAndForgetsTileLayers)
{
    auto parent = std::make_shared<ui::View>(QRectF(0, 0, 600, 800));
    auto view = pageView();
    parent->addSubview(view);
    // Added by hand in place of a tile layer, so that there is something for the removal to clear.
    view->containerView()->layer()->addSublayer(std::make_shared<ui::Layer>());
    // Both effects checked below come from leaving the superview alone: `view` still holds the
    // page view, so nothing here is due to destruction.
    view->removeFromSuperview();
    EXPECT_TRUE(view->linkGenDisabled());
    EXPECT_TRUE(view->containerView()->layer()->sublayers().isEmpty());
    EXPECT_EQ(view->superview(), nullptr);
}

TEST_F(PageViewTest, PreviewShowsThePageOnlyUnderTheSelectedPieces)
{
    auto view = pageView();
    deliverPageImages();
    // View (250, 350, 100, 100): its lower-left quarter lies on the page's black square.
    const SelectionPieces list { typedPiece(1, QRectF(250, 350, 100, 100)),
        typedPiece(2, QRectF(0, 0, 600, 800)) };
    const PDFPageView::SelectionPreview preview = view->previewSelection(list, false);
    // 250 - 10 = 240 and 350 - 10 = 340, and each side grows by 10 at both ends, from 100 to 120.
    EXPECT_EQ(preview.rect, QRectF(240, 340, 120, 120)) << "the page's pieces and 10 around";
    const QImage image = preview.image;
    // One pixel per point, which lets the samples below be read by subtracting the origin; a wrong
    // size would make those reads meaningless, so the test stops here.
    ASSERT_EQ(image.size(), QSize(120, 120));
    const RgbaColor pageColour = InterfaceTheme::defaultBookPageColor();
    const QColor paper
        = QColor::fromRgbF(float(pageColour.red), float(pageColour.green), float(pageColour.blue));
    struct Sample
    {
        const char *why;
        // Kept in view points, so that the samples can be compared directly with the piece's
        // rectangle.
        QPoint at; // view point
        QColor expected;
    } samples[] = {
        { "inside the piece over the square: the page", { 260, 440 }, Qt::black },
        { "inside the piece over white: the page", { 340, 360 }, Qt::white },
        { "the margin over the square: page colour, not the page", { 245, 445 }, paper },
    };
    for (const auto &s : samples) {
        SCOPED_TRACE(s.why);
        // Moves the view point into the picture, whose top left is (240, 340): (260, 440) becomes
        // pixel (20, 100).
        EXPECT_LE(distance(image.pixelColor(s.at - QPoint(240, 340)), s.expected), 2);
    }
}
