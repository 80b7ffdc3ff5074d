// Opening a 300-page text PDF (US Letter, 54 lines a page) through the reader until the picture of
// page 1 arrives in its page view, against MuPDF's own open and render of page 1 at the same pixel
// size in the same run (fz_open_document, fz_load_page, fz_new_pixmap_from_page).
//
// Ours: openBook on a reader whose view is 1024 x 768 (closing the book of the previous pass, and
// waiting for a page picture of it still being drawn, are untimed), then the main loop runs until
// the page view of page 1 holds its page picture. Each pass writes the book under a new name first (untimed),
// so neither side finds a page picture or a parsed document of an earlier pass in a cache keyed by file.
// "mupdf_ms" is the reference and "ratio" ours over it. Goal: ratio within 2.
#include "bench/AgainstReference.h"
#include "bench/MuPdfReference.h"
#include "bench/TemporaryHome.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"

#include "model/AppStoreServices.h"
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

extern "C" {
#include <mupdf/fitz.h>
}

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kPages = 300;
constexpr int kWaitMs = 30000;

// The store, the user defaults and the documents folder live in a temporary home for the run.
QGuiApplication &application()
{
    return vlbench::guiApplicationInTemporaryHome("bench_openbook");
}

struct Library
{
    vltest::FakeAppServices services;
    std::unique_ptr<AppStoreServices> store;
    std::string pdf = vltest::PdfBuilder::textDocument(kPages);
    std::shared_ptr<BookViewController> reader;
    std::shared_ptr<CvBook> book;
    QString path; // the copy the current pass opens
    int copies = 0;
    QSize pixels; // page 1's picture as the reader drew it

    Library()
    {
        store = std::make_unique<AppStoreServices>(fnd::StandardFolders::dataFolder());
        AppStoreServices::setCurrent(store.get());
        store->applicationDidFinishLaunching();
        reader = std::make_shared<BookViewController>();
        reader->view()->setFrame(QRectF(0, 0, 1024, 768));
        ActiveReader::setReader(reader);
        book = store::recordCast<CvBook>(
            store->managedObjectContext()->insertNewObject(QStringLiteral("Book")));
        book->setMd5(QStringLiteral("0123456789abcdef0123456789abcdef"));
        nextCopy();
    }
    ~Library()
    {
        reader->closeBook();
        ActiveReader::setReader(nullptr);
        reader.reset();
        AppStoreServices::setCurrent(nullptr);
    }
    // A fresh file of the same book for the next pass; the previous book is closed.
    void nextCopy()
    {
        reader->closeBook();
        // Closing cancels the page pictures still queued, not one being drawn: that one would
        // hold the reader's serial queue into the next pass's opening.
        reader->queue()->waitUntilAllOperationsAreFinished();
        if (!path.isEmpty())
            QFile::remove(path);
        const QString file = QStringLiteral("book300-%1.pdf").arg(++copies);
        path = QDir(fnd::StandardFolders::documentsFolder()).filePath(file);
        vltest::PdfBuilder::writeFile(path.toStdString(), pdf);
        book->setFile(file);
    }
    PDFPageView *firstPage() const
    {
        for (const auto &page : reader->layout().visiblePages())
            if (page->index() == 0)
                return page->imageView();
        return nullptr;
    }
    // Opens the book and runs the main loop until page 1's picture is in its view.
    bool openUntilFirstPicture()
    {
        reader->setCurrentBook(book->md5(), QString());
        if (!reader->openBook(book, QString(), QString(), std::nullopt))
            return false;
        QDeadlineTimer deadline(kWaitMs);
        for (;;) {
            if (PDFPageView *page = firstPage(); page && !page->cachedImage().isNull()) {
                pixels = page->cachedImage().qimage().size();
                return true;
            }
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
};

// Made for a run and let go at its end: the engine's process-wide state is gone by the time
// static objects are destroyed, so nothing of the reader may outlive the run.
std::unique_ptr<Library> &library()
{
    static std::unique_ptr<Library> l;
    if (!l)
        l = std::make_unique<Library>();
    return l;
}

void mupdfPass(const QString &path, const QSize &pixels)
{
    fz_context *ctx = benchref::referenceContext();
    const QByteArray file = path.toLocal8Bit();
    fz_document *doc = fz_open_document(ctx, file.constData());
    fz_page *page = fz_load_page(ctx, doc, 0);
    const fz_rect box = fz_bound_page(ctx, page);
    const fz_matrix ctm = fz_scale(pixels.width() / (box.x1 - box.x0), pixels.height() / (box.y1 - box.y0));
    fz_pixmap *pix = fz_new_pixmap_from_page(ctx, page, ctm, fz_device_rgb(ctx), 0);
    benchmark::DoNotOptimize(pix);
    fz_drop_pixmap(ctx, pix);
    fz_drop_page(ctx, page);
    fz_drop_document(ctx, doc);
}

void BM_OpenBookToFirstPagePicture(benchmark::State &state)
{
    application();
    Library &lib = *library();
    if (!lib.openUntilFirstPicture()) {
        state.SkipWithError("the reader did not show page 1 of the generated 300-page PDF");
        library().reset();
        return;
    }
    bool failed = false;
    vlbench::againstReference(
        state, [&] { failed |= !lib.openUntilFirstPicture(); }, [&] { mupdfPass(lib.path, lib.pixels); },
        "mupdf_ms", [&] { lib.nextCopy(); });
    state.counters["width_px"] = lib.pixels.width();
    state.counters["height_px"] = lib.pixels.height();
    if (failed)
        state.SkipWithError("a pass did not show page 1");
    library().reset();
}

} // namespace

BENCHMARK(BM_OpenBookToFirstPagePicture)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
