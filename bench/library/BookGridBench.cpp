// The library's book grid loading a large library, against the store query under it, in the same
// run: 5,000 notebooks of 2,000 books (one to five notebooks each, visit and creation dates spread
// over years, a settings title on every other book).
//   Reference R: CvModelTool::searchTopicsAsID with the grid's options (no tag, hidden notebooks
//                too), the bare query the grid starts from.
//   Load/Recent, Load/Name, Load/Date: loadTopics in that order, then the fake clock moved on in
//                0.1 s steps until every notebook is published. Goal: within 2 x R (counter
//                "ratio").
#include "bench/AgainstReference.h"
#include "bench/TemporaryHome.h"
#include "library/CvUITopicSwitchController.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QTemporaryDir>

#include <random>

namespace {

constexpr int kBooks = 2000;
constexpr int kNotebooks = 5000;
constexpr qint64 kStepMs = 100;

QString md5Of(int book)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::number(book), QCryptographicHash::Md5).toHex());
}

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<AppStoreServices> services;
    std::shared_ptr<CvUITopicSwitchController> grid;

    Fixture()
    {
        services = std::make_unique<AppStoreServices>(dir.path());
        AppStoreServices::setCurrent(services.get());
        auto context = services->managedObjectContext();
        std::mt19937 random(74);
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1500000000, Qt::UTC);
        const auto someDay
            = [&] { return base.addSecs(std::uniform_int_distribution<qint64>(0, 200000000)(random)); };
        // Every book gets one notebook, the rest go to books at random.
        std::vector<int> owners;
        for (int b = 0; b < kBooks; ++b)
            owners.push_back(b);
        while (int(owners.size()) < kNotebooks)
            owners.push_back(std::uniform_int_distribution<int>(0, kBooks - 1)(random));
        for (int b = 0; b < kBooks; ++b) {
            auto book = context->insertNewObject(entity::kBook);
            book->setValue(attr::kMd5, md5Of(b));
            book->setValue(attr::kFile, QStringLiteral("book %1.pdf").arg(b * 7919 % kBooks));
            if (b % 2 == 0) {
                auto config = context->insertNewObject(entity::kBookConfig);
                config->setValue(attr::kMd5, md5Of(b));
                config->setValue(attr::kTitle, QStringLiteral("Title %1").arg(b * 104729 % kBooks));
            }
        }
        for (int i = 0; i < kNotebooks; ++i) {
            auto topic = context->insertNewObject(entity::kTopic);
            topic->setValue(attr::kTopicid, QStringLiteral("t%1").arg(i));
            topic->setValue(attr::kLocalbookmd5, md5Of(owners[size_t(i)]));
            topic->setValue(attr::kTitle, QStringLiteral("Notebook %1").arg(i));
            topic->setValue(attr::kLastvisit, someDay());
            topic->setValue(attr::kDate, someDay());
        }
        CvModelTool::sharedInstance()->savedb();
        fnd::Clock::setManual(QDateTime::currentDateTimeUtc());
        grid = std::make_shared<CvUITopicSwitchController>();
    }
    ~Fixture()
    {
        grid.reset();
        fnd::Clock::setSystem();
        AppStoreServices::setCurrent(nullptr);
    }

    // Loads the grid and lets its steps run until every notebook shows.
    bool loadAll()
    {
        grid->loadTopics({});
        for (int steps = 0; grid->topicInfoList().size() < kNotebooks && steps < kNotebooks; ++steps) {
            fnd::Clock::advance(kStepMs);
            QCoreApplication::processEvents();
        }
        return grid->topicInfoList().size() == kNotebooks && grid->books().size() == kBooks;
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_Load(benchmark::State &state)
{
    Fixture &f = fixture();
    fnd::UserDefaults::standardUserDefaults().setInteger(state.range(0), CvUITopicSwitchController::kSortKey);
    CvModelTool::TopicSearchOptions options;
    options.includingHidden = true;
    bool wrong = false;
    vlbench::againstReference(
        state, [&] { wrong = !f.loadAll() || wrong; },
        [&] {
            const auto entries = CvModelTool::sharedInstance()->searchTopicsAsID({}, {}, options);
            wrong = entries.size() != kNotebooks || wrong;
        },
        "query_ms");
    if (wrong)
        state.SkipWithError("not every notebook was listed");
}

} // namespace

// 0 Recent, 1 Name, 2 Date.
BENCHMARK(BM_Load)
    ->ArgName("order")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

int main(int argc, char **argv)
{
    vlbench::guiApplicationInTemporaryHome("bench_library_grid");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
