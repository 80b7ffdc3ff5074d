// Tiles drawn on worker threads while the main thread rebuilds the map from the store (handing
// the previous build over as its cache), edits notes, swaps the link list, refreshes, lays out,
// dims and colours nodes and renders the map into a PDF page: each tile reads only its snapshot,
// the nodes' locked content and the geometry captured after layout, never a store record (the
// tsan build runs it and must report nothing). Far-out tiles drawn while the PDF page renders
// stay tiles: simplified boxes, no text.
#include "MindMapFixture.h"
#include "support/StoreThreadGuard.h"

#include "mindmap/MindMapTiledLayer.h"
#include "mindmap/MindMapTree.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <thread>

using namespace mindmaptest;

// Any record read or write on a thread that does not own the record's context fails the test.
class MindMapTilesThreads : public MindMapTest
{
    vltest::StoreThreadGuard m_storeGuard;
};

TEST_F(MindMapTilesThreads, TilesDrawWhileTheMainThreadRebuildsEditsAndRendersAPdfPage)
{
    topic("T1");
    constexpr int kNotes = 40;
    for (int i = 0; i < kNotes; ++i) {
        QVariantMap more { { "notetitle", QStringLiteral("title %1").arg(i) },
            { "highlight_text", QStringLiteral("an excerpt of some words that wrap, number %1").arg(i) } };
        QVariantList items { QVariantMap {
            { "type", "TextNote" }, { "text", QStringLiteral("#tag %1").arg(i) } } };
        if (i % 7 == 3)
            items.append(QVariantMap { { "type", "TextNote" },
                { "text", QStringLiteral("see revuvivudivud://note/N%1").arg((i * 11) % kNotes) } });
        more.insert("notes", items);
        if (i % 5 != 4 && i + 1 < kNotes)
            more.insert("mindlinks", QStringLiteral("N%1").arg(i + 1));
        note(QStringLiteral("N%1").arg(i), i, more);
    }
    ASSERT_TRUE(tool()->savedb());

    MindMapTiledLayer layer;
    MindMapTreeResult tree = LoadMindMapTree({}, "T1", false, false, {});
    ASSERT_EQ(tree.notes.size(), kNotes);
    ASSERT_FALSE(tree.links.isEmpty());
    QRectF extent;
    for (const auto &n : tree.notes)
        extent = extent.united(n->allBounds());

    // The test's own hand-over of snapshots, as the tiled view's source swap.
    std::mutex snapshotMutex;
    auto current = std::make_shared<const MindMapTiledLayer::Snapshot>();
    auto publish = [&] {
        auto next = std::make_shared<const MindMapTiledLayer::Snapshot>(layer.snapshot());
        std::lock_guard lock(snapshotMutex);
        current = std::move(next);
    };
    layer.setNotes(tree.notes);
    layer.setLinks(tree.links, tree.reverse);
    publish();

    std::atomic<bool> stop { false }, pdfRendering { false };
    std::atomic<int> tilesDrawn { 0 }, farDuringPdf { 0 }, farWithText { 0 };
    auto worker = [&](int index) {
        QImage tile(128, 128, QImage::Format_ARGB32_Premultiplied);
        int k = index;
        while (!stop) {
            std::shared_ptr<const MindMapTiledLayer::Snapshot> snapshot;
            {
                std::lock_guard lock(snapshotMutex);
                snapshot = current;
            }
            const bool duringPdf = pdfRendering;
            // One tile of a 4 x 4 grid over the map, or the whole map far out (every node a box).
            const bool far = duringPdf || k % 17 == 0;
            const QRectF clip = far
                ? QRectF(extent.center() - QPointF(40000, 40000), QSizeF(80000, 80000))
                : QRectF(extent.x() + (k % 4) * extent.width() / 4,
                    extent.y() + (k / 4 % 4) * extent.height() / 4, extent.width() / 4, extent.height() / 4);
            tile.fill(Qt::white);
            {
                QPainter painter(&tile);
                painter.scale(tile.width() / clip.width(), tile.height() / clip.height());
                painter.translate(-clip.topLeft());
                layer.drawInContext(painter, { clip, tile.width() / clip.width(), 0 }, *snapshot);
            }
            if (far && duringPdf) {
                ++farDuringPdf;
                // The boxes fill with the node background; text would leave dark pixels.
                farWithText += vltest::darkPixels(tile, tile.rect()) > 0;
            }
            ++tilesDrawn;
            ++k;
        }
    };
    std::thread a(worker, 0), b(worker, 5), c(worker, 10);

    QTemporaryDir pdfDir;
    for (int round = 0; round < 12; ++round) {
        // Rebuild, the previous build handing over its unchanged nodes.
        MindMapNodeCache cache;
        for (const auto &n : tree.notes)
            cache.insert(n);
        tree = LoadMindMapTree({}, "T1", false, false, cache);
        layer.setNotes(tree.notes);
        layer.setLinks(tree.links, tree.reverse);
        publish();
        // Edit a note and save.
        tool()
            ->getNoteFromId(QStringLiteral("N%1").arg(round))
            ->setValue("notetitle", QStringLiteral("edited %1").arg(round));
        ASSERT_TRUE(tool()->savedb());
        // Swap the links, refresh and lay out nodes the tiles are drawing.
        QList<MindMapLink> reversed(tree.links.rbegin(), tree.links.rend());
        layer.setLinks(reversed, tree.reverse);
        for (const auto &n : tree.notes)
            n->refresh();
        tree.notes.at(round % kNotes)->setExpandSwitch(round % 2 == 0);
        // The search filter dims and colours nodes the tiles are drawing.
        for (const auto &n : tree.notes)
            n->setDeactive(round % 2 == 1);
        tree.notes.at((round * 7) % kNotes)->setBackgroundColor(RgbaColor::grey(0.9));
        publish();
        if (round % 4 == 3) {
            pdfRendering = true;
            const int before = farDuringPdf;
            QPdfWriter pdf(pdfDir.filePath(QStringLiteral("map%1.pdf").arg(round)));
            {
                QPainter painter(&pdf);
                painter.scale(0.02, 0.02);
                painter.translate(-extent.topLeft());
                MindMapImageCache pdfCache(10, 1 << 20);
                for (const auto &n : tree.notes) {
                    if (!n->parentNote())
                        n->drawTreeInContext(painter, pdfCache, extent, MindMapNote::DrawTarget::PdfPage);
                }
                // A worker's far-out tile drawn while the page is being made.
                while (farDuringPdf == before)
                    std::this_thread::yield();
            }
            pdfRendering = false;
        }
    }
    stop = true;
    a.join();
    b.join();
    c.join();
    EXPECT_GT(tilesDrawn.load(), 12);
    EXPECT_GT(farDuringPdf.load(), 0);
    EXPECT_EQ(farWithText.load(), 0) << "far-out tiles stay boxes while a PDF page renders";
}
