// The collection of known hashtags over a large library, against the store query under it, in
// the same run: 2,000 visible notebooks with 20 hashtags each (drawn from 5,000 names, so most
// repeat across notebooks).
//   Reference R: CvModelTool::getTopicsInfo of the `hashtags` attribute, the bare query.
//   Collect: HashtagUpdateOperation run once (its context reset, the query, the split into one
//            list, the set comparison with the stored list, which holds the same hashtags so
//            nothing is written); the operation is made untimed before each run. Goal: within
//            1.5 x R (counter "ratio").
#include "bench/AgainstReference.h"
#include "bench/TemporaryHome.h"
#include "library/HashtagUpdateOperation.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "platform/store/Context.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <random>

namespace {

constexpr int kNotebooks = 2000;
constexpr int kTagsPerNotebook = 20;
constexpr int kNames = 5000;

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<AppStoreServices> services;
    QStringList expected;

    Fixture()
    {
        services = std::make_unique<AppStoreServices>(dir.path());
        AppStoreServices::setCurrent(services.get());
        auto context = services->managedObjectContext();
        std::mt19937 random(78);
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1500000000, Qt::UTC);
        for (int i = 0; i < kNotebooks; ++i) {
            QStringList tags;
            for (int t = 0; t < kTagsPerNotebook; ++t)
                tags.append(
                    QStringLiteral("#tag%1").arg(std::uniform_int_distribution<int>(0, kNames - 1)(random)));
            auto topic = context->insertNewObject(entity::kTopic);
            topic->setValue(attr::kTopicid, QStringLiteral("t%1").arg(i));
            topic->setValue(attr::kTitle, QStringLiteral("Notebook %1").arg(i));
            topic->setValue(attr::kHashtags, tags.join(QLatin1Char(' ')));
            topic->setValue(attr::kLastvisit, base.addSecs(i * 60));
        }
        CvModelTool::sharedInstance()->savedb();
        expected = HashtagUpdateOperation::collect(
            CvModelTool::sharedInstance()->getTopicsInfo({ attr::kHashtags }));
        HashtagUpdateOperation::writeHashtags(expected);
    }
    ~Fixture() { AppStoreServices::setCurrent(nullptr); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_Collect(benchmark::State &state)
{
    Fixture &f = fixture();
    bool wrong = false;
    // Each run gets an operation made beforehand, untimed, as the root makes it on the main thread
    // (reading the stored list) before the queue runs it.
    std::unique_ptr<HashtagUpdateOperation> operation;
    vlbench::againstReference(
        state, [&] { operation->start(); },
        [&] {
            const auto rows = CvModelTool::sharedInstance()->getTopicsInfo({ attr::kHashtags });
            wrong = rows.size() != kNotebooks || wrong;
        },
        "query_ms", [&] { operation = std::make_unique<HashtagUpdateOperation>(); });
    // The stored list holds the same hashtags, so nothing was written, and it still does.
    if (wrong || HashtagUpdateOperation::storedHashtags() != f.expected
        || HashtagUpdateOperation::collect(CvModelTool::sharedInstance()->getTopicsInfo({ attr::kHashtags }))
            != f.expected)
        state.SkipWithError("the collection did not list the notebooks' hashtags");
}

} // namespace

BENCHMARK(BM_Collect)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

int main(int argc, char **argv)
{
    vlbench::guiApplicationInTemporaryHome("bench_library_hashtags");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
