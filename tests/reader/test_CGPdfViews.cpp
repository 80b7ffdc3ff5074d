// The page views drawn by the platform PDF document: the plain view (whole page, turned, cropped,
// Gray inverted) and the tiled view (tiles from a snapshot on the pool, one open document per
// worker thread, passwords from the application, the theme of the snapshot, seamless tiles under
// the page view's scale), compared with MuPDF's own picture where they should match.
#include "base/views/CGPdfTileSource.h"
#include "base/views/CGPdfTiledView.h"
#include "reader/CGPdfView.h"
#include "reader/PageFixtures.h"
#include "support/FakeAppServices.h"

#include "base/InterfaceTheme.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/uikit/TileWorkers.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QPainter>
#include <QUrl>

#include <gtest/gtest.h>

using namespace vltest;

namespace {

using PageViewsTest = ThemedPageTest;

// Turns the result of open into shared ownership, the form in which the views and the tile
// source's content are given a document here.
std::shared_ptr<pdfkit::PdfDocument> openShared(const QString &path)
{
    return std::shared_ptr<pdfkit::PdfDocument>(pdfkit::PdfDocument::open(path));
}

// At scale 1 a point is a pixel, so the tests can use view coordinates directly as positions in
// the image.
QImage renderView(ui::View &view)
{
    return ui::ViewRenderer(1).renderToImage(view, 1);
}

// Shows a tiled view in a window, lets every tile arrive, and answers the window's picture.
QImage renderTiles(ui::Window &window, CGPdfTiledView &tiles, qreal scale = 1)
{
    // Renders twice on purpose: the first pass makes the view ask for its tiles, which are drawn
    // on other threads, and the second picks them up once they are finished. A single pass could
    // show a page with tiles still to come.
    ui::ViewRenderer(scale).renderToImage(window, scale);
    tiles.waitForTiles();
    return ui::ViewRenderer(scale).renderToImage(window, scale);
}

// A w x h page whose left half is black and right half white.
QString leftHalfBlack(const std::string &name, int w, int h, const std::string &extra = {})
{
    // The content sets a black fill and paints one rectangle from the origin; for 400 x 200 that
    // is "0 0 200 200 re f". Nothing paints the right half, so its colour is the page's
    // background. The halving is in whole numbers, so the width should be even.
    return writePage(name, "0 0 0 rg 0 0 " + std::to_string(w / 2) + " " + std::to_string(h) + " re f",
        "[0 0 " + std::to_string(w) + " " + std::to_string(h) + "]", extra);
}

} // namespace

// The page is 595 x 842 with a turn of 90 degrees, so it shows as 842 x 595. The view's frame has
// the turned size, while the media rectangle stays in the page's own unturned coordinates.
TEST_F(PageViewsTest, PlainViewFillsItsBoundsWithTheTurnedPageLikeMuPdf)
{
    const QString path = writeTextPage("turned.pdf", 595, 842, 90);
    const QImage reference = mutoolDraw(path, 1);
    if (reference.isNull())
        FAIL() << "mutool is not available";
    ASSERT_EQ(reference.size(), QSize(842, 595));
    auto view = std::make_shared<CGPdfView>(QRectF(0, 0, 842, 595));
    view->setPdf(openShared(path));
    view->setPage(1);
    view->setMediaRect(QRectF(0, 0, 595, 842));
    const QImage image = renderView(*view);
    // Two limits work together: the share keeps the number of differing pixels small, and the mean
    // keeps the difference small over the whole picture. Exact equality would be too strict, as
    // two renderers smooth text edges differently.
    EXPECT_LT(differingShare(image, reference), 0.002);
    EXPECT_LT(meanDifference(image, reference), 1.0);
}

TEST_F(PageViewsTest, PlainViewCasesOfAreaThemeAndMissingPages)
{
    const QString path = leftHalfBlack("plain-view.pdf", 400, 200);
    const QColor grayText = QColor::fromRgbF(170 / 255.0, 170 / 255.0, 170 / 255.0);
    struct Case
    {
        const char *why;
        const char *theme;
        int page;
        QRectF mediaRect;
        QColor left, right; // colours of the view's left and right halves
    };
    // In the second row the media rectangle is 200 x 100, the size of the view, so the page is
    // drawn at full size and not at half. That area lies wholly within the black half, which ends
    // at x = 200, so both samples are black.
    const Case cases[] = {
        { "the whole page: black left, white right", "Default", 1, { 0, 0, 400, 200 }, Qt::black, Qt::white },
        { "a smaller media rectangle enlarges it: the black quarter fills the view", "Default", 1,
            { 0, 0, 200, 100 }, Qt::black, Qt::black },
        { "Sepia leaves the plain view's page untinted", "Sepia", 1, { 0, 0, 400, 200 }, Qt::black,
            Qt::white },
        { "Gray inverts: text colour on black", "Gray", 1, { 0, 0, 400, 200 }, grayText, Qt::black },
        { "a page the document does not have draws white", "Default", 7, { 0, 0, 400, 200 }, Qt::white,
            Qt::white },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        useTheme(c.theme);
        // The view is half the page's size, so the edge between black and white falls at x = 100.
        // The samples cover 5 to 94 and 105 to 194, which keeps them clear of the smoothed edge
        // and the border.
        auto view = std::make_shared<CGPdfView>(QRectF(0, 0, 200, 100));
        view->setPdf(openShared(path));
        view->setPage(c.page);
        view->setMediaRect(c.mediaRect);
        const QImage image = renderView(*view);
        EXPECT_TRUE(allNear(image, QRect(5, 5, 90, 90), c.left));
        EXPECT_TRUE(allNear(image, QRect(105, 5, 90, 90), c.right));
    }
}

TEST_F(PageViewsTest, TiledViewDrawsThePageLikeMuPdfFromItsFile)
{
    const QString path = writeTextPage("tiled.pdf", 420, 300, 0);
    const QImage reference = mutoolDraw(path, 1);
    if (reference.isNull())
        FAIL() << "mutool is not available";
    auto window = std::make_shared<ui::Window>(QRectF(0, 0, 420, 300));
    auto tiles = std::make_shared<CGPdfTiledView>(window->bounds());
    // 128 divides neither 420 nor 300, so the right column and the bottom row are cut short, and
    // the comparison covers partial tiles as well as whole ones.
    tiles->setTileSize(QSize(128, 128));
    // The view gets a file address and no open document, so the drawing has to open the file
    // itself.
    tiles->setPdfURL(QUrl::fromLocalFile(path));
    tiles->setPageNo(1);
    tiles->setMediaRect(QRectF(0, 0, 420, 300));
    window->addSubview(tiles);
    const QImage image = renderTiles(*window, *tiles);
    EXPECT_LT(differingShare(image, reference), 0.002);
    EXPECT_LT(meanDifference(image, reference), 1.0);
}

TEST_F(PageViewsTest, TiledViewOpensOneDocumentPerWorkerThread)
{
    const QString path = leftHalfBlack("per-thread.pdf", 400, 200);
    // Declared before the window and the tiled view, so it is destroyed after them; the view holds
    // only a pointer to it.
    ui::TileWorkers pool(2);
    auto window = std::make_shared<ui::Window>(QRectF(0, 0, 400, 200));
    auto tiles = std::make_shared<CGPdfTiledView>(window->bounds());
    tiles->setWorkers(&pool);
    tiles->setTileSize(QSize(50, 50)); // 32 tiles
    tiles->setPdfURL(QUrl::fromLocalFile(path));
    tiles->setPageNo(1);
    tiles->setMediaRect(QRectF(0, 0, 400, 200));
    window->addSubview(tiles);
    const QImage image = renderTiles(*window, *tiles);
    // The count of opened documents belongs to the concrete source, so the view's general tile
    // source is cast down. It is read after the tiles have arrived, when the opening is done.
    const auto source = std::dynamic_pointer_cast<const CGPdfTileSource>(tiles->tileSource());
    ASSERT_NE(source, nullptr);
    // The lower limit is one and not two, because scheduling may let a single thread draw all the
    // tiles.
    EXPECT_GE(source->openedDocuments(), 1);
    EXPECT_LE(source->openedDocuments(), 2) << "32 tiles on two threads open at most two documents";
    EXPECT_TRUE(allNear(image, QRect(5, 5, 190, 190), Qt::black));
    EXPECT_TRUE(allNear(image, QRect(205, 5, 190, 190), Qt::white));
}

TEST_F(PageViewsTest, TiledViewUnlocksWithThePasswordMapEntryOnly)
{
    // Only the user password opens the copy. An empty path means that the copy could not be made.
    const QString locked
        = encryptedCopy(leftHalfBlack("tiled-secret-plain.pdf", 400, 200), "tiled-secret.pdf");
    if (locked.isEmpty())
        FAIL() << "qpdf could not encrypt";
    useTheme("Sepia");
    struct Case
    {
        const char *why;
        QString password;
        QColor left;
    };
    // The left half decides each row. The right half has the page tint in all three, because a
    // white page and a bare white fill look the same there; only a page that was really drawn
    // turns the left half black.
    const Case cases[] = {
        { "no entry: nothing past the white fill (tinted)", QString(), kSepiaPage },
        { "a wrong entry: the same", QStringLiteral("nope"), kSepiaPage },
        { "the user password: the page", QStringLiteral("user"), Qt::black },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The password is stored under the file's path before the view draws. Each row builds a
        // new window and view, so no document opened with an earlier row's password is used again.
        services.setPasswordForFile(locked, c.password);
        auto window = std::make_shared<ui::Window>(QRectF(0, 0, 400, 200));
        auto tiles = std::make_shared<CGPdfTiledView>(window->bounds());
        tiles->setPdfURL(QUrl::fromLocalFile(locked));
        tiles->setPageNo(1);
        tiles->setMediaRect(QRectF(0, 0, 400, 200));
        window->addSubview(tiles);
        const QImage image = renderTiles(*window, *tiles);
        EXPECT_TRUE(allNear(image, QRect(5, 5, 190, 190), c.left));
        EXPECT_TRUE(allNear(image, QRect(205, 5, 190, 190), kSepiaPage));
    }
}

TEST_F(PageViewsTest, TiledViewTakesANewThemeIntoANewSnapshot)
{
    const QString path = leftHalfBlack("theme-tiles.pdf", 400, 200);
    auto window = std::make_shared<ui::Window>(QRectF(0, 0, 400, 200));
    auto tiles = std::make_shared<CGPdfTiledView>(window->bounds());
    tiles->setPdf(openShared(path));
    tiles->setPageNo(1);
    tiles->setMediaRect(QRectF(0, 0, 400, 200));
    window->addSubview(tiles);
    EXPECT_TRUE(allNear(renderTiles(*window, *tiles), QRect(205, 5, 190, 190), Qt::white));

    // Keeps the old snapshot alive through the comparison. Were it released, a new one could be
    // given the same address and look unchanged.
    const auto before = tiles->tileSource();
    // No setter of the view is called between the two renderings, so a new snapshot can only come
    // from the change of theme itself.
    InterfaceTheme::setCurrentTheme(QStringLiteral("Sepia"), nullptr);
    EXPECT_NE(tiles->tileSource(), before) << "the theme is part of the snapshot";
    EXPECT_TRUE(allNear(renderTiles(*window, *tiles), QRect(205, 5, 190, 190), kSepiaPage));

    InterfaceTheme::setCurrentTheme(QStringLiteral("Gray"), nullptr);
    const QImage gray = renderTiles(*window, *tiles);
    // Gray turns the page round: the white half becomes black and the black half becomes the text
    // gray of 170.
    EXPECT_TRUE(allNear(gray, QRect(205, 5, 190, 190), Qt::black));
    EXPECT_TRUE(allNear(gray, QRect(5, 5, 190, 190), QColor(170, 170, 170)));
}

// Calls drawTile directly on the test's own thread, which is not one of the pool's workers. It
// still reports success, but paints only the white background and not the page.
TEST_F(PageViewsTest, TileDrawnOnTheMainThreadIsOnlyWhite)
{
    CGPdfTileSource::Content content;
    content.pdf = openShared(leftHalfBlack("main-thread.pdf", 400, 200));
    content.pageNo = 1;
    content.mediaRect = QRectF(0, 0, 400, 200);
    content.bounds = QRectF(0, 0, 400, 200);
    const CGPdfTileSource source(content);
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    // Starting from transparent proves that the white comes from drawTile and was not there
    // before.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        EXPECT_TRUE(source.drawTile(painter, { QRectF(0, 0, 400, 200), 1, 0 }));
    }
    // The check takes in the left half, which would be black if the page had been drawn.
    EXPECT_TRUE(allNear(image, image.rect(), Qt::white));
}

TEST_F(PageViewsTest, TilesMeetOnWholePixelsUnderThePageViewsScale)
{
    // A page filled with one colour, shown as the page view shows it: bounds of the page box,
    // scaled to the displayed size by the view's transform, at fractional zooms.
    const QString path = writePage("solid.pdf", "0.1 0.35 0.8 rg -10 -10 632 812 re f", "[0 0 612 792]");
    // Fractional zooms put tile edges between pixels, where a seam would let the background shine
    // through; running them at both screen scales checks one and two pixels per point.
    for (const qreal scale : { 1.0, 2.0 }) {
        for (const qreal zoom : { 1.37, 2.9 }) {
            SCOPED_TRACE(QString("zoom %1 at scale %2").arg(zoom).arg(scale).toStdString());
            auto window = std::make_shared<ui::Window>(QRectF(0, 0, 300, 300));
            window->setScreenScale(scale);
            auto tiles = std::make_shared<CGPdfTiledView>(QRectF(0, 0, 612, 792));
            // 60 goes into neither 612 nor 792 evenly, and the small size gives many inner edges
            // to test.
            tiles->setTileSize(QSize(60, 60));
            tiles->setLevelsOfDetail(3);
            tiles->setLevelsOfDetailBias(2);
            tiles->setPdf(openShared(path));
            tiles->setPageNo(1);
            tiles->setMediaRect(QRectF(0, 0, 612, 792));
            // The factors differ slightly between the axes: at zoom 1.37 they are about 1.119
            // across and 1.107 down. The zoom scale set below carries the zoom alone, while the
            // transform also fits the page to 500 x 640.
            const qreal sx = 500.0 / 612 * zoom, sy = 640.0 / 792 * zoom; // displayed 500 x 640, zoomed
            tiles->setZoomScale(zoom);
            tiles->setTransform(QTransform::fromScale(sx, sy));
            // An off-pixel centre adds a fractional shift. At zoom 1.37 the page is 685 x 876.8,
            // reaching from about -192 to 493 across and -289 to 588 down, so it covers the whole
            // window.
            tiles->setCenter(QPointF(150.3, 149.6));
            window->addSubview(tiles);
            const QImage image = renderTiles(*window, *tiles, scale);
            // The page covers the window, so this is the window less one point on each side: 298 x
            // 298 points from (1, 1).
            const QRect shown
                = QRectF(tiles->convertRectTo(tiles->bounds(), nullptr).intersected(window->bounds()))
                      .adjusted(1, 1, -1, -1)
                      .toAlignedRect();
            // At scale 2 this becomes 596 x 596 pixels from (2, 2). QRect's right and bottom are
            // the last pixels inside, here 597, hence the <= in the loops.
            const QRect px(shown.topLeft() * scale, shown.size() * scale);
            // The page paints this colour 10 units past its box on each side, so its own edges add
            // no blended pixels and one that is off points to a tile.
            const QColor fill = QColor::fromRgbF(0.1f, 0.35f, 0.8f);
            // Counting first gives one message with a total, where a check on each pixel could
            // print up to 355,216 failures at scale 2.
            int off = 0;
            for (int y = px.top(); y <= px.bottom(); ++y) {
                for (int x = px.left(); x <= px.right(); ++x)
                    off += !allNear(image, QRect(x, y, 1, 1), fill, 1);
            }
            EXPECT_EQ(off, 0) << "of " << px.width() * px.height() << " pixels";
        }
    }
}
