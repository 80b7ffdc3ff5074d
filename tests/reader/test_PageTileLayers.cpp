// The engine tile mode of a page view: tile levels and addresses, exact and near bitmaps, the
// hidden container, and the layers placed as the render context serves requests step by step.
#include "reader/TileFixture.h"

#include "reader/PageHighlightLayer.h"
#include "reader/PageTileGrid.h"
#include "reader/PageTileLayer.h"

#include <cmath>

using namespace vltest;

namespace {

const PageTileLayer *tileLayer(const ui::LayerPtr &layer)
{
    return dynamic_cast<const PageTileLayer *>(layer.get());
}

int tileCount(const TileDocument &doc, int level)
{
    int n = 0;
    for (const ui::LayerPtr &layer : doc.layers())
        if (const PageTileLayer *t = tileLayer(layer); t && t->tile().level == level)
            ++n;
    return n;
}

} // namespace

TEST(PageTileGrid, LevelsFollowTheScale)
{
    struct Case
    {
        const char *why;
        double scale;
        int level;
        int perSide;
    };
    const Case cases[] = {
        { "zoom 1 is the whole page", 1.0, 0, 1 },
        { "just under 1 still the whole page", 0.75, 0, 1 },
        { "1.5 needs the next level", 1.5, 1, 2 },
        { "2 is exactly level 1", 2.0, 1, 2 },
        { "3 needs level 2", 3.0, 2, 4 },
        { "4 is exactly level 2", 4.0, 2, 4 },
        { "6 is capped at 4", 6.0, 2, 4 },
        { "0.5 or less has no tiles", 0.5, -1, 0 },
        { "a scale that is not positive has no tiles", 0, -1, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const int level = PageTileGrid::levelForScale(c.scale);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(PageTileGrid::tilesPerSide(level), c.perSide);
    }
}

TEST(PageTileGrid, RectanglesAndAddressesMatch)
{
    const QSizeF bounds(400, 600);
    EXPECT_EQ(PageTileGrid::tileRect({ 2, 3, 1 }, bounds), QRectF(300, 150, 100, 150));
    for (int level = 0; level <= 2; ++level) {
        const int n = PageTileGrid::tilesPerSide(level);
        for (int row = 0; row < n; ++row) {
            for (int column = 0; column < n; ++column) {
                const PageTile tile { level, column, row };
                const QRectF rect = PageTileGrid::tileRect(tile, bounds);
                EXPECT_EQ(PageTileGrid::tileFromRect(rect, bounds), tile);
                // A frame that took a bitmap's pixel size (within one) keeps its address.
                EXPECT_EQ(PageTileGrid::tileFromRect(rect.adjusted(0, 0, 1, -1), bounds), tile);
            }
        }
    }
}

TEST(PageTileLayers, HiddenContainerAnswersNoAndMakesNoLayer)
{
    TileDocument doc(PdfRenderContext::Mode::Manual);
    doc.view->containerView()->setHidden(true);
    EXPECT_FALSE(doc.view->refresh(1.0, doc.view->bounds()));
    doc.view->draw(doc.view->bounds(), 2.0);
    EXPECT_TRUE(doc.layers().isEmpty());
    EXPECT_EQ(doc.view->userLayer(), nullptr);
    EXPECT_TRUE(doc.context.WaitingRequests().empty()) << "nothing asked of the engine";
}

TEST(PageTileLayers, NearBitmapsArePlacedAndOnlyExactOnesAreFinal)
{
    struct Case
    {
        const char *why;
        double renderedShare;
        bool final;
    };
    const Case cases[] = {
        { "within 1 % counts as exact", 0.995, true },
        { "2 % short is shown but asked for again", 0.98, false },
        { "exactly the wanted zoom", 1.0, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TileDocument doc(PdfRenderContext::Mode::Manual);
        PdfViewRequestRender(doc.handle, 1, 0, 0, 0, 0, 1, float(doc.zoom * c.renderedShare));
        ASSERT_TRUE(doc.context.ServeOne());
        EXPECT_EQ(doc.view->refreshSubLayerAtTile({ 0, 0, 0 }, 1.0), c.final);
        ASSERT_EQ(tileCount(doc, 0), 1) << "placed either way";
        const PageTileLayer *placed = tileLayer(doc.layers().first());
        ASSERT_NE(placed, nullptr);
        EXPECT_FLOAT_EQ(placed->userScale(), c.final ? 1.0f : float(c.renderedShare));
        EXPECT_FALSE(placed->contents().isNull());
        // The poll asks for the tile at the wanted zoom again while it is not final.
        EXPECT_EQ(doc.view->refresh(1.0, doc.view->bounds()), !c.final);
        EXPECT_EQ(doc.context.WaitingRequests().size(), c.final ? 0u : 1u);
    }
}

TEST(PageTileLayers, TilesArePlacedAsTheyArriveAndDroppedWhenNotNeeded)
{
    TileDocument doc(PdfRenderContext::Mode::Manual);
    const QRectF all = doc.view->bounds();
    EXPECT_TRUE(doc.view->refresh(1.0, all)) << "nothing rendered yet";
    EXPECT_TRUE(doc.layers().isEmpty());
    while (doc.context.ServeOne()) { }
    EXPECT_FALSE(doc.view->refresh(1.0, all));

    // The whole-page tile at the bottom, on the page's bounds; the highlight layer on top, 100
    // points beyond the page.
    ASSERT_EQ(doc.layers().size(), 2);
    EXPECT_EQ(tileLayer(doc.layers().first())->tile(), PageTile {});
    EXPECT_NEAR(doc.layers().first()->frame().width(), all.width(), 1);
    EXPECT_NEAR(doc.layers().first()->frame().height(), all.height(), 1);
    ASSERT_NE(doc.view->userLayer(), nullptr);
    EXPECT_EQ(doc.layers().last().get(), doc.view->userLayer());
    EXPECT_EQ(doc.view->userLayer()->frame(), all.adjusted(-100, -100, 100, 100));

    // Zoom 2 over the top-left quarter: one level-1 tile, then all four for the whole page.
    const QRectF topLeft(0, 0, all.width() / 2 - 1, all.height() / 2 - 1);
    for (int turn = 0; turn < 10 && doc.view->refresh(2.0, topLeft); ++turn)
        while (doc.context.ServeOne()) { }
    EXPECT_FALSE(doc.view->refresh(2.0, topLeft));
    EXPECT_EQ(tileCount(doc, 1), 1);
    for (int turn = 0; turn < 10 && doc.view->refresh(2.0, all); ++turn)
        while (doc.context.ServeOne()) { }
    EXPECT_EQ(tileCount(doc, 1), 4);
    EXPECT_EQ(doc.layers().last().get(), doc.view->userLayer()) << "finer tiles go below the highlights";
    EXPECT_EQ(tileLayer(doc.layers().first())->tile(), PageTile {}) << "the whole page stays at the bottom";

    // Back at zoom 1 the finer tiles go; the whole-page tile and the highlight layer stay.
    doc.view->draw(all, 1.0);
    EXPECT_EQ(tileCount(doc, 1), 0);
    EXPECT_EQ(tileCount(doc, 0), 1);
    EXPECT_NE(doc.view->userLayer(), nullptr);

    // Leaving the superview drops every layer.
    auto parent = std::make_shared<ui::View>(all);
    parent->addSubview(doc.view);
    doc.view->removeFromSuperview();
    EXPECT_TRUE(doc.layers().isEmpty());
    EXPECT_EQ(doc.view->userLayer(), nullptr);
}
