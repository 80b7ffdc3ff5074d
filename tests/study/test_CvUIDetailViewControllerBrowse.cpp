// The reader pane's stand-ins for finding the way in a book: the back and forward buttons follow
// the active reader's history counts and post the history commands, a reader that stops being
// active stops its search, and the pane names its reader for note links. The notebook pane's annotation
// import shows its wait display and says when nothing was imported.
#include "model/ModelNotifications.h"
#include "model/ModelTestSupport.h"
#include "reader/ReaderNotifications.h"
#include "support/FakeAppServices.h"
#include "support/FakeNotebookPaneHost.h"
#include "support/PdfBuilder.h"

#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/Record.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Slider.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookSearch.h"
#include "reader/BookViewController.h"
#include "reader/PDFSearchQueryOperation.h"
#include "reader/PageBookmarks.h"
#include "reader/PositionHistory.h"
#include "study/CvUIBrowseBar.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/CvUIToolBar.h"

#include <QScopeGuard>
#include <QSemaphore>

namespace {

using vltest::PdfBuilder;

// Fixture for the reader pane's browse row. It puts the pane on a manual clock and records the
// names of five notifications, so a test can check what was posted, in which order, and that
// nothing was.
class PaneBrowseTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // Time stands still until a test calls advance, so delayed work runs at a moment the test
        // picks.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        pane = std::make_shared<CvUIDetailViewController>();
        pane->view()->setFrame(QRectF(0, 0, 800, 1000));
        // A null sender takes these names from whoever posts them. The ids are kept because the
        // handlers capture this fixture and have to be removed again.
        for (const char *name : { "goBackAnchorHistory", "goForwardAnchorHistory", "ClearContentsView",
                 "WaitHUD", "StopWaitHUD" })
            m_ids << fnd::NotificationCenter::defaultCenter().addHandler(QString::fromLatin1(name), nullptr,
                [this](const fnd::Notification &n) { posted << n.name(); });
    }
    void TearDown() override
    {
        // The recording handlers go first, so nothing posted while the reader closes reaches a
        // fixture that is being taken apart.
        for (auto id : m_ids)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        if (const auto reader = pane->fBookViewController())
            reader->closeBook();
        // Cancelling does not end an operation that is already running; the wait does, so no
        // search is still at work when the pane lets go of its queue.
        pane->queue_search().cancelAllOperations();
        pane->queue_search().waitUntilAllOperationsAreFinished();
        pane.reset();
        ActiveReader::setReader(nullptr);
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // A book of `pages` pages opened in the pane's reader, which becomes the active reader.
    std::shared_ptr<BookViewController> openBook(const QString &file, int pages)
    {
        // The record below stores the bare file name, so the file itself has to lie in the
        // documents folder.
        const QString path = fnd::StandardFolders::documentsFolder() + QLatin1Char('/') + file;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this helper
        // returns the reader.
        EXPECT_TRUE(PdfBuilder::writeFile(path.toStdString(), PdfBuilder::simpleDocument(pages, 400, 600)));
        // The book count padded on the left to 32 characters: the first book gets 31 times c and
        // then 1, the second ends in 2. Two books of one test therefore never share an md5.
        const QString md5 = QString::number(++m_books).rightJustified(32, QLatin1Char('c'));
        insert(entity::kBook, { { attr::kMd5, md5 }, { attr::kFile, file } });
        pane->goToItem(md5, QStringLiteral("T1"), {});
        posted.clear(); // the opening's own StopWaitHUD
        return pane->fBookViewController();
    }
    CvUIBrowseBar &bar() const { return *pane->browseBar(); }

    vltest::FakeAppServices services;
    std::shared_ptr<CvUIDetailViewController> pane;
    // Names in the order of posting; openBook empties the list, so a test begins counting after
    // the book is open.
    QStringList posted;

private:
    QList<fnd::NotificationCenter::ObserverId> m_ids;
    int m_books = 0;
};

} // namespace

// Walks one history entry back and forth: a link jump from page 1 to page 3 gives a way back, the
// back button turns it into a way forward, and the forward button restores the first state.
TEST_F(PaneBrowseTest, TheHistoryButtonsFollowTheActiveReadersCountsAndPostTheCommands)
{
    // The md5 does not choose the reader here: with none open the answer is null, and with one
    // open even an unknown md5 is answered with it.
    EXPECT_EQ(pane->bestBookViewControllerForMd5(QStringLiteral("any")), nullptr) << "no reader yet";
    const auto reader = openBook(QStringLiteral("browse.pdf"), 4);
    ASSERT_TRUE(reader);
    EXPECT_EQ(pane->bestBookViewControllerForMd5(QStringLiteral("any book")), reader) << "its one reader";
    EXPECT_EQ(bar().superview(), pane->view());
    // The browse row stands directly on the tool bar: its top is the pane's height of 1000 less
    // the heights of both bars, and the reader has to end at or above that top.
    const double foot = pane->view()->bounds().height() - pane->fToolBar()->style().height;
    EXPECT_EQ(bar().frame().topLeft(), QPointF(0, foot - bar().style().height)) << "on the tool bar";
    EXPECT_LE(reader->view()->frame().bottom(), bar().frame().top()) << "the reader ends above its row";
    EXPECT_FALSE(bar().backButton()->isEnabled());
    EXPECT_FALSE(bar().forwardButton()->isEnabled());

    // The jump leaves page 1 behind as the one place to go back to, with nothing ahead.
    reader->positionHistory().openLinkWithPdfPageNo(3);
    EXPECT_TRUE(bar().backButton()->isEnabled());
    EXPECT_FALSE(bar().forwardButton()->isEnabled());

    // Runs the button's touch-up action directly, with no touch event or window needed. Both
    // history commands are among the recorded names, so an empty list rules them out.
    bar().backButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(posted.isEmpty()) << "the pane steps its own reader, with nothing posted to every reader";
    EXPECT_EQ(reader->currPage(), 1) << "the active reader went back";
    EXPECT_FALSE(bar().backButton()->isEnabled());
    EXPECT_TRUE(bar().forwardButton()->isEnabled());
    bar().forwardButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(reader->currPage(), 3);

    // Counts of a reader that is not the pane's are not the buttons' business.
    const auto stranger = std::make_shared<BookViewController>();
    // The counts are the reverse of the present state, back on and forward off. If the pane heeded
    // them, both buttons would flip and the two checks below would fail; the sender's pointer is
    // what marks them as foreign.
    fnd::NotificationCenter::defaultCenter().post(notif::kBrowseHistoryChanged,
        static_cast<const void *>(stranger.get()), { { "count_back", 0 }, { "count_forw", 5 } });
    EXPECT_TRUE(bar().backButton()->isEnabled());
    EXPECT_FALSE(bar().forwardButton()->isEnabled());

    pane->showBar(false);
    EXPECT_TRUE(bar().isHidden()) << "hidden with the bars";
    pane->showBar(true);
    EXPECT_FALSE(bar().isHidden());
}

// Lays the same pane out at four widths and checks that the page label overlaps none of the row's
// four buttons and stays inside the pane.
TEST_F(PaneBrowseTest, ThePageLabelKeepsClearOfTheStripsButtonsAtEveryWidth)
{
    const auto reader = openBook(QStringLiteral("label.pdf"), 4);
    ASSERT_TRUE(reader);
    struct Case
    {
        const char *why;
        qreal width;
    } const cases[] = {
        { "the pane beside an open note line", 700 },
        { "a pane as wide as a small window", 800 },
        { "a wide pane: the centred label still reaches the strip", 1024 },
        { "a narrow pane: no room right of the strip, the label goes above it", 480 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A new frame alone does not settle the subviews for the checks, so the layout is run at
        // once, first for the pane and then for the tool bar that holds the label.
        pane->view()->setFrame(QRectF(0, 0, c.width, 1000));
        pane->view()->layoutIfNeeded();
        pane->fToolBar()->layoutIfNeeded();
        ui::View *label = pane->fToolBar()->sliderLabel().get();
        // The label sits in the tool bar and the buttons in the browse row, so both are converted
        // to the pane's coordinates before they are compared.
        const QRectF pill = label->convertRectTo(label->bounds(), pane->view());
        // A rectangle without area intersects nothing, so an empty label would pass the checks
        // below without proving anything.
        ASSERT_FALSE(pill.isEmpty());
        for (ui::Button *button : { bar().backButton().get(), bar().forwardButton().get(),
                 bar().bookmarkButton().get(), bar().newNoteButton().get() }) {
            const QRectF frame = button->convertRectTo(button->bounds(), pane->view());
            // Rectangles that merely share an edge do not count as intersecting, so a label may
            // touch a button.
            EXPECT_FALSE(pill.intersects(frame))
                << "the page label " << pill.x() << "," << pill.y() << " " << pill.width() << "x"
                << pill.height() << " covers \""
                << button->titleForState(ui::ControlStateNormal).toStdString() << "\" at " << frame.x() << ","
                << frame.y();
        }
        EXPECT_GE(pill.left(), 0);
        EXPECT_LE(pill.right(), c.width);
    }
}

// Replaces the active reader while its search is still waiting, then checks that the search is
// cancelled and that the slider passes from the old reader to the new one.
TEST_F(PaneBrowseTest, AReaderThatStopsBeingActiveStopsItsSearch)
{
    const auto first = openBook(QStringLiteral("first.pdf"), 2);
    ASSERT_TRUE(first);
    // The pane's serial queue is held, so the search is still queued when the reader is replaced.
    QSemaphore gate;
    // The semaphore starts with no permits, so this operation blocks the queue until the release
    // near the end of the test.
    pane->queue_search().addOperation([&gate] { gate.acquire(); });
    first->search().searchText(QStringLiteral("word"));
    // An own reference keeps the operation alive past the change of reader, whatever the search
    // does with its own, so it can still be asked whether it was cancelled.
    const std::shared_ptr<PDFSearchQueryOperation> running = first->search().currentSearchOpt();
    ASSERT_TRUE(running);

    auto second = std::make_shared<BookViewController>();
    // The notification carries a weak pointer and does not keep the reader alive; the local
    // variable has to do that while the post is handled.
    fnd::NotificationCenter::defaultCenter().post(notif::kActiveBookViewController, nullptr,
        { { "controller", QVariant::fromValue(std::weak_ptr<BookViewController>(second)) } });
    EXPECT_TRUE(running->isCancelled());
    // Null, and not merely empty: the search text is unset.
    EXPECT_TRUE(first->search().searchText().isNull());
    EXPECT_EQ(pane->fBookViewController(), second);
    EXPECT_EQ(ActiveReader::reader(), second);
    EXPECT_EQ(second->fSlider(), pane->fToolBar()->slider()) << "the new reader drives the tool bar";
    EXPECT_EQ(first->fSlider(), nullptr);

    // The current reader asking again changes nothing.
    fnd::NotificationCenter::defaultCenter().post(notif::kActiveBookViewController, nullptr,
        { { "controller", QVariant::fromValue(std::weak_ptr<BookViewController>(second)) } });
    EXPECT_EQ(pane->fBookViewController(), second);
    // TearDown waits for this queue to finish, and cancelling does not wake a blocked operation,
    // so without the release that wait would never end.
    gate.release();
    // TearDown closes the pane's current reader, which is now the second one, so the first is
    // closed here.
    first->closeBook();
}

// Runs the annotation import twice: with no active reader, which ends in an alert, and with a host
// that reports three notes, which ends without one.
TEST_F(PaneBrowseTest, TheNotebookPaneSaysWhenNoAnnotationBecameANote)
{
    auto window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 600));
    CvUIRidovezuzeController workspace;
    NoteSearchViewController &notebook = *workspace.fSearchViewController;
    window->addSubview(notebook.sharedView());

    // The wait display is asked for during the post itself, while the import and the end of the
    // wait come 10 milliseconds later: nothing more at 9, both at 10.
    fnd::NotificationCenter::defaultCenter().post(notif::kCreateNoteFromPDF);
    EXPECT_EQ(posted, QStringList { "WaitHUD" });
    fnd::Clock::advance(9);
    EXPECT_EQ(posted, QStringList { "WaitHUD" }) << "the import waits a hundredth of a second";
    fnd::Clock::advance(1);
    EXPECT_EQ(posted, (QStringList { "WaitHUD", "StopWaitHUD" }));
    ASSERT_TRUE(notebook.alert()) << "no active reader imports nothing";
    EXPECT_EQ(notebook.alert()->message(), "AnnotationEmpty");
    notebook.alert()->dismissWithButtonIndex(0);
    EXPECT_EQ(notebook.alert(), nullptr);

    // A reader that makes three notes of its annotations.
    vltest::FakeNotebookPaneHost reader;
    reader.annotationNotes = 3;
    NotebookPaneHost *const workspaceHost = notebook.host();
    notebook.setHost(&reader);
    const auto restore = qScopeGuard([&] { notebook.setHost(workspaceHost); });
    notebook.CreateNoteFromPDF();
    // The same 10 milliseconds after which the first run showed its alert, so a missing alert here
    // means that notes were reported and not that the import is still pending.
    fnd::Clock::advance(10);
    EXPECT_EQ(notebook.alert(), nullptr) << "notes were made: nothing to say";
}

// Presses the mark button twice and the note button once, and checks the page's bookmark, the new
// note's notebook and page, and the switch to the note line.
TEST_F(PaneBrowseTest, TheMarkButtonsToggleThePagesBookmarkAndCommentANewPageNote)
{
    // The notebook has the id under which openBook opens the book, and the new note is expected to
    // carry that id.
    insert(entity::kTopic, { { attr::kTopicid, QStringLiteral("T1") } });
    const auto reader = openBook(QStringLiteral("marks.pdf"), 3);
    ASSERT_TRUE(reader);
    reader->layout().tilePages();
    QStringList switches;
    const auto id = fnd::NotificationCenter::defaultCenter().addHandler(notif::kSwitchNoteLine, nullptr,
        [&](const fnd::Notification &n) { switches << n.value(QStringLiteral("notemode")).toString(); });

    bar().bookmarkButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(reader->bookmarks().isCurrentPageBookmarking()) << "the first press marks the page";
    bar().bookmarkButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(reader->bookmarks().isCurrentPageBookmarking()) << "the second takes the mark away";

    bar().newNoteButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    const auto note = reader->focusNote();
    ASSERT_TRUE(note) << "a page note beside the page";
    EXPECT_EQ(note->topicid(), QStringLiteral("T1"));
    EXPECT_EQ(note->startpage().toInt(), reader->currPage());
    // The handler has listened since before the bookmark presses, so a single entry also shows
    // that marking a page does not switch the note line.
    EXPECT_EQ(switches, QStringList { "1" }) << "the note line shows for its new comment";
    // The handler writes into a local list by reference, so it is removed before that list goes
    // out of scope.
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);
}
