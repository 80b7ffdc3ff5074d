// Demo pictures on a real X display: a canvas of 2,000 boxes with text drawn in tiles on the tile
// workers, shown at zoom 1, 0.1 and 0.0008 (the whole 1,000,000-point canvas), and a notebook grid
// under a search bar that shows its cancel button. Each picture is grabbed from the screen, written
// to the test's temporary folder (and to $VL_DEMO_DIR when set) and checked at a few places.
// Runs under Xvfb (label xvfb).
#include "platform/uikit/Button.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/CollectionViewDataSource.h"
#include "platform/uikit/CollectionViewDelegate.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/TiledView.h"
#include "platform/uikit/Window.h"
#include "support/CanvasBoxes.h"
#include "support/HostWidgetShot.h"
#include "support/ShotChecks.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Pixels of `area` that are not the white ground: what was drawn there, however faint.
int markedPixels(const QImage &shot, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(shot.pixel(x, y)) < 250;
    return n;
}

bool waitUntilExposed(QWidget &w)
{
    QElapsedTimer t;
    t.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return w.windowHandle() && w.windowHandle()->isExposed();
}

void keep(const QImage &shot, const QString &name)
{
    static const QString dir = QString::fromStdString(vltest::makeTempDir("canvas-demo"));
    EXPECT_TRUE(shot.save(dir + '/' + name));
    if (const QByteArray out = qgetenv("VL_DEMO_DIR"); !out.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(out));
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(out) + '/' + name));
    }
}

struct Shelf : CollectionViewDataSource, CollectionViewDelegate
{
    int numberOfItemsInSection(CollectionView *, int) override { return 24; }
    std::shared_ptr<TableViewCell> cellForItemAtIndexPath(CollectionView *v, const IndexPath &p) override
    {
        auto cell = v->dequeueReusableCell(QStringLiteral("book"), p);
        cell->setBackgroundColor(QColor::fromHsv((p.row * 37) % 360, 120, 235));
        cell->textLabel()->setText(QStringLiteral("Notebook %1").arg(p.row + 1));
        return cell;
    }
    std::optional<QSizeF> sizeForItemAtIndexPath(CollectionView *, const IndexPath &) override
    {
        return QSizeF(160, 120);
    }
    std::optional<qreal> minimumLineSpacingForSectionAtIndex(CollectionView *, int) override { return 20; }
    std::optional<qreal> minimumInteritemSpacingForSectionAtIndex(CollectionView *, int) override
    {
        return 20;
    }
    std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView *, int) override
    {
        return EdgeInsets { 20, 20, 20, 20 };
    }
};

} // namespace

TEST(CanvasDemo, BoxesAtThreeZoomsAndAGridUnderASearchBar)
{
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"))
        << "needs an X display (xvfb label), platform is " << QGuiApplication::platformName().toStdString();
    HostWidget host;
    host.setBackgroundColor(Qt::white);
    host.resize(800, 600);
    Window *window = host.window();

    const auto scene = vltest::CanvasBoxes::make(2000, 50);
    vltest::ZoomedCanvas zoomed(*window, scene);
    const auto &scroll = zoomed.scroll;
    const auto &tiles = zoomed.tiles;
    scroll->setBackgroundColor(Qt::white);
    host.show();
    ASSERT_TRUE(waitUntilExposed(host));
    scroll->setFrame(window->bounds()); // the window has the host's size only once shown
    host.syncNow(); // laid out: the canvas knows its zoom limits
    ASSERT_LT(scroll->minimumZoomScale(), 0.0008);

    const QPoint middle(400, 300);
    struct Shot
    {
        const char *name;
        qreal zoom;
    } shots[] = { { "canvas-zoom-1.png", 1 }, { "canvas-zoom-0.1.png", 0.1 },
        { "canvas-zoom-0.0008.png", 0.0008 } };
    QList<QImage> pictures;
    for (const Shot &s : shots) {
        SCOPED_TRACE(s.name);
        scroll->setZoomScale(s.zoom);
        ASSERT_EQ(scroll->zoomScale(), s.zoom);
        // The scene's middle in the window's middle.
        scroll->setContentOffset(scene->extent().center() * s.zoom - QPointF(400, 300));
        tiles->setZoomScale(s.zoom);
        // Frame by frame, as the host paints: each paint queues the tiles it misses, their arrival
        // damages their rectangles, the next paint shows them.
        int frames = 0;
        for (;; ++frames) {
            host.syncNow();
            QApplication::processEvents();
            if (tiles->pendingTiles() == 0 || frames == 20)
                break;
            tiles->waitForTiles();
        }
        ASSERT_LT(frames, 20) << "the tiles never settle";
        const QImage shot = vltest::shootHost(host);
        keep(shot, s.name);
        pictures << shot;
    }
    // Zoom 1: boxes of 220 x 60 with their labels, tinted, across the window.
    EXPECT_GT(vltest::tintedPixels(pictures[0], QRect(0, 0, 800, 600)), 40000);
    EXPECT_GT(vltest::darkPixels(pictures[0], QRect(0, 0, 800, 600)), 400) << "the labels";
    // Zoom 0.1: the block of 50 x 40 boxes (1,500 x 480 pixels) fills the width, its top and bottom
    // rows in view; labels would be 1.4 pixels high and are left out.
    EXPECT_GT(vltest::tintedPixels(pictures[1], QRect(0, 70, 800, 460)), 60000);
    EXPECT_EQ(vltest::tintedPixels(pictures[1], QRect(0, 0, 800, 50)), 0) << "above the block";
    // Zoom 0.0008: the whole canvas; the block is a faint 12 x 4 pixel mark at the middle, nothing
    // else.
    EXPECT_GT(markedPixels(pictures[2], QRect(middle - QPoint(10, 6), QSize(20, 12))), 12);
    EXPECT_EQ(markedPixels(pictures[2], QRect(0, 0, 800, 280)), 0);
    scroll->removeFromSuperview();
    scroll->setDelegate(nullptr);

    // A grid of notebooks under a search bar with its cancel button.
    auto bar = std::make_shared<SearchBar>(QRectF(0, 0, 800, SearchBar::kDefaultHeight));
    bar->setPlaceholder(QStringLiteral("Search studyboards"));
    bar->setShowsCancelButton(true);
    bar->setText(QStringLiteral("Bio"));
    auto grid = std::make_shared<CollectionView>(QRectF(0, 44, 800, 556));
    grid->setBackgroundColor(Qt::white);
    grid->registerCellFactory(QStringLiteral("book"), [] {
        return std::make_shared<TableViewCell>(TableViewCell::Style::Default, QStringLiteral("book"));
    });
    Shelf shelf;
    grid->setDataSource(&shelf);
    grid->setDelegate(&shelf);
    window->addSubview(grid);
    window->addSubview(bar);
    grid->reloadData();
    const QImage gridShot = vltest::shootHost(host);
    keep(gridShot, "grid-and-search-bar.png");
    // Four notebooks a row: (800 - 40 - 640) spread over three gaps of 40.
    EXPECT_EQ(grid->frameForItemAtIndexPath({ 0, 3 }), QRectF(620, 20, 160, 120));
    const QRect cell = grid->convertRectTo(grid->frameForItemAtIndexPath({ 0, 5 }), nullptr).toRect();
    EXPECT_GT(vltest::tintedPixels(gridShot, cell.adjusted(4, 4, -4, -4)), 12000) << "a cell's colour";
    EXPECT_GT(vltest::darkPixels(gridShot, cell), 40) << "its title";
    const QRect field = bar->convertRectTo(bar->searchFieldFrame(), nullptr).toRect();
    EXPECT_GT(vltest::darkPixels(gridShot, field.adjusted(28, 2, -40, -2)), 20) << "the search text";
    const QRect cancel = bar->convertRectTo(bar->cancelButton()->frame(), nullptr).toRect();
    EXPECT_GT(vltest::tintedPixels(gridShot, cancel), 20) << "the cancel title in the tint colour";
    grid->setDataSource(nullptr);
    grid->setDelegate(nullptr);
}
