// The study workspace routes requests to show a note, search texts and the refresh after an undo
// to the pane that shows them, changing the display mode where a request needs the other pane.
// Delays run on the manual clock.
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"

#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/CvUndoManager.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notebook/NotebookNotifications.h"
#include "notebook/NotebookPaneViews.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "review/CvUIHomeNotesController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/StudyNotifications.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Lives in the shared user defaults, so SetUp and TearDown both remove it; a mode left there by
// one test would otherwise reach the next.
const QString kModeKey = QStringLiteral("corvane_studyboardmode");

// One recorded notification, with atMs counted in manual clock time from the last startIn, or from
// SetUp before that.
struct Posted
{
    QString name;
    QVariantMap info;
    qint64 atMs;
};

// Puts a board with both panes into a window and records the two notifications by which it asks
// for a note to be shown or focused.
class StudyBoardRoutingTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // The clock turns manual before m_start is read and before the board exists, so no time or
        // delay is taken from the system clock.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        m_start = fnd::Clock::monotonicMs();
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(kModeKey);
        // Only PRESENT gets a book record. ON_MISSING names a book without one, which is what the
        // checkBook cases depend on.
        insert(entity::kBook, { { attr::kMd5, "PRESENT" } });
        insert(entity::kTopic, { { attr::kTopicid, "T1" } });
        insert(entity::kTopic, { { attr::kTopicid, "T2" } });
        insert(entity::kBookNote,
            { { attr::kNoteid, "ON_PRESENT" }, { attr::kTopicid, "T1" }, { attr::kBookmd5, "PRESENT" } });
        insert(entity::kBookNote,
            { { attr::kNoteid, "ON_MISSING" }, { attr::kTopicid, "T2" }, { attr::kBookmd5, "MISSING" } });
        // Leaves the store without pending changes, so a later hasChanges() reports only what a
        // test itself caused.
        ASSERT_TRUE(tool()->savedb());
        for (const QString &name : { notif::kOpenBookDigestView, notif::kFocusNoteInDigestView })
            fnd::NotificationCenter::defaultCenter().addObserver(
                this, name, nullptr, [this](const fnd::Notification &n) {
                    QVariantMap info = n.userInfo();
                    // Replaces the note object by its id, so that recorded info compares with
                    // plain strings; info without a note stays as it came.
                    if (const auto note = info.value("note").value<std::shared_ptr<CvBookNote>>())
                        info.insert("note", note->noteid());
                    posted.append({ n.name(), info, fnd::Clock::monotonicMs() - m_start });
                });
        window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 800));
        pane = std::make_shared<CvUIDetailViewController>();
        board = std::make_shared<CvUIRidovezuzeController>();
        board->setDetailController(pane);
        board->setHomeNotesList(homeNotes);
        board->view()->setFrame(QRectF(0, 0, 1000, 800));
        window->addSubview(board->sharedView());
        // Called by hand, once the view has its frame and its window, so the board is laid out
        // before a test begins.
        board->viewWillLayoutSubviews();
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        board.reset();
        pane.reset();
        window.reset();
        // The active reader is shared state and would otherwise outlive the pane this test made.
        ActiveReader::setReader(nullptr);
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(kModeKey);
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    void startIn(StudyDisplayMode mode)
    {
        // The mode is set first, and only then are the records and the start time reset, so
        // notifications caused by the change itself are not counted.
        board->setDisplayMode(mode);
        posted.clear();
        m_start = fnd::Clock::monotonicMs();
    }
    // Runs the delayed calls due now, then moves the clock on in 100 ms steps.
    void runFor(qint64 ms)
    {
        // Without this step a call with no delay would run in the first 100 ms step and be
        // recorded at 100 instead of 0.
        fnd::Clock::advance(0);
        // Times that are not a multiple of 100 round up: 250 would run to 300.
        for (qint64 done = 0; done < ms; done += 100)
            fnd::Clock::advance(100);
    }
    void post(const QString &name, const QVariantMap &info)
    {
        fnd::NotificationCenter::defaultCenter().post(name, nullptr, info);
    }
    QList<Posted> postedNamed(const QString &name) const
    {
        QList<Posted> out;
        for (const Posted &p : posted)
            if (p.name == name)
                out << p;
        return out;
    }

    vltest::FakeAppServices services;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CvUIDetailViewController> pane;
    std::shared_ptr<CvUIRidovezuzeController> board;
    std::shared_ptr<CvUIHomeNotesController> homeNotes = std::make_shared<CvUIHomeNotesController>();
    QList<Posted> posted;
    qint64 m_start = 0;
};

TEST_F(StudyBoardRoutingTest, ARequestToShowANoteTakesTheModeItNeedsAndFocusesTheNoteLater)
{
    using M = StudyDisplayMode;
    struct Case
    {
        const char *why;
        M start;
        QVariantMap info;
        M expected;
        // From the notebook alone the focus waits at least 1 s: no delay gives 1000, and 2.5 s
        // stays 2500. From the other modes the delay counts as given: 0.5 s gives 500 and none
        // gives 0.
        qint64 focusAtMs; // -1: the note is not focused
    };
    // With checkBook the missing book keeps the notebook alone, since there is no document to show
    // beside it; without the flag the same note opens both panes.
    const Case cases[] = {
        { "notebook alone, the note's book missing and checked: stays, focus after 1 s", M::NotebookOnly,
            { { "noteid", "ON_MISSING" }, { "checkBook", true } }, M::NotebookOnly, 1000 },
        { "notebook alone, the book missing but not checked: both panes", M::NotebookOnly,
            { { "noteid", "ON_MISSING" } }, M::SideBySide, 1000 },
        { "notebook alone, the book present, a longer delay kept", M::NotebookOnly,
            { { "noteid", "ON_PRESENT" }, { "checkBook", true }, { "delay", 2.5 } }, M::SideBySide, 2500 },
        { "notebook alone, a deleted note: dropped", M::NotebookOnly,
            { { "noteid", "GONE" }, { "checkBook", true } }, M::NotebookOnly, -1 },
        { "document alone without focus: nothing", M::DocumentOnly, { { "noteid", "ON_PRESENT" } },
            M::DocumentOnly, -1 },
        { "document alone with focus: both panes, focus after the delay", M::DocumentOnly,
            { { "noteid", "ON_PRESENT" }, { "focus", true }, { "delay", 0.5 } }, M::SideBySide, 500 },
        { "both panes with focus and no delay", M::SideBySide,
            { { "noteid", "ON_PRESENT" }, { "focus", true } }, M::SideBySide, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        startIn(c.start);
        post(notif::kOpenBookDigestView, c.info);
        // Checked before the clock moves: the mode changes while the notification is delivered,
        // and only the focus is delayed.
        EXPECT_EQ(board->displayMode(), c.expected);
        // Runs past the longest delay of 2500 ms, so the cases with -1 also show that nothing
        // arrives late.
        runFor(3000);
        const QList<Posted> focus = postedNamed(notif::kFocusNoteInDigestView);
        if (c.focusAtMs < 0) {
            EXPECT_TRUE(focus.isEmpty());
            continue;
        }
        ASSERT_EQ(focus.size(), 1);
        // Compares two ids, as the observer has put the note's id in place of the note.
        EXPECT_EQ(focus[0].info.value("note"), c.info.value("noteid"));
        EXPECT_EQ(focus[0].atMs, c.focusAtMs);
    }
}

TEST_F(StudyBoardRoutingTest, AnActiveNoteIsHandedToThePanesBesideTheNotebookAndTheBoardKeepsItsMode)
{
    using M = StudyDisplayMode;
    for (const M mode : { M::NotebookOnly, M::SideBySide, M::DocumentOnly }) {
        SCOPED_TRACE(int(mode));
        startIn(mode);
        // The request goes in with noselect true and comes out with noselect false, and with
        // nomenu and lockDigestPos added.
        post(notif::kActiveDigestNote,
            { { "noteid", "ON_PRESENT" }, { "focus", true }, { "noselect", true } });
        runFor(2000);
        EXPECT_EQ(board->displayMode(), mode) << "the board ignores its own request";
        // The same kind of request with focus, sent from elsewhere, does focus the note beside the
        // document; here the board must not react to the one it posts itself.
        EXPECT_TRUE(postedNamed(notif::kFocusNoteInDigestView).isEmpty());
        const QList<Posted> asked = postedNamed(notif::kOpenBookDigestView);
        if (mode == M::NotebookOnly) {
            EXPECT_TRUE(asked.isEmpty()) << "the notebook pane alone shows notes";
            continue;
        }
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].info,
            QVariantMap({ { "noteid", "ON_PRESENT" }, { "focus", true }, { "noselect", false },
                { "nomenu", true }, { "lockDigestPos", true } }));
    }
}

TEST_F(StudyBoardRoutingTest, ASearchTextGoesToTheListThatShows)
{
    startIn(StudyDisplayMode::DocumentOnly);
    // A hidden workspace view stands for the library being in front, and that alone decides which
    // list takes the text.
    board->view()->setHidden(true);
    post(notif::kUpdateSearch, { { "text", "mitosis" } });
    EXPECT_EQ(homeNotes->searchText(), "mitosis") << "the library shows: its notes list searches";
    EXPECT_EQ(board->fSearchViewController->searchText(), "");
    EXPECT_EQ(board->displayMode(), StudyDisplayMode::DocumentOnly);
    post(notif::kClearSearch, {});
    EXPECT_EQ(homeNotes->searchText(), "mitosis") << "clearing acts on the workspace only";

    // Visible again and still with the document alone, so the search has to bring the notebook
    // pane in as well.
    board->view()->setHidden(false);
    post(notif::kUpdateSearch, { { "text", "meiosis" } });
    EXPECT_EQ(board->fSearchViewController->searchText(), "meiosis");
    EXPECT_EQ(board->displayMode(), StudyDisplayMode::SideBySide) << "the notebook pane comes beside";
    EXPECT_EQ(homeNotes->searchText(), "mitosis");
    post(notif::kClearSearch, {});
    EXPECT_EQ(board->fSearchViewController->searchText(), "");
}

TEST_F(StudyBoardRoutingTest, AfterAnUndoTheNotebookIsMarkedAndShownAndTheNoteFocused)
{
    using M = StudyDisplayMode;
    struct Case
    {
        const char *why;
        M mode;
        // Expected wherever the document shows, that is in both modes but the notebook alone.
        bool asksPanes; // OpenBookDigestView
        // Expected wherever the notebook pane shows; with the document alone its current notebook
        // stays T1.
        bool switchesNotebook;
        bool focuses;
    };
    const Case cases[] = {
        { "notebook alone", M::NotebookOnly, false, true, true },
        { "both panes", M::SideBySide, true, true, true },
        { "document alone", M::DocumentOnly, true, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The case before may have moved the pane to T2, so each one starts from T1 again.
        board->fSearchViewController->setCurrTopic("T1");
        startIn(c.mode);
        ASSERT_TRUE(tool()->savedb());
        post(notif::kRefreshAfterUndoRedo, { { "noteid", "ON_MISSING" }, { "topicid", "T2" } });
        // The two steps of 100 ms close in on the delay: the notebook is not yet marked at 100 ms
        // and is marked at 200 ms.
        fnd::Clock::advance(100);
        EXPECT_FALSE(tool()->getTopicFromId("T2")->syncdirty()) << "0.2 s later";
        fnd::Clock::advance(100);
        EXPECT_TRUE(tool()->getTopicFromId("T2")->syncdirty());
        EXPECT_EQ(postedNamed(notif::kOpenBookDigestView).size(), c.asksPanes ? 1 : 0);
        if (c.asksPanes)
            EXPECT_EQ(postedNamed(notif::kOpenBookDigestView)[0].info,
                QVariantMap({ { "topicid", "T2" }, { "noteid", "ON_MISSING" }, { "noselect", false } }));
        EXPECT_EQ(board->fSearchViewController->currTopic(), c.switchesNotebook ? "T2" : "T1");
        // At 200 ms the notebook has been switched but the note is not focused yet; that takes a
        // second delay of 200 ms, hence 400 below.
        EXPECT_TRUE(postedNamed(notif::kFocusNoteInDigestView).isEmpty());
        runFor(200);
        const QList<Posted> focus = postedNamed(notif::kFocusNoteInDigestView);
        ASSERT_EQ(focus.size(), c.focuses ? 1 : 0);
        if (c.focuses)
            EXPECT_EQ(focus[0].atMs, 400);
        // Takes the mark back, or the next case would find T2 marked before its delay has run.
        tool()->getTopicFromId("T2")->setSyncdirty(false);
    }
}

TEST_F(StudyBoardRoutingTest, ACardsMapAndOutlineCommandsShowItsNoteInTheNotebookPane)
{
    using M = StudyDisplayMode;
    struct Case
    {
        const char *why;
        QString name;
        M from;
        M to;
        bool map;
        bool outline;
    };
    // The order matters, as all cases use one board: kGoNotebook names no view of its own, and the
    // outline it expects is the one the case before left showing.
    const Case cases[] = {
        { "the map over the document alone brings the notebook alone", notif::kGoMindMap, M::DocumentOnly,
            M::NotebookOnly, true, false },
        { "the outline beside the document keeps both panes", notif::kGoTableView, M::SideBySide,
            M::SideBySide, false, true },
        { "the notebook as it is shown, over the document alone", notif::kGoNotebook, M::DocumentOnly,
            M::NotebookOnly, false, true },
        { "the map in the notebook alone", notif::kGoMindMap, M::NotebookOnly, M::NotebookOnly, true, false },
    };
    const auto note = tool()->getNoteFromId("ON_PRESENT");
    ASSERT_TRUE(note);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        board->fSearchViewController->setCurrTopic("T1");
        startIn(c.from);
        // The list also holds a plain string; only the real note may lead to a focus.
        post(c.name, { { "notes", QVariantList { QVariant::fromValue(note), QVariant("not a note") } } });
        EXPECT_EQ(board->displayMode(), c.to);
        EXPECT_EQ(board->fSearchViewController->noteMindMap() != nullptr, c.map);
        EXPECT_EQ(board->fSearchViewController->noteTableView() != nullptr, c.outline);
        const QList<Posted> focus = postedNamed(notif::kFocusNoteInDigestView);
        // The clock has not moved since the post, so this focus came without any delay.
        ASSERT_EQ(focus.size(), 1) << "the note is shown at once";
        EXPECT_EQ(focus[0].info.value("note"), "ON_PRESENT");
    }
}

TEST_F(StudyBoardRoutingTest, RequestsForMissingNotesAndNotebooksChangeNothing)
{
    startIn(StudyDisplayMode::SideBySide);
    board->fSearchViewController->setCurrTopic("T1");
    // Three kinds of bad input: ids that match no record, no user info at all, and values of the
    // wrong type for noteid, focus and delay.
    post(notif::kRefreshAfterUndoRedo, { { "noteid", "GONE" }, { "topicid", "NO_SUCH" } });
    post(notif::kRefreshAfterUndoRedo, {});
    post(notif::kOpenBookDigestView, { { "noteid", 42 }, { "focus", "yes" }, { "delay", "soon" } });
    // Long enough for the 0.2 s and 0.4 s steps after an undo and for the 1 s focus delay, so a
    // late reaction would be seen.
    runFor(2000);
    EXPECT_TRUE(postedNamed(notif::kFocusNoteInDigestView).isEmpty());
    // Holds because SetUp saved its records; a pending change here could only come from the
    // requests.
    EXPECT_FALSE(main()->hasChanges()) << "nothing is written";
    EXPECT_EQ(board->fSearchViewController->currTopic(), "T1") << "no switch to a notebook that is gone";
}

TEST_F(StudyBoardRoutingTest, EverySecondTheNotebookPanesUndoAndRedoButtonsFollowWhatCanBeUndone)
{
    using M = StudyDisplayMode;
    ASSERT_TRUE(board->fSearchViewController);
    NoteSearchViewController &notebook = *board->fSearchViewController;
    // Asks for the view before the buttons are used, since a controller in the UIKit manner builds
    // its view on first access.
    notebook.view();
    const NotebookPaneViews &buttons = notebook.views();
    startIn(M::NotebookOnly);
    // Starts the ticks; the state of the buttons is then checked after each second of clock time.
    board->viewDidAppear(false);
    runFor(1000);
    EXPECT_FALSE(buttons.undoBtn->isEnabled());
    {
        // An edit that tells no pane: only the board's second tick brings the buttons up to date.
        EditCommit edit(QStringLiteral("editNote"), { { "topicid", "T1" } });
        // The change lies between the start of the edit and its commit, so that it becomes one
        // step that can be undone.
        tool()->getNoteFromId("ON_PRESENT")->setValue(attr::kNotetitle, QStringLiteral("changed"));
        edit.commit();
    }
    // Set to the wrong state by hand, so that finding it enabled a second later can only be the
    // work of the tick.
    buttons.undoBtn->setEnabled(false);
    runFor(1000);
    EXPECT_TRUE(buttons.undoBtn->isEnabled());
    EXPECT_FALSE(buttons.redoBtn->isEnabled());
    CvUndoManager::sharedInstance()->undo();
    // The same trick after the undo: redo is possible now, and the tick has to switch the button
    // on again.
    buttons.redoBtn->setEnabled(false);
    runFor(1000);
    EXPECT_FALSE(buttons.undoBtn->isEnabled());
    EXPECT_TRUE(buttons.redoBtn->isEnabled());

    // The document alone: the notebook pane's buttons are left as they are.
    startIn(M::DocumentOnly);
    // Redo is still possible, so a tick that reached this pane would enable the button; staying
    // disabled shows that it was left alone.
    buttons.redoBtn->setEnabled(false);
    runFor(2000);
    EXPECT_FALSE(buttons.redoBtn->isEnabled());
    // Gone from the screen, the board stops asking.
    startIn(M::SideBySide);
    // Both panes show, so the mode would allow the update; the board leaves the screen before the
    // clock moves, and the button stays as it was.
    board->viewDidDisappear(false);
    runFor(2000);
    EXPECT_FALSE(buttons.redoBtn->isEnabled());
}

} // namespace
