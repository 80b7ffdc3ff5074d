// The export part on its own, driving a stand-in reader of five pages: the pages with notes are
// turned to and drawn one a step, the reader ends where and as it was, a cancel keeps the pages
// drawn so far, and a save panel answering after the job is gone copies nothing.
#include "reader/PdfExportJob.h"

#include "model/CvBook.h"
#include "model/ModelTestSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/services/FakeSavePanel.h"
#include "platform/uikit/View.h"
#include "support/FakeReaderPane.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The fixture stores a topic and its book, then gives the job a reader whose page and layout are
// plain members. The job works in delayed steps, so nothing moves until run() advances the stopped
// clock, which it does until the fake save panel opens. By then the finished PDF lies in the
// temporary folder, where the tests count its pages and compare the reader's recorded turns. The
// panel stays unanswered until a test calls complete(), which leaves room to destroy the job in
// between.
const QString kBook = QString(32, QLatin1Char('e'));

struct Pane : vltest::FakeReaderPane
{
    bool applePencilMode() const override { return false; }
    void setApplePencilMode(bool) override { }
    void cancelPalette() override { }
    ui::View *paneView() const override { return view.get(); }
    // The export has to leave these bounds as they are here; the first test compares them
    // afterwards.
    std::shared_ptr<ui::View> view = std::make_shared<ui::View>(QRectF(0, 0, 800, 600));
};

// A reader of five pages with notes on pages 2 and 4 that records where it was turned.
struct StandInReader : PdfExportJob::Reader
{
    std::shared_ptr<ReaderPane> pane() const override { return shownPane; }
    // The job gets null for this, the library, the reader's view, the text document, the page
    // views and the progress display, and must finish without them.
    NotebookExportPages *notebookPages() const override { return nullptr; }
    ReaderLibrary *library() const override { return nullptr; }
    ui::View *view() const override { return nullptr; }
    const void *sender() const override { return this; }
    QString topicId() const override { return QStringLiteral("T1"); }
    std::shared_ptr<CvBook> book() const override { return shownBook; }
    std::shared_ptr<pdfkit::PdfDocument> textDocument() const override { return nullptr; }
    int pageCount() const override { return 5; }
    int currentPage() const override { return page; }
    bool pageHasNotes(int p) const override { return p == 2 || p == 4; }
    double pageRatio() const override { return 4.0 / 3.0; }
    bool scrollsVertically() const override { return vertical; }
    // A toggle, not a setter: the layout is vertical again at the end only if the job switched it
    // an even number of times.
    void switchLayout() override { vertical = !vertical; }
    void clearSelection() override { }
    void turnToPage(int index) override
    {
        // The index counts from 0, while page, currentPage() and pageHasNotes() count from 1:
        // index 1 is recorded as page 2.
        page = index + 1;
        turns << page;
    }
    void tilePages() override { }
    void clearPages() override { }
    void refreshNoteline() override { }
    PDFPageView *pageView(int) const override { return nullptr; }
    void showProgress() override { }
    ui::ProgressHud *progress() const override { return nullptr; }
    void showAlert(const QString &message) override { alerts << message; }

    std::shared_ptr<Pane> shownPane = std::make_shared<Pane>();
    std::shared_ptr<CvBook> shownBook;
    // Page 3 has no notes, so a 3 among the turns can only be the way back.
    int page = 3;
    bool vertical = true;
    QList<int> turns;
    QStringList alerts;
};

class PdfExportJobTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        // The panel is registered globally by address but belongs to this fixture, so TearDown has
        // to take it out again.
        services::SavePanel::setCurrent(&panel);
        // The options screen's defaults: the pages with notes.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(
            QStringLiteral("corvane_exportpdfsetting"));
        // The title supplies the start of the file name that output() looks for.
        insert(QStringLiteral("Topic"),
            { { "topicid", "T1" }, { "title", "Moths" }, { "localbookmd5", kBook } });
        auto made = std::make_unique<StandInReader>();
        made->shownBook = store::recordCast<CvBook>(insert(QStringLiteral("Book"), { { "md5", kBook } }));
        // The job owns the reader; this pointer is good only until the job is reset.
        reader = made.get();
        job = std::make_unique<PdfExportJob>(std::move(made));
    }
    void TearDown() override
    {
        // The job goes first, while the panel, the clock and the store it works with are still in
        // place.
        job.reset();
        services::SavePanel::setCurrent(nullptr);
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // Advances the clock by the steps' 20 ms until the save panel opens; `between` runs before each.
    void run(const std::function<void()> &between = {})
    {
        job->renderVelloraBookToPdf(0);
        // At most 500 steps of 20 ms, ten seconds on the manual clock. A job that never finishes
        // ends the loop, and the callers' check for an open panel reports it.
        for (int tick = 0; tick < 500 && !panel.isOpen(); ++tick) {
            if (between)
                between();
            fnd::Clock::advance(20);
        }
    }
    static QString output()
    {
        return QDir(fnd::StandardFolders::temporaryFolder()).filePath("Moths_withVellorances.pdf");
    }
    static int outputPages()
    {
        const auto doc = pdfkit::PdfDocument::open(output());
        // -1 tells a file that did not open from a document with no pages.
        return doc ? doc->pageCount() : -1;
    }

    services::FakeSavePanel panel;
    StandInReader *reader = nullptr;
    std::unique_ptr<PdfExportJob> job;
};

} // namespace

TEST_F(PdfExportJobTest, ThePagesWithNotesAreDrawnAndTheReaderEndsWhereAndAsItWas)
{
    // Sampled before each clock step, so the list shows the flag while the job is under way; the
    // later check shows it cleared at the end.
    QList<bool> runningDuring;
    run([&] { runningDuring << job->syncmode(); });
    ASSERT_TRUE(panel.isOpen());
    EXPECT_EQ(reader->turns, (QList<int> { 2, 4, 3 })) << "the two pages with notes, then back";
    EXPECT_EQ(outputPages(), 2);
    EXPECT_TRUE(reader->vertical) << "the layout it had";
    EXPECT_EQ(reader->shownPane->view->bounds(), QRectF(0, 0, 800, 600));
    EXPECT_TRUE(runningDuring.contains(true));
    EXPECT_FALSE(job->syncmode());
    panel.complete(QString());
}

TEST_F(PdfExportJobTest, ACancelKeepsThePagesDrawnAndTheNextRunStartsClean)
{
    run([&] {
        // One recorded turn means the reader stands at page 2, the first with notes. Cancelling
        // there leaves that page in the file and page 4 out, hence the single page expected below.
        if (reader->turns.size() == 1)
            job->setCancelPdfExport(true);
    });
    ASSERT_TRUE(panel.isOpen()) << "the file is offered";
    EXPECT_EQ(outputPages(), 1);
    // The job takes the flag back itself; left set, it would stop the next run too.
    EXPECT_FALSE(job->cancelPdfExport());
    // run() steps only while no panel is open, so this one must be answered before a second run
    // can move.
    panel.complete(QString());

    reader->turns.clear();
    run();
    EXPECT_EQ(outputPages(), 2);
    panel.complete(QString());
}

TEST_F(PdfExportJobTest, ASavePanelAnsweringAfterTheJobIsGoneCopiesNothing)
{
    run();
    ASSERT_TRUE(panel.isOpen());
    const QString chosen = QDir(fnd::StandardFolders::temporaryFolder()).filePath("chosen-moths.pdf");
    // A file left by an earlier run would make the last check fail without cause.
    QFile::remove(chosen);
    // The panel still holds its pending answer, while the job that asked and the reader it owned
    // are gone.
    job.reset();
    panel.complete(chosen);
    EXPECT_FALSE(QFile::exists(chosen));
}
