// The map's tiles against one painter, in the same run. A generated notebook of 2,000 notes
// (titles of 2-8 words, excerpts of 10-40 words, a comment on one note in five, trees 1-6 deep,
// 40 links between notes), loaded and laid out once, seen through a 1600 x 1000 window centred on
// the map at zoom 0.05, 0.3 and 1.0.
//   Ours: the map's tiled view (512-pixel tiles on the tile workers) with every tile invalidated,
//         the window painted (which queues the tiles under it), the workers waited for and the
//         window painted again with the tiles.
//   Reference: the same visible area drawn in one pass on the calling thread: the background, the
//         links and every root's tree with drawTreeInContext, into an image of the window's size.
// Goal: the tiled path no slower per area than the single pass ("area_ratio", the time ratio
// scaled by the window's pixels over the tiles' pixels, at most 1). Printed beside: "ratio" (whole
// passes), "tile_ms" (our time per tile drawn) and "tiles".
#include "bench/AgainstReference.h"
#include "bench/WebBenchRun.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapTiledView.h"
#include "mindmap/MindMapTree.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QPainter>
#include <QTemporaryDir>

#include <random>

namespace {

constexpr int kNotes = 2000;
constexpr int kLinks = 40;
constexpr QSize kWindow(1600, 1000);
constexpr qreal kCanvas = 1000000;
const QString kBook = QString(32, QLatin1Char('a'));

const QStringList kWords = QStringLiteral(
    "reading notes map river stone light theory method chapter argument evidence question answer "
    "memory pattern structure language history science field model system process change value")
                               .split(QLatin1Char(' '));

QString words(std::mt19937 &random, int count)
{
    QStringList out;
    std::uniform_int_distribution<qsizetype> pick(0, kWords.size() - 1);
    for (int i = 0; i < count; ++i)
        out.append(kWords[pick(random)]);
    return out.join(QLatin1Char(' '));
}

QString noteId(int i)
{
    return QStringLiteral("n%1").arg(i, 5, 10, QLatin1Char('0'));
}

struct Map
{
    QTemporaryDir dir;
    std::unique_ptr<AppStoreServices> services;
    MindMapTreeResult tree;

    Map()
    {
        services = std::make_unique<AppStoreServices>(dir.path());
        AppStoreServices::setCurrent(services.get());
        auto context = services->managedObjectContext();
        context->insertNewObject("Book")->setValue("md5", kBook);
        auto topic = context->insertNewObject("Topic");
        topic->setValue("topicid", QStringLiteral("T"));
        topic->setValue("localbookmd5", kBook);
        std::mt19937 random(64);
        QHash<int, QStringList> children;
        for (int i = 0; i < kNotes;) {
            const int size = std::min(kNotes - i, std::uniform_int_distribution<int>(1, 30)(random));
            for (int k = 1; k < size; ++k) {
                // A parent among the tree's first notes keeps trees 1-6 deep.
                const int parent = std::uniform_int_distribution<int>(std::max(0, k - 6), k - 1)(random);
                children[i + parent].append(noteId(i + k));
            }
            i += size;
        }
        std::uniform_int_distribution<int> anyNote(0, kNotes - 1);
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000);
        for (int n = 0; n < kNotes; ++n) {
            auto r = context->insertNewObject("BookNote");
            r->setValue("noteid", noteId(n));
            r->setValue("topicid", QStringLiteral("T"));
            r->setValue("bookmd5", kBook);
            r->setValue("zindex", 0);
            r->setValue("highlight_date", base.addSecs(n));
            r->setValue("note_date", base.addSecs(n));
            r->setValue("notetitle", words(random, std::uniform_int_distribution<int>(2, 8)(random)));
            r->setValue("highlight_text", words(random, std::uniform_int_distribution<int>(10, 40)(random)));
            QVariantList items;
            if (n % 5 == 0)
                items.append(QVariantMap { { "type", "TextNote" }, { "text", words(random, 12) } });
            if (n % (kNotes / kLinks) == 1)
                items.append(QVariantMap { { "type", "TextNote" },
                    { "text", QStringLiteral("see revuvivudivud://note/%1").arg(noteId(anyNote(random))) } });
            if (!items.isEmpty())
                r->setValue("notes", items);
            if (children.contains(n))
                r->setValue("mindlinks", children.value(n).join(QLatin1Char('|')));
        }
        CvModelTool::sharedInstance()->savedb();
        tree = LoadMindMapTree({}, QStringLiteral("T"), false, false, {});
    }

    QRectF extent() const
    {
        QRectF all;
        for (const auto &node : tree.notes) {
            if (!node->parentNote())
                all = all.united(node->allBounds());
        }
        return all;
    }
};

Map &map()
{
    return vlbench::keptForTheRun<Map>();
}

struct Zoomed : ui::ScrollViewDelegate
{
    explicit Zoomed(ui::Window &window)
        : scroll(std::make_shared<ui::ScrollView>(window.bounds()))
        , canvas(std::make_shared<ui::View>(QRectF(0, 0, kCanvas, kCanvas)))
        , tiles(std::make_shared<MindMapTiledView>(canvas->bounds(), 1))
    {
        canvas->addSubview(tiles);
        scroll->addSubview(canvas);
        scroll->setContentSize(canvas->bounds().size());
        scroll->setDelegate(this);
        scroll->setCanvasZooming(true);
        scroll->setMinimumZoomScale(0.01);
        scroll->setMaximumZoomScale(2);
        window.addSubview(scroll);
    }
    ui::View *viewForZoomingInScrollView(ui::ScrollView *) override { return canvas.get(); }

    std::shared_ptr<ui::ScrollView> scroll;
    std::shared_ptr<ui::View> canvas;
    std::shared_ptr<MindMapTiledView> tiles;
};

void BM_MindMapTiles(benchmark::State &state)
{
    Map &m = map();
    const qreal zoom = state.range(0) / 100.0;
    auto window = std::make_shared<ui::Window>(QRectF(QPointF(), QSizeF(kWindow)));
    Zoomed zoomed(*window);
    const auto &tiles = zoomed.tiles;
    tiles->layer()->setNotes(m.tree.notes);
    tiles->layer()->setLinks(m.tree.links, m.tree.reverse);
    tiles->refreshTiles();
    zoomed.scroll->layoutIfNeeded();
    zoomed.scroll->setZoomScale(zoom);
    const QPointF middle = m.extent().center() * zoom;
    zoomed.scroll->setContentOffset(middle - QPointF(kWindow.width() / 2.0, kWindow.height() / 2.0));
    tiles->setZoomScale(zoom);
    const QRectF visible(zoomed.scroll->contentOffset() / zoom, QSizeF(kWindow) / zoom);

    ui::ViewRenderer renderer;
    QImage screen(kWindow, QImage::Format_ARGB32_Premultiplied);
    const auto paintWindow = [&] {
        screen.fill(Qt::white);
        QPainter p(&screen);
        renderer.render(*window, p, window->bounds());
    };
    const MindMapTiledLayer::Snapshot snapshot = tiles->layer()->snapshot();
    MindMapImageCache cache(MindMapTiledLayer::kImageCacheCount, MindMapTiledLayer::kImageCacheCost);
    QImage reference(kWindow, QImage::Format_ARGB32_Premultiplied);
    double ours = 0;
    long passes = 0;
    vlbench::againstReference(
        state,
        [&] {
            ours += vlbench::seconds([&] {
                tiles->invalidateAllTiles();
                paintWindow();
                tiles->waitForTiles();
                paintWindow();
            });
            ++passes;
            benchmark::DoNotOptimize(screen.constBits());
        },
        [&] {
            QPainter p(&reference);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(zoom, zoom);
            p.translate(-visible.topLeft());
            p.setClipRect(visible);
            const QColor background = [] {
                const RgbaColor c = MindMapTiledLayer::backgroundColor();
                return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
            }();
            p.fillRect(visible, background);
            MindMapTiledLayer::drawLines(p, visible, snapshot);
            for (const auto &node : m.tree.notes) {
                if (!node->parentNote() && !node->hidden() && visible.intersects(node->allBounds()))
                    node->drawTreeInContext(p, cache, visible);
            }
        },
        "one_pass_ms");
    const qsizetype count = tiles->cachedTileRects(tiles->currentLevel()).size();
    state.counters["tiles"] = double(count);
    state.counters["tile_ms"] = passes && count ? 1000 * ours / double(passes) / double(count) : 0;
    // Per area: the tiles cover more than the window (whole tiles around its edges).
    const double tilePixels = double(count) * tiles->tileSize().width() * tiles->tileSize().height();
    const double windowPixels = double(kWindow.width()) * kWindow.height();
    state.counters["area_ratio"] = tilePixels > 0 ? state.counters["ratio"] * windowPixels / tilePixels : 0;
    zoomed.scroll->setDelegate(nullptr);
}

} // namespace

// Zoom in hundredths: 0.05, 0.3 and 1.0.
BENCHMARK(BM_MindMapTiles)->Arg(5)->Arg(30)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// The web engine is linked: the application lives in main (see WebBenchRun.h).
int main(int argc, char **argv)
{
    return vlbench::runWebBenchmarksInTemporaryHome(argc, argv);
}
