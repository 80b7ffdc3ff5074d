// Opening a notebook whose saved arrangement holds three readers of a 300-page text PDF, until
// every reader shows the picture of page 1, against opening the same book in one reader of the
// same pane in the same run.
//
// Ours: the reader pane (1200 x 900 points) restores the notebook's three readers and opens the
// book (goToItem); the main loop runs until each reader's page view of page 1 holds its picture.
// Reference: the same pane, for a notebook without saved readers, opens a book of the same file
// in its one reader until its page 1 shows. Both sides then close their readers (timed, the
// larger share ours). Before each pair (untimed) both books get fresh copies of the file, so no
// pass finds the pictures of another in a cache. "one_reader_ms" is the reference and "ratio"
// ours over it. Goal: ratio within 3.
#include "bench/AgainstReference.h"
#include "bench/WebBenchRun.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"

#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"
#include "platform/uikit/View.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "study/CvUIDetailViewController.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kPages = 300;
constexpr int kWaitMs = 30000;
const QString kThreeTopic = QStringLiteral("THREE");
const QString kOneTopic = QStringLiteral("ONE");

struct Workspace
{
    vltest::FakeAppServices services;
    std::unique_ptr<AppStoreServices> store;
    std::string pdf = vltest::PdfBuilder::textDocument(kPages);
    std::shared_ptr<CvUIDetailViewController> pane;
    // The book the three readers open, and the one the single reader opens: two records, each
    // with a fresh file every pass.
    std::shared_ptr<CvBook> three;
    std::shared_ptr<CvBook> one;
    QStringList paths;
    int copies = 0;

    Workspace()
    {
        store = std::make_unique<AppStoreServices>(fnd::StandardFolders::dataFolder());
        AppStoreServices::setCurrent(store.get());
        store->applicationDidFinishLaunching();
        pane = std::make_shared<CvUIDetailViewController>();
        pane->view()->setFrame(QRectF(0, 0, 1200, 900));
        three = addBook(QStringLiteral("0123456789abcdef0123456789abcde3"));
        one = addBook(QStringLiteral("0123456789abcdef0123456789abcde1"));
        QVariantMap status = CvModelTool::sharedInstance()->getUiStatus().value_or(QVariantMap());
        QVariantList locations;
        for (int i = 0; i < 3; ++i)
            locations.append(QVariantMap { { "md5", three->md5real() }, { "currpage", 1 } });
        status.insert(QStringLiteral("BookViewStatus"),
            QVariantMap {
                { kThreeTopic, QVariantMap { { "booklocations", locations }, { "bookindex", 0 } } } });
        CvModelTool::sharedInstance()->setUiStatus(status);
        nextCopies();
    }
    ~Workspace()
    {
        closeAll();
        pane.reset();
        ActiveReader::setReader(nullptr);
        AppStoreServices::setCurrent(nullptr);
    }
    std::shared_ptr<CvBook> addBook(const QString &md5)
    {
        auto book = store::recordCast<CvBook>(
            store->managedObjectContext()->insertNewObject(QStringLiteral("Book")));
        book->setMd5(md5);
        return book;
    }
    // Back to the library: every reader closes its book, the pane returns to one reader.
    void closeAll()
    {
        for (const auto &reader : pane->bookViewControllers()) {
            reader->closeBook();
            reader->queue()->waitUntilAllOperationsAreFinished();
        }
        pane->setMultiViewCount(1);
    }
    // Fresh files of both books.
    void nextCopies()
    {
        closeAll();
        for (const QString &old : paths)
            QFile::remove(old);
        paths.clear();
        for (const auto &book : { three, one }) {
            const QString file = QStringLiteral("book300-%1.pdf").arg(++copies);
            paths.append(QDir(fnd::StandardFolders::documentsFolder()).filePath(file));
            vltest::PdfBuilder::writeFile(paths.last().toStdString(), pdf);
            book->setFile(file);
        }
    }
    static bool showsFirstPage(const BookViewController &reader)
    {
        for (const auto &page : reader.layout().visiblePages())
            if (page->index() == 0 && page->imageView() && !page->imageView()->cachedImage().isNull())
                return true;
        return false;
    }
    // Opens the notebook as the workspace does (its arrangement, then its book) and runs the main
    // loop until every reader shows page 1's picture; then the readers close again.
    bool open(const QString &topic, const std::shared_ptr<CvBook> &book, int *readers)
    {
        pane->loadBookViewStatusFromTopicId(topic);
        bool shown = pane->goToItem(book->md5real(), topic, QString());
        QDeadlineTimer deadline(kWaitMs);
        while (shown) {
            bool all = true;
            for (const auto &reader : pane->bookViewControllers())
                all = all && showsFirstPage(*reader);
            if (all)
                break;
            if (deadline.hasExpired())
                shown = false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        *readers = pane->bookViewControllerCount();
        closeAll();
        return shown;
    }
};

void BM_ThreeReadersToFirstPagePictures(benchmark::State &state)
{
    auto workspace = std::make_unique<Workspace>();
    bool failed = false;
    int threeReaders = 0;
    int oneReader = 0;
    vlbench::againstReference(
        state, [&] { failed |= !workspace->open(kThreeTopic, workspace->three, &threeReaders); },
        [&] { failed |= !workspace->open(kOneTopic, workspace->one, &oneReader); }, "one_reader_ms",
        [&] { workspace->nextCopies(); });
    state.counters["readers"] = threeReaders;
    if (failed || threeReaders != 3 || oneReader != 1)
        state.SkipWithError("a pass did not show page 1 in every reader");
    workspace.reset();
}

} // namespace

BENCHMARK(BM_ThreeReadersToFirstPagePictures)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The web engine is linked: the application lives in main (see WebBenchRun.h).
int main(int argc, char **argv)
{
    return vlbench::runWebBenchmarksInTemporaryHome(argc, argv);
}
