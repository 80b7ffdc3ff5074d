// What the workspace does when the save it makes before handing the store file to a reader fails
// (an export, the contents' search, the review badge, the settings): the user is told through the
// commit path, the store holds the notes as they were before the failed save (never a part of
// it), and an export does not run on the stored notes without the user's last change.
#include "StudyBoardInWindow.h"
#include "model/ModelTestSupport.h"
#include "support/FakeNotebookPaneHost.h"

#include "base/views/CvUIPopoverController.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "notebook/NoteSearchViewController.h"
#include "notebook/NotebookPaneHost.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/StoreCoordinator.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "study/StudyNotifications.h"
#include "support/PdfBuilder.h"
#include "sync/CvUIEvernoteSettingController.h"

#include <QSemaphore>

#include <optional>

namespace {

// The same key fills the book's md5, the topic's local book and both notes' book md5, and goToItem
// is called with it too, so these rows must keep agreeing on it.
const QString kBook = QString(32, QLatin1Char('b'));

// The user's alert: what would be shown.
class AlertStandIn : public CommitFailureHost
{
public:
    // Keeps every result in order of arrival, so the list's size shows a failure told twice as
    // well as one never told.
    void commitFailed(const CommitResult &result) override { shown.append(result); }
    QList<CommitResult> shown;
};

// Joins a real store with a board in a window and keeps both notes at the title "stored" on disk
// as the common starting point. A round changes the titles in memory, runs one action that saves
// first, then compares the disk, the notes and the alerts. The failure host, the store's fault
// injector, the export queue and the pane's host are shared by all rounds, so whatever a round
// changes in them has to be put back.
class StudySavesBeforeReading : public modeltest::StoreTest, public studytest::StudyBoardInWindow
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        // EditCommit is given a pointer to a member of this fixture, which is why TearDown sets it
        // back to null while the member still exists.
        EditCommit::setFailureHost(&alerts);
        const QString path = fnd::StandardFolders::documentsFolder() + QStringLiteral("/book.pdf");
        ASSERT_TRUE(vltest::PdfBuilder::writeFile(
            path.toStdString(), vltest::PdfBuilder::simpleDocument(2, 400, 600)));
        insert(
            entity::kBook, { { attr::kMd5, kBook }, { attr::kFile, "book.pdf" }, { attr::kBookurl, path } });
        insert(entity::kTopic,
            { { attr::kTopicid, "ACTIVE" }, { attr::kTitle, "Active" }, { attr::kLocalbookmd5, kBook } });
        for (const char *id : { "N1", "N2" })
            insert(entity::kBookNote,
                { { attr::kNoteid, id }, { attr::kTopicid, "ACTIVE" }, { attr::kBookmd5, kBook },
                    { attr::kNotetitle, "stored" } });
        // A rollback needs something to return to: this save puts "stored" on disk before any test
        // changes a title.
        ASSERT_TRUE(tool()->savedb());
        makeBoard(1200);
        // Remembered because the cards export case swaps in a fake host, and both the loop and
        // TearDown have to restore this one.
        workspaceHost = board->fSearchViewController->host();
        ASSERT_NE(workspaceHost, nullptr);
        pane->fEvernoteSetting = std::make_shared<CvUIEvernoteSettingController>();
        pane->setNotebookPane(board->fSearchViewController);
        board->fSearchViewController->setCurrTopic("ACTIVE");
        ASSERT_TRUE(pane->goToItem(kBook, "ACTIVE", {}));
        // One export at a time, the first held back by a gate: what an action queued stays to be seen.
        pane->queue().setMaxConcurrentOperationCount(1);
    }
    void TearDown() override
    {
        // The gate opens before the wait. An operation still blocked in acquire would never
        // finish, and the next line would hang.
        openGate();
        pane->queue().waitUntilAllOperationsAreFinished();
        // The real host goes back in before the fake is destroyed, so the controller is not left
        // pointing at a dead object.
        board->fSearchViewController->setHost(workspaceHost);
        devonHost.reset();
        closeBoard();
        EditCommit::setFailureHost(nullptr);
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // Two notes changed and not yet saved; the store fails at the second of their rows, so a save
    // that wrote a part would leave one of them changed on disk.
    void unsavedChangeThatFailsAtWrite()
    {
        for (const char *id : { "N1", "N2" })
            tool()->getNoteFromId(id)->setNotetitle(QStringLiteral("unsaved"));
        // The injector outlives this function, so the count lives on the heap and the lambda
        // shares ownership of it.
        auto updates = std::make_shared<int>(0);
        // Only statements that begin with UPDATE are counted, whatever their case or leading
        // blanks. The first makes the count 1 and passes, the second makes it 2 and fails, and a
        // third would make it 3 and pass again, so exactly one write fails.
        main()->coordinator()->setFaultInjector([updates](const QByteArray &sql) {
            return sql.trimmed().toUpper().startsWith("UPDATE") && ++*updates == 2;
        });
    }
    QString titleOnDisk(const QString &id)
    {
        // A missing row gives a text that matches no expected title, so the comparison fails with
        // a readable value instead of a null being dereferenced.
        const auto stored = noteOnDisk(id);
        return stored ? stored->stringValue(attr::kNotetitle) : QStringLiteral("<no note>");
    }
    void holdTheQueue()
    {
        // The semaphore starts with nothing to acquire, so the operation blocks at once. With one
        // operation allowed at a time, whatever is queued later stays countable behind it.
        gate = std::make_shared<QSemaphore>();
        pane->queue().addOperation([held = gate] { held->acquire(); });
    }
    void openGate()
    {
        // Taking the pointer out first makes a second call harmless, as happens when TearDown
        // follows a finished round. The blocked operation holds its own share of the semaphore.
        if (const auto held = std::exchange(gate, nullptr))
            held->release();
    }

    AlertStandIn alerts;
    NotebookPaneHost *workspaceHost = nullptr;
    std::optional<vltest::FakeNotebookPaneHost> devonHost;
    std::shared_ptr<QSemaphore> gate;
};

} // namespace

TEST_F(StudySavesBeforeReading, AFailedSaveIsToldLeavesTheStoreWholeAndStopsOnlyExports)
{
    struct Case
    {
        const char *why;
        std::function<void()> act;
        // Whether the action went on after the failed save; the evidence is what the user gets.
        std::function<bool()> wentOn;
        // Consulted only when the save fails; with a writable store every action is expected to go
        // on.
        bool goesOn;
    };
    int waitShown = 0;
    const auto waitId = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kWaitHUD, nullptr, [&](const fnd::Notification &) { ++waitShown; });
    // The gate itself counts as one operation. A stopped export leaves the count at 1, and a
    // queued one raises it to 2.
    const auto queued = [this] { return pane->queue().operationCount() > 1; };
    const Case cases[] = {
        { "an outline export would write the stored notes without the change",
            [this] {
                holdTheQueue();
                pane->OmniOutlinerExport();
            },
            queued, false },
        { "so would a Word export",
            [this] {
                holdTheQueue();
                pane->WordOutlinerExport();
            },
            queued, false },
        { "the map export asks nothing when it cannot run", [this] { pane->MindManagerExport(); },
            [this] { return pane->exportAlert() && pane->exportAlert()->isVisible(); }, false },
        { "the cards export hands nothing to the reader pane",
            [this] {
                devonHost.emplace();
                board->fSearchViewController->setHost(&*devonHost);
                // The fake host lists one card, so an empty queue afterwards means the export
                // stopped, not that it had nothing to hand over.
                devonHost->listCards
                    = [this](const QString &) { return QList { tool()->getNoteFromId("N1") }; };
                pane->DevonThinkExport();
            },
            [this] { return !devonHost->queued.isEmpty(); }, false },
        { "the notebook package does not start (no wait display)",
            [this] {
                pane->AppShareTopic(
                    fnd::Notification(notif::kAppShareTopic, nullptr, { { "topic", "ACTIVE" } }));
            },
            [&] { return waitShown > 0; }, false },
        { "the contents still open beside the document",
            [this] {
                // Starting from the document alone in each round means side by side can only come
                // from opening the contents.
                board->setDisplayMode(StudyDisplayMode::DocumentOnly);
                pane->popContents(pane->bookContentsButton());
            },
            [this] { return board->displayMode() == StudyDisplayMode::SideBySide; }, true },
        { "the sync settings still open", [this] { pane->evernoteSetting(pane->view()); },
            [this] { return pane->popoverTopicSwitch() && pane->popoverTopicSwitch()->isPopoverVisible(); },
            true },
        { "the review badge is still counted (from what is stored)", [this] { board->recalcDueCount(); },
            [] { return true; }, true },
        { "the notebook pane's cloud settings button", [this] { workspaceHost->showCloudSettings(nullptr); },
            [] { return true; }, true },
    };
    for (const Case &c : cases) {
        for (const bool fails : { true, false }) {
            SCOPED_TRACE(std::string(c.why) + (fails ? ", the store failing" : ", the store writable"));
            alerts.shown.clear();
            waitShown = 0;
            if (fails) {
                unsavedChangeThatFailsAtWrite();
            } else {
                for (const char *id : { "N1", "N2" })
                    tool()->getNoteFromId(id)->setNotetitle(QStringLiteral("saved"));
            }
            c.act();
            // The fault is lifted straight after the action, so the checks and the save that ends
            // the round meet a working store.
            main()->coordinator()->setFaultInjector({});

            const QString expected = fails ? QStringLiteral("stored") : QStringLiteral("saved");
            // Asserted rather than expected, because the next check reads the first element of
            // this list.
            ASSERT_EQ(alerts.shown.size(), fails ? 1 : 0) << "the user is told of a failure, only then";
            if (fails) {
                EXPECT_EQ(alerts.shown.first().state(), CommitResult::State::RolledBack);
            }
            // With a partial save, one title would read "unsaved" here and the other "stored", so
            // both rows are checked.
            EXPECT_EQ(titleOnDisk("N1"), expected) << "the whole change or nothing of it is on disk";
            EXPECT_EQ(titleOnDisk("N2"), expected);
            EXPECT_EQ(tool()->getNoteFromId("N1")->notetitle(), expected) << "the notes show what is stored";
            // Among failing rounds this is false for the five exports and true for the other four
            // actions. The badge and cloud settings cases always report true, so what they test is
            // the alert and the stored titles.
            EXPECT_EQ(c.wentOn(), !fails || c.goesOn);

            openGate();
            pane->queue().waitUntilAllOperationsAreFinished();
            // The pane serves all rounds, so an alert left open by a map export that ran would
            // still be showing in the next one.
            if (pane->exportAlert() && pane->exportAlert()->isVisible())
                pane->exportAlert()->dismissWithButtonIndex(1);
            board->fSearchViewController->setHost(workspaceHost);
            devonHost.reset();
            for (const char *id : { "N1", "N2" })
                tool()->getNoteFromId(id)->setNotetitle(QStringLiteral("stored"));
            // Restores the baseline on disk as well: after a writable round the rows hold "saved",
            // and the next failing round expects to roll back to "stored".
            ASSERT_TRUE(EditCommit::save().isStored());
        }
    }
    fnd::NotificationCenter::defaultCenter().removeObserverById(waitId);
}
