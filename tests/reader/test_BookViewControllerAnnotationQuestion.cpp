// The question whether a PDF's own annotations should become notes: asked once per opening when a
// page view finds annotations, never for a book the notebook already has notes of, used up by
// either answer, "YesButton" handing over to the notebook pane's import, and notices of other
// documents ignored. The book is made by a `mutool run` script: two pages, each with a text
// annotation, so that both page views report.
#include "model/ModelNotifications.h"
#include "model/ModelTestSupport.h"
#include "reader/ReaderDocument.h"
#include "reader/ReaderNotifications.h"
#include "support/FakeAppServices.h"
#include "support/MutoolScript.h"
#include "support/TestHome.h"

#include "model/AsyncTaskManager.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/Record.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "reader/PdfAnnotationImport.h"

using modeltest::pumpUntil;

namespace {

// Two 600 x 800 pages with a line of text and a text annotation each.
const char *const kScript = R"(
var doc = new PDFDocument();
var font = doc.addSimpleFont(new Font("Times-Roman"), "Latin");
for (var i = 0; i < 2; ++i) {
  var res = doc.addObject({ Font: { F1: font } });
  doc.insertPage(-1, doc.addPage([0, 0, 600, 800], 0, res, "BT /F1 24 Tf 72 700 Td (Page " + (i + 1) + ") Tj ET"));
}
for (var i = 0; i < 2; ++i) {
  var annot = doc.loadPage(i).createAnnotation("Text");
  annot.setRect([100, 100, 120, 120]);
  annot.setContents("remark " + i);
  annot.update();
}
doc.save(scriptArgs[0]);
)";

class AnnotationQuestionTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        m_services->applicationDidFinishLaunching(); // the background task thread scans the links
        // The clock is set to manual before the reader exists, so delayed work starts when a test
        // advances the time and not by itself.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        window = std::make_shared<ui::Window>(QRectF(0, 0, 600, 800));
        reader = std::make_shared<BookViewController>();
        window->setRootViewController(reader);
        reader->view()->setFrame(QRectF(0, 0, 600, 800));
        ActiveReader::setReader(reader);
        window->addSubview(notebook->sharedView());
        // Counts the import requests that name this reader as their sender; those of other senders
        // are left out.
        m_ids << fnd::NotificationCenter::defaultCenter().addHandler(
            notif::kCreateNoteFromPDF, nullptr, [this](const fnd::Notification &n) {
                if (n.sender() == reader.get())
                    ++importAsks;
            });

        const QString script = QString::fromStdString(vltest::makeTempDir("annots")) + "/annots.js";
        const QString path = fnd::StandardFolders::documentsFolder() + "/annotated.pdf";
        ASSERT_NO_FATAL_FAILURE(vltest::runMutoolScript(script, kScript, { path }));
        // The record holds the bare file name, while the script wrote the file into the documents
        // folder. The two must agree for the book to open.
        book = store::recordCast<CvBook>(insert(entity::kBook,
            { { attr::kMd5, QStringLiteral("0123456789abcdef0123456789abcdef") },
                { attr::kFile, QStringLiteral("annotated.pdf") } }));
    }
    // Handlers go first, so nothing is counted during the teardown. Open alerts are closed without
    // an answer, and work on the task thread is drained while the reader and its book are still
    // there. The clock returns to system time before the base class clears up.
    void TearDown() override
    {
        for (auto id : m_ids)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        if (reader->annotationImport().annotationAlert())
            reader->annotationImport().annotationAlert()->dismissWithButtonIndex(-1);
        if (notebook->alert())
            notebook->alert()->dismissWithButtonIndex(-1);
        drain();
        reader->closeBook();
        ActiveReader::setReader(nullptr);
        window->setRootViewController(nullptr);
        reader.reset();
        notebook.reset();
        window.reset();
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // Opens the book and lets its page views scan their links (half a second later, on the
    // background thread), so that their annotation notices arrive.
    void openAndScan()
    {
        ASSERT_TRUE(reader->openBook(book, QStringLiteral("T1"), {}, std::nullopt));
        // The page views' scans are due 500 ms after the opening, so this step on the manual clock
        // sets them off.
        fnd::Clock::advance(500);
        // One drain covers what was queued before it. The second covers what that work queued in
        // turn, such as notices on their way back to the main thread.
        drain();
        drain();
    }
    // Works as a barrier: a block goes to the task thread and from there back to the main thread,
    // which is pumped until it arrives. Work queued ahead of it has had its turn by then. Without
    // a task manager there is nothing to wait for.
    void drain()
    {
        AsyncTaskManager *tasks = m_services ? m_services->asyncTaskManager() : nullptr;
        if (!tasks)
            return;
        bool done = false;
        tasks->performBlock([&] { tasks->performBlockOnMain([&] { done = true; }); });
        pumpUntil([&] { return done; });
    }
    // Posts by hand what a page view reports, with no sender, so that the URL is what ties the
    // notice to a document.
    void notice(const QUrl &url)
    {
        fnd::NotificationCenter::defaultCenter().post(
            notif::kAnnotationFound, nullptr, { { QStringLiteral("docURL"), url } });
    }

    vltest::FakeAppServices services;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<BookViewController> reader;
    std::shared_ptr<NoteSearchViewController> notebook = std::make_shared<NoteSearchViewController>();
    std::shared_ptr<CvBook> book;
    int importAsks = 0;

private:
    QList<fnd::NotificationCenter::ObserverId> m_ids;
};

} // namespace

TEST_F(AnnotationQuestionTest, AskedOncePerOpeningAndUsedUpByNo)
{
    openAndScan();
    ASSERT_TRUE(reader->annotationImport().annotationAlert()) << "a page view found annotations";
    EXPECT_EQ(reader->annotationImport().annotationAlert()->message(), "PDFAnnotationsPrompt");
    // The order of the buttons is relied on below: index 0 answers yes and index 1 answers no.
    ASSERT_EQ(reader->annotationImport().annotationAlert()->actions().size(), 2);
    EXPECT_EQ(reader->annotationImport().annotationAlert()->actions()[0].title, "YesButton");
    EXPECT_EQ(reader->annotationImport().annotationAlert()->actions()[1].title, "NoButton");
    // Kept to compare identity: a second question would be another alert object even with the same
    // message.
    const auto first = reader->annotationImport().annotationAlert();

    notice(reader->document().url());
    EXPECT_EQ(reader->annotationImport().annotationAlert(), first)
        << "the second page's notice asks nothing more";
    first->dismissWithButtonIndex(1);
    EXPECT_EQ(reader->annotationImport().annotationAlert(), nullptr);
    EXPECT_EQ(importAsks, 0) << "No imports nothing";
    // No alert is up any more, so what holds the question back here is the memory of having asked,
    // not an alert already showing.
    notice(reader->document().url());
    EXPECT_EQ(reader->annotationImport().annotationAlert(), nullptr) << "answered for this opening";

    // The same book in the same notebook is opened again, which makes the question available once
    // more.
    openAndScan();
    EXPECT_TRUE(reader->annotationImport().annotationAlert()) << "the next opening asks again";
}

TEST_F(AnnotationQuestionTest, YesHandsOverToTheNotebookPaneWhichSaysNothingWasImported)
{
    openAndScan();
    ASSERT_TRUE(reader->annotationImport().annotationAlert());
    reader->annotationImport().annotationAlert()->dismissWithButtonIndex(0);
    EXPECT_EQ(importAsks, 1);
    // The request has been posted, but the pane acts on it through the manual clock, so nothing
    // shows until the 10 ms below have passed.
    EXPECT_FALSE(notebook->alert()) << "the import waits a moment";
    fnd::Clock::advance(10);
    ASSERT_TRUE(notebook->alert());
    EXPECT_EQ(notebook->alert()->message(), "AnnotationEmpty");
}

TEST_F(AnnotationQuestionTest, NeverAskedWhenTheNotebookHasNotesOfTheBook)
{
    // The note matches both the notebook T1 that openAndScan opens and the md5 of the book, which
    // together make it a note of this book in this notebook.
    insert(entity::kBookNote,
        { { attr::kNoteid, QStringLiteral("N1") }, { attr::kTopicid, QStringLiteral("T1") },
            { attr::kBookmd5, book->md5real() }, { attr::kStartpage, 1 } });
    // Saved before the opening, so the note is already in the store when the reader looks for
    // notes of the book.
    ASSERT_TRUE(tool()->savedb());
    openAndScan();
    EXPECT_EQ(reader->annotationImport().annotationAlert(), nullptr);
    // The question counts as used although no alert was shown, so a later notice in this opening
    // finds it settled.
    EXPECT_TRUE(reader->annotationImport().annotationImportPrompted())
        << "and not asked later in this opening either";
}

TEST_F(AnnotationQuestionTest, ANoticeOfAnotherDocumentLeavesTheQuestionUnused)
{
    // Opened without advancing the clock, so the page views' own scans are not yet due and the
    // notices posted by hand are the ones under test.
    ASSERT_TRUE(reader->openBook(book, QStringLiteral("T1"), {}, std::nullopt));
    // Two mismatches: the URL of a different file, and an empty URL as a notice without a usable
    // document would carry.
    for (const QUrl &url : { QUrl::fromLocalFile("/elsewhere/other.pdf"), QUrl() }) {
        notice(url);
        EXPECT_EQ(reader->annotationImport().annotationAlert(), nullptr);
        EXPECT_FALSE(reader->annotationImport().annotationImportPrompted());
    }
    // The right URL still brings the question up, which shows that the two foreign notices did not
    // use it.
    notice(reader->document().url());
    EXPECT_TRUE(reader->annotationImport().annotationAlert());
}
