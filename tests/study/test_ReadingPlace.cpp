// The reader's place reaches the disk whenever the reader leaves the screen (another display mode,
// notebook or book, the library, the window losing focus) and a few seconds after the page stops
// changing while the user reads, but not on every page turn: the book reopens where it was read,
// after a crash too. What is checked is the book's settings row as a restart reads it from the
// file. Delays run on the manual clock.
#include "StudyBoardInWindow.h"
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"

#include "library/LibraryNotifications.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/uikit/BackgroundMonitor.h"
#include "reader/ReaderWorkspace.h"
#include "reader/ReadingPlaceTimer.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kBook = QString(32, QLatin1Char('a'));
const QString kOther = QString(32, QLatin1Char('e'));
constexpr int kPages = 40;

// The workspace as the application gives it to the readers: the layout is stored by the pane.
class PaneWorkspace : public ReaderWorkspace
{
public:
    CvUIDetailViewController *pane = nullptr;
    ui::View *workspaceView() const override { return nullptr; }
    ui::View *rootView() const override { return nullptr; }
    bool webBrowserShown() const override { return false; }
    QString webBrowserUrl() const override { return {}; }
    bool notePopupShown() const override { return false; }
    bool cardEditorOpenOutsideReview() const override { return false; }
    void closeCardEditor() override { }
    void saveBookViewStatus() override
    {
        if (pane)
            pane->saveBookViewStatus();
    }
};

class ReadingPlaceTest : public modeltest::StoreTest, protected studytest::StudyBoardInWindow
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        for (const QString &file : { QStringLiteral("read.pdf"), QStringLiteral("other.pdf") }) {
            const QString path = fnd::StandardFolders::documentsFolder() + QLatin1Char('/') + file;
            ASSERT_TRUE(vltest::PdfBuilder::writeFile(
                path.toStdString(), vltest::PdfBuilder::simpleDocument(kPages, 400, 600)));
        }
        insert(entity::kBook,
            { { attr::kMd5, kBook }, { attr::kFile, "read.pdf" }, { attr::kCurrenttopicid, "T1" } });
        insert(entity::kBook,
            { { attr::kMd5, kOther }, { attr::kFile, "other.pdf" }, { attr::kCurrenttopicid, "T2" } });
        insert(entity::kTopic, { { attr::kTopicid, "T1" }, { attr::kLocalbookmd5, kBook } });
        insert(entity::kTopic, { { attr::kTopicid, "T2" }, { attr::kLocalbookmd5, kOther } });
        ASSERT_TRUE(tool()->savedb());
    }
    void TearDown() override
    {
        closeBoard();
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // A wide workspace showing the document alone, the book open at its first page in notebook T1;
    // with `workspace` its readers store the layout through the pane, as in the application.
    std::shared_ptr<BookViewController> openBook(bool workspace = true)
    {
        makeBoard(1200);
        board->setDisplayMode(StudyDisplayMode::DocumentOnly);
        m_workspace.pane = pane.get();
        if (workspace)
            pane->setReaderHosts(ReaderHosts { .workspace = &m_workspace });
        pane->goToItem(kBook, QStringLiteral("T1"), {});
        return pane->fBookViewController();
    }
    // The page a restart would open the book at: its settings row in the file (0 when none).
    int storedPage() const
    {
        const store::RecordPtr config = onDisk(QStringLiteral("BookConfig"), QStringLiteral("md5"), kBook);
        return config ? config->value(QStringLiteral("currpage")).toInt() : 0;
    }

    vltest::FakeAppServices services;
    PaneWorkspace m_workspace;
};

TEST_F(ReadingPlaceTest, LeavingTheReaderStoresItsPlace)
{
    struct Case
    {
        const char *why;
        std::function<void(CvUIRidovezuzeController &)> leave;
    };
    const Case cases[] = {
        { "the notebook takes the workspace: the reader's pane hides",
            [](CvUIRidovezuzeController &board) { board.setDisplayMode(StudyDisplayMode::NotebookOnly); } },
        { "the notebook comes beside the document: the reader narrows",
            [](CvUIRidovezuzeController &board) { board.setDisplayMode(StudyDisplayMode::SideBySide); } },
        { "another notebook is chosen: its book replaces this one",
            [](CvUIRidovezuzeController &) {
                fnd::NotificationCenter::defaultCenter().post(
                    notif::kChangeCurrentTopic, nullptr, { { "topicid", "T2" } });
            } },
        { "another book is chosen for the notebook",
            [](CvUIRidovezuzeController &) {
                fnd::NotificationCenter::defaultCenter().post(
                    notif::kChangeCurrentTopic, nullptr, { { "topicid", "T1" }, { "bookmd5", kOther } });
            } },
        { "the workspace goes back to the library", [](CvUIRidovezuzeController &board) { board.goRoot(); } },
        { "the window loses focus",
            [](CvUIRidovezuzeController &) {
                fnd::NotificationCenter::defaultCenter().post(ui::BackgroundMonitor::kWillResignActiveName);
            } },
        { "the page stayed the same for the quiet time",
            [](CvUIRidovezuzeController &) { fnd::Clock::advance(ReadingPlaceTimer::kQuietMs); } },
    };
    int page = 10; // a page of its own for each case: the store file is the same for all
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ++page;
        const std::shared_ptr<BookViewController> reader = openBook();
        ASSERT_TRUE(reader && reader->currBook()) << "the book opens";
        reader->layout().setPageAtIndex(page - 1);
        ASSERT_EQ(reader->currPage(), page) << "the reader went to the page";
        ASSERT_NE(storedPage(), page) << "nothing stored the page on the way there";
        c.leave(*board);
        EXPECT_EQ(storedPage(), page) << "a restart opens the book where it was read";
        closeBoard();
    }
}

// A run of page turns writes the store once, the quiet time after its last turn; a reader without a
// workspace keeps its place in its book's settings all the same.
TEST_F(ReadingPlaceTest, PageTurnsAreStoredOnceTheyStop)
{
    struct Case
    {
        const char *why;
        bool workspace;
        int firstPage; // pages of its own: the store file is the same for both
    };
    const Case cases[] = {
        { "in the workspace: the pane stores the place with the layout", true, 5 },
        { "a reader without a workspace keeps its own place", false, 20 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const std::shared_ptr<BookViewController> reader = openBook(c.workspace);
        ASSERT_TRUE(reader && reader->currBook()) << "the book opens";
        const int before = storedPage();
        const int last = c.firstPage + 2;
        constexpr int kTurnGapMs = ReadingPlaceTimer::kQuietMs * 2 / 3;
        for (int page = c.firstPage; page <= last; ++page) {
            reader->layout().setPageAtIndex(page - 1);
            ASSERT_EQ(reader->currPage(), page);
            fnd::Clock::advance(kTurnGapMs);
            EXPECT_EQ(storedPage(), before) << "page " << page << " is not stored while the pages turn";
        }
        fnd::Clock::advance(ReadingPlaceTimer::kQuietMs - kTurnGapMs);
        EXPECT_EQ(storedPage(), last) << "the page the turns stopped at is stored";
        // Away and back at the stored page within the quiet time: nothing more to store.
        reader->layout().setPageAtIndex(last + 2);
        reader->layout().setPageAtIndex(last - 1);
        fnd::Clock::advance(ReadingPlaceTimer::kQuietMs);
        EXPECT_EQ(storedPage(), last);
        closeBoard();
    }
}

} // namespace
