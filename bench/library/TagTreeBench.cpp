// Showing the library's tags, against the store read under it, in the same run: 2,000 tags nested
// up to 8 deep, the first root holding a 500-tag subtree, in a tree of 300 × 800 points.
//   Reference R: the tags' id, name, child list and fold read with raw SQLite, each tag's path key
//                (its ancestors' places, root first) made from the child lists, and the rows sorted
//                by those keys.
//   Load: CvBookTagTableView::loadTags (the fetch, the links, the order, the visible rows, the
//         table reloaded). Goal: within 3 x R (counter "ratio").
//   Fold: folding and unfolding the 500-tag subtree (each fold stored). Goal: within 3 x R.
#include "bench/AgainstReference.h"
#include "bench/SqliteRows.h"
#include "bench/TemporaryHome.h"
#include "library/CvBookTagTableView.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookTag.h"
#include "model/CvModelTool.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"

#include <benchmark/benchmark.h>

#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <random>

namespace {

constexpr int kTags = 2000;
constexpr int kBigSubtree = 500;
constexpr int kMaxDepth = 8;

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<AppStoreServices> services;
    std::shared_ptr<CvBookTagTableView> tree;
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;

    Fixture()
    {
        services = std::make_unique<AppStoreServices>(dir.path());
        AppStoreServices::setCurrent(services.get());
        auto context = services->managedObjectContext();
        std::mt19937 random(112);
        QList<int> depth, parent;
        QStringList roots;
        QHash<int, QStringList> children;
        // Tag 0 is the first root; tags 1..499 go below it, the rest below other roots or are roots.
        for (int i = 0; i < kTags; ++i) {
            int p = -1;
            if (i > 0 && i < kBigSubtree) {
                do
                    p = std::uniform_int_distribution<int>(0, i - 1)(random);
                while (depth[p] >= kMaxDepth - 1);
            } else if (i >= kBigSubtree && i % 10 != 0) {
                do
                    p = std::uniform_int_distribution<int>(kBigSubtree, i - 1)(random);
                while (depth[p] >= kMaxDepth - 1);
            }
            parent.append(p);
            depth.append(p < 0 ? 0 : depth[p] + 1);
            if (p < 0)
                roots.append(QStringLiteral("tag%1").arg(i));
            else
                children[p].append(QStringLiteral("tag%1").arg(i));
        }
        for (int i = 0; i < kTags; ++i) {
            auto tag = context->insertNewObject(entity::kBookTag);
            tag->setValue(attr::kTagid, QStringLiteral("tag%1").arg(i));
            tag->setValue(attr::kTagname, QStringLiteral("Tag %1").arg(i));
            if (children.contains(i))
                tag->setValue(attr::kTaglinks, children.value(i).join(QLatin1Char('|')));
        }
        CvModelTool::sharedInstance()->savedb();
        fnd::UserDefaults::standardUserDefaults().setObject(
            roots.join(QLatin1Char('|')), CvBookTagTableView::kRootTagLinksKey);
        tree = std::make_shared<CvBookTagTableView>(QRectF(0, 0, 300, 800));
        sqlite3_open_v2(services->storePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(db,
            "select tagid, tagname, ifnull(taglinks, ''), ifnull(tagclose, 0) from e_BookTag", -1, &stmt,
            nullptr);
    }
    ~Fixture()
    {
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        tree.reset();
        AppStoreServices::setCurrent(nullptr);
    }

    // The rows read bare and sorted by precomputed path keys; answers how many.
    int reference()
    {
        const QList<QVariantList> rows = vlbench::readRows(stmt);
        QHash<QString, int> index;
        for (int i = 0; i < rows.size(); ++i)
            index.insert(rows[i][0].toString(), i);
        QList<int> parentOf(rows.size(), -1), place(rows.size(), 0);
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList links = rows[i][2].toString().split(QLatin1Char('|'), Qt::SkipEmptyParts);
            for (int k = 0; k < links.size(); ++k) {
                const int c = index.value(links[k], -1);
                if (c >= 0) {
                    parentOf[c] = i;
                    place[c] = k;
                }
            }
        }
        const QStringList order = fnd::UserDefaults::standardUserDefaults()
                                      .stringForKey(CvBookTagTableView::kRootTagLinksKey)
                                      .split(QLatin1Char('|'));
        QHash<QString, int> rootPlace;
        for (int k = 0; k < order.size(); ++k)
            rootPlace.insert(order[k], k);
        QList<std::pair<QList<int>, int>> keyed;
        keyed.reserve(rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            QList<int> key;
            int r = i;
            for (int guard = 0; parentOf[r] >= 0 && guard < kMaxDepth; ++guard, r = parentOf[r])
                key.prepend(place[r]);
            key.prepend(rootPlace.value(rows[r][0].toString(), -1));
            keyed.append({ key, i });
        }
        std::sort(keyed.begin(), keyed.end());
        return int(keyed.size());
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_LoadTags(benchmark::State &state)
{
    Fixture &f = fixture();
    bool wrong = false;
    vlbench::againstReference(
        state,
        [&] {
            f.tree->loadTags();
            wrong = f.tree->infoLstBack().size() != kTags || wrong;
        },
        [&] { wrong = f.reference() != kTags || wrong; }, "reference_ms");
    if (wrong)
        state.SkipWithError("a pass did not see every tag");
}
BENCHMARK(BM_LoadTags)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FoldUnfoldSubtree(benchmark::State &state)
{
    Fixture &f = fixture();
    f.tree->loadTags();
    const auto first = f.tree->infoLstBack().first()->tag;
    bool wrong = f.tree->getAllChildCount(first->tagid()) != kBigSubtree;
    vlbench::againstReference(
        state,
        [&] {
            f.tree->expandOrCollapseTag(first);
            f.tree->expandOrCollapseTag(first);
        },
        [&] { wrong = f.reference() != kTags || wrong; }, "reference_ms");
    if (wrong)
        state.SkipWithError("the first root does not hold the 500-tag subtree");
}
BENCHMARK(BM_FoldUnfoldSubtree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    vlbench::guiApplicationInTemporaryHome("bench_library_tags");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
