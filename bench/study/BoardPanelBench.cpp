// The board panel filling its list of notebooks, against the bare notebook query for the same text
// in the same run.
//
// The store holds 5,000 notebooks of 500 books (ten each, visited book by book). One pass of ours
// opens the panel's list for an empty search (loadTopics) and runs its batches on the replaceable
// clock until the last one has come (the 0.1 s waits between batches are not counted: the clock is
// moved, not waited for). The reference runs the store's notebook search with the same options
// once. "query_ms" is the reference and "ratio" ours over it. Goal: ratio within 2.
#include "bench/AgainstReference.h"
#include "bench/WebBenchRun.h"
#include "support/FakeAppServices.h"

#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "study/CvUIBookBoardView.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kBooks = 500;
constexpr int kPerBook = 10;

QString md5Of(int i)
{
    return QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'));
}

struct Study
{
    vltest::FakeAppServices services;
    std::unique_ptr<AppStoreServices> store;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 1400, 900));
    std::shared_ptr<CvUIRidovezuzeController> board = std::make_shared<CvUIRidovezuzeController>();
    std::shared_ptr<CvUIDetailViewController> pane = std::make_shared<CvUIDetailViewController>();

    Study()
    {
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        store = std::make_unique<AppStoreServices>(fnd::StandardFolders::dataFolder());
        AppStoreServices::setCurrent(store.get());
        store->applicationDidFinishLaunching();
        const auto context = store->managedObjectContext();
        int n = 0;
        for (int b = 0; b < kBooks; ++b) {
            auto book = context->insertNewObject(QString(entity::kBook));
            book->setValue(QString(attr::kMd5), md5Of(b + 1));
            book->setValue(QString(attr::kFile), QStringLiteral("book%1.pdf").arg(b));
            for (int t = 0; t < kPerBook; ++t, ++n) {
                auto topic = context->insertNewObject(QString(entity::kTopic));
                topic->setValue(QString(attr::kTopicid), QStringLiteral("T%1").arg(n));
                topic->setValue(QString(attr::kTitle), QStringLiteral("Notebook %1").arg(n));
                topic->setValue(QString(attr::kLocalbookmd5), md5Of(b + 1));
                topic->setValue(QString(attr::kLastvisit),
                    QDateTime::fromSecsSinceEpoch(1600000000 + 100000 - n, Qt::UTC));
            }
        }
        CvModelTool::sharedInstance()->savedb();
        board->setDetailController(pane);
        board->view()->setFrame(window->bounds());
        window->addSubview(board->sharedView());
        board->viewWillLayoutSubviews();
        board->fSearchViewController->setCurrTopic(QStringLiteral("T0"));
        board->popupGuidance();
    }
    ~Study()
    {
        board->dismissGuidance();
        board.reset();
        pane.reset();
        window.reset();
        ActiveReader::setReader(nullptr);
        AppStoreServices::setCurrent(nullptr);
        fnd::Clock::setSystem();
    }
    // Opens the list and lets every batch come; answers the rows shown.
    qsizetype loadAll()
    {
        CvUIBookBoardView *panel = board->bookBoardView();
        panel->loadTopics(QString());
        while (fnd::DelayedCalls::pendingCount(static_cast<const void *>(panel)) > 0)
            fnd::Clock::advance(CvUIBookBoardView::kBatchDelayMs);
        return panel->topicInfoList().size();
    }
    qsizetype query()
    {
        CvModelTool::TopicSearchOptions options;
        options.includingNoBook = true;
        return CvModelTool::sharedInstance()->searchTopicsAsID(QString(), QString(), options).size();
    }
};

void BM_BoardPanelLoadsEveryNotebook(benchmark::State &state)
{
    auto study = std::make_unique<Study>();
    qsizetype shown = 0, found = 0;
    vlbench::againstReference(
        state, [&] { shown = study->loadAll(); }, [&] { found = study->query(); }, "query_ms");
    if (shown != kBooks * kPerBook || found != shown)
        state.SkipWithError("the panel did not list every notebook");
    state.counters["notebooks"] = double(shown);
    study.reset();
}

} // namespace

BENCHMARK(BM_BoardPanelLoadsEveryNotebook)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The web engine is linked: the application lives in main (see WebBenchRun.h).
int main(int argc, char **argv)
{
    return vlbench::runWebBenchmarksInTemporaryHome(argc, argv);
}
