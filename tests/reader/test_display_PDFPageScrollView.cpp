// A page scroll view in a real window on an X display, zoomed by Control and the scroll wheel as a
// user does it: two notches zoom in about the pointer, which rests on a corner of a black square.
// Before and after the zoom the window is saved as PNG (also into $VL_PAGESCROLL_PNG_DIR when set)
// and checked: the corner stays under the pointer, the zoomed text is sharper than the page
// bitmap blown up to the same size, and the square and the white beside it show no seam where
// the zoomed tiles meet. A tap on a web link of a page finds the link once the page has read its
// links. Runs under Xvfb (label xvfb); skips elsewhere.
#include "reader/LinkFixtures.h"
#include "reader/PageViewFixture.h"
#include "reader/ReaderDocument.h"
#include "support/HostWidgetShot.h"
#include "support/WaitUntil.h"

#include "base/views/CGPdfTiledView.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Window.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/PageContainerObserver.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

using namespace vltest;

namespace {

bool waitFor(const std::function<bool()> &done)
{
    return vltest::waitUntil(done, 10000);
}

// One notch of the wheel with Control held; a negative notch turns the wheel towards the user.
void controlWheel(ui::HostWidget &host, QPointF at, int notches)
{
    QWheelEvent wheel(at, host.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&host, &wheel);
}

// Mean absolute difference between neighbouring pixels (grey levels), across and down: blur lowers
// it, crisp edges raise it.
double edgeEnergy(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    qint64 count = 0;
    for (int y = 0; y + 1 < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y), *below = grey.constScanLine(y + 1);
        for (int x = 0; x + 1 < grey.width(); ++x) {
            sum += std::abs(row[x + 1] - row[x]) + std::abs(below[x] - row[x]);
            count += 2;
        }
    }
    return count ? sum / count : 0;
}

void save(const QImage &image, const QString &name)
{
    static const QString dir = QString::fromStdString(makeTempDir("pagescroll"));
    EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name));
    if (const QByteArray out = qgetenv("VL_PAGESCROLL_PNG_DIR"); !out.isEmpty())
        EXPECT_TRUE(image.save(QDir(QString::fromLocal8Bit(out)).filePath(name)));
}

} // namespace

// The page, 600 x 800 points, shown at 1:1 in a window of its size: a black square from (100, 400)
// to (400, 700) in view coordinates (y down) and ten lines of small text above and right of its
// top-right corner (400, 400), where the pointer rests.
class PageScrollDisplayTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        PageViewTest::SetUp();
        std::string content = "0 0 0 rg 100 100 300 300 re f\nBT /F1 9 Tf 250 570 Td 13 TL\n";
        for (int line = 1; line <= 10; ++line)
            content += "(" + std::to_string(line) + " quick brown fox jumps, 0123456789) Tj T*\n";
        content += "ET";
        const QString path = writePage("zoom.pdf", content, "[0 0 600 800]");
        m_zoomBridge = std::make_unique<Bridge>(path.toStdString());
        reader->document().setUrl(QUrl::fromLocalFile(path));
        reader->document().setHandle(m_zoomBridge->handle);
        reader->setViewmode(0); // horizontal paging: the page zooms in its own scroll view
    }
    void TearDown() override
    {
        // Page views hold the document's engine handle: they go before the document closes.
        if (page)
            page->removeFromSuperview();
        page.reset();
        host.reset();
        reader->document().setHandle(nullptr);
        m_zoomBridge.reset();
        PageViewTest::TearDown();
    }
    // Page 1 in `page` at 600 x 800 points, observed by the reader. The reader's own relayout would
    // size it from the engine's layout; these tests want it at exactly 1:1.
    void showPage()
    {
        page->setBookViewController(reader);
        page->displayImage(m_zoomBridge->handle, { 600, 800 });
        page->setControllerThatObserves(&reader->pageObserver());
    }

    std::unique_ptr<ui::HostWidget> host;
    std::shared_ptr<PDFPageScrollView> page;
    std::unique_ptr<Bridge> m_zoomBridge;
};

TEST_F(PageScrollDisplayTest, ControlWheelZoomsAboutThePointerAndTheTilesSharpenThePage)
{
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb")) << "needs an X display (xvfb label)";

    host = std::make_unique<ui::HostWidget>();
    host->setBackgroundColor(QColor(128, 128, 128));
    host->resize(600, 800);
    page = std::make_shared<PDFPageScrollView>(QRectF(0, 0, 600, 800));
    host->window()->addSubview(page);
    showPage();
    ASSERT_EQ(page->imageView()->frame(), QRectF(0, 0, 600, 800)) << "the page fills the window at 1:1";

    host->show();
    ASSERT_TRUE(waitFor([&] { return host->windowHandle() && host->windowHandle()->isExposed(); }));
    ASSERT_TRUE(waitFor([&] {
        reader->queue()->waitUntilAllOperationsAreFinished();
        QApplication::processEvents();
        return page->imageView()->thumbImageView()->isHidden();
    })) << "the page bitmap arrived";
    const QImage before = shootHost(*host);
    save(before, QStringLiteral("pagescroll-before.png"));

    const QPointF corner(400, 400); // the square's top-right corner, in window points
    controlWheel(*host, corner, 1); // turned up: in
    controlWheel(*host, corner, 1); // turned up: in
    const double zoom = 1 / (0.7 * 0.7);
    ASSERT_NEAR(page->zoomScale(), zoom, 1e-6);

    CGPdfTiledView *tiles = page->imageView()->cgpdfTiledView();
    ASSERT_FALSE(tiles->isHidden()) << "the tiled page shows above zoom 1";
    ASSERT_TRUE(waitFor([&] {
        shootHost(*host); // painting asks for the visible tiles
        tiles->waitForTiles();
        QApplication::processEvents();
        return tiles->pendingTiles() == 0;
    }));
    const QImage after = shootHost(*host);
    save(after, QStringLiteral("pagescroll-after.png"));

    // The corner under the pointer, before and after.
    struct Sample
    {
        const char *why;
        QPoint offset; // from the corner, window pixels
        QColor colour;
    } samples[] = {
        { "inside the square, below left of the corner", { -4, 4 }, Qt::black },
        { "right of the square", { 4, 4 }, Qt::white },
        { "above the square", { -4, -4 }, Qt::white },
    };
    for (const QImage *shot : { &before, &after }) {
        SCOPED_TRACE(shot == &before ? "before the zoom" : "after the zoom");
        for (const auto &s : samples) {
            SCOPED_TRACE(s.why);
            const QColor got = shot->pixelColor(corner.toPoint() + s.offset);
            EXPECT_TRUE(allNear(*shot, QRect(corner.toPoint() + s.offset, QSize(1, 1)), s.colour, 8))
                << qPrintable(got.name());
        }
    }

    // No seams: the part of the square on screen is black throughout, the page right of it white,
    // across every boundary between the zoomed tiles.
    const QPointF offset = page->contentOffset();
    const auto onScreen = [&](QRectF pageRect) {
        return QRectF(pageRect.topLeft() * zoom - offset, pageRect.size() * zoom).toAlignedRect();
    };
    const QRect square
        = onScreen(QRectF(100, 400, 300, 300)).intersected(QRect(0, 0, 600, 800)).adjusted(2, 2, -2, -2);
    const QRect white
        = onScreen(QRectF(405, 405, 190, 390)).intersected(QRect(0, 0, 600, 800)).adjusted(2, 2, -2, -2);
    ASSERT_GT(square.width(), 150);
    ASSERT_GT(white.width(), 100);
    EXPECT_TRUE(allNear(after, square, Qt::black, 8))
        << "square on screen " << square.x() << "," << square.y();
    EXPECT_TRUE(allNear(after, white, Qt::white, 8));

    // Sharper: the text block zoomed by the tiles has crisper edges than the page bitmap of the
    // same block blown up to the zoomed size.
    const QRectF text(245, 225, 180, 140); // page points around the ten lines
    const QImage blownUp
        = before.copy(text.toAlignedRect())
              .scaled((text.size() * zoom).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage zoomed = after.copy(onScreen(text));
    save(blownUp, QStringLiteral("pagescroll-text-blown-up.png"));
    save(zoomed, QStringLiteral("pagescroll-text-zoomed.png"));
    const double sharp = edgeEnergy(zoomed), soft = edgeEnergy(blownUp);
    EXPECT_GT(sharp, soft * 1.25) << "zoomed " << sharp << ", bitmap blown up " << soft;
    RecordProperty("edgeEnergyZoomed", QString::number(sharp).toStdString());
    RecordProperty("edgeEnergyBlownUp", QString::number(soft).toStdString());
}

// A tap on a link of the page: the page's link scan is not joined to the page view yet.
// A web link in the top right of the page: once the page has read its links, a tap on it (after a
// zoom about another point) lands on the page view and hits the link; a tap beside it hits none.
TEST_F(PageScrollDisplayTest, ATapOnALinkHitsTheLink)
{
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb")) << "needs an X display (xvfb label)";
    m_services->applicationDidFinishLaunching(); // the background task thread the link scan runs on
    LinkPdf pdf;
    const QString path
        = QString::fromStdString(makeTempDir("pagescroll-links")) + QStringLiteral("/links.pdf");
    ASSERT_TRUE(PdfBuilder::writeFile(path.toStdString(),
        pdf.build(LinkPdf::link("/A << /S /URI /URI (www.example.org) >>", "300 700 400 760"))));
    reader->document().setHandle(nullptr);
    m_zoomBridge = std::make_unique<Bridge>(path.toStdString());
    reader->document().setUrl(QUrl::fromLocalFile(path));
    reader->document().setHandle(m_zoomBridge->handle);

    host = std::make_unique<ui::HostWidget>();
    host->resize(600, 800);
    page = std::make_shared<PDFPageScrollView>(QRectF(0, 0, 600, 800));
    host->window()->addSubview(page);
    showPage();
    host->show();
    ASSERT_TRUE(waitFor([&] { return host->windowHandle() && host->windowHandle()->isExposed(); }));
    ASSERT_TRUE(waitFor([&] {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        return !page->imageView()->pdfLinks().isEmpty();
    })) << "the page read its links half a second after it appeared";

    controlWheel(*host, { 100, 100 }, 1);
    ASSERT_GT(page->zoomScale(), 1.0);
    // The link spans x 300-400 and y 40-100 of the page (y down); where it shows now in the window.
    const QPointF linkCentre = page->imageView()->convertPointTo({ 350, 70 }, nullptr);
    const struct
    {
        const char *why;
        QPointF tap; // window points
        QString url;
    } cases[] = {
        { "on the link", linkCentre, QStringLiteral("http://www.example.org") },
        { "beside it", linkCentre + QPointF(0, 120), QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ui::View *hit = host->window()->hitTest(c.tap, nullptr);
        while (hit && !dynamic_cast<PDFPageView *>(hit))
            hit = hit->superview();
        ASSERT_EQ(hit, page->imageView()) << "the tap lands on the page view";
        const std::optional<PageLink> link
            = page->imageView()->goPdfLink(page->imageView()->convertPointFrom(c.tap, nullptr));
        EXPECT_EQ(link ? link->url : QString(), c.url);
    }
}
