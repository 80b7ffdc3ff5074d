// The reader pane's own popovers and hand-overs: a note's hashtag editor comes as a dialog over the
// workspace and goes when the user finishes; the activity notifications list the active notebook
// and start at the top for another one; the users' list shows only when there is one; the
// browser opens beside the document, and every popover takes the place of the one before.
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/FakeStudyWorkspace.h"

#include "base/views/CvUIPopoverController.h"
#include "guides/NotificationController.h"
#include "library/CvUIHashtagViewController.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Record.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/StudyNotifications.h"

#include <gtest/gtest.h>

namespace {

// The pane sits in a real window, 200 from the left edge of a board, with a small sender view
// inside it for popovers to point at. Tests trigger a command by a direct call or a notification,
// and then ask shown() which controller the pane's popover holds.
class ReaderPaneCommandsTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // The clock is held at a fixed moment, so time moves only when a test moves it. TearDown
        // has to give the system clock back, since the setting is shared by the whole process.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 800));
        board = std::make_shared<ui::View>(QRectF(0, 0, 1000, 800));
        window->addSubview(board);
        pane = std::make_shared<CvUIDetailViewController>();
        pane->hashtagController = std::make_shared<CvUIHashtagViewController>();
        pane->view()->setFrame(QRectF(200, 0, 800, 800));
        board->addSubview(pane->sharedView());
        sender = std::make_shared<ui::View>(QRectF(300, 500, 40, 20));
        pane->view()->addSubview(sender);
    }
    void TearDown() override
    {
        // The browser test registers an observer that counts into a local variable. It must be
        // gone before the pane and the window are released.
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey("corvane_hashtags");
        pane.reset();
        window.reset();
        // The active reader is static state, so it is cleared here to keep the next test from
        // finding this test's reader.
        ActiveReader::setReader(nullptr);
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // What the general popover shows now (null: nothing).
    ui::ViewController *shown() const
    {
        CvUIPopoverController *popover = pane->popover();
        // A popover object that the pane still holds but that is no longer visible counts as
        // nothing too, so callers compare against one pointer for both situations.
        return popover && popover->isPopoverVisible() ? popover->contentViewController() : nullptr;
    }

    vltest::FakeAppServices services;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> board;
    std::shared_ptr<CvUIDetailViewController> pane;
    std::shared_ptr<ui::View> sender;
};

TEST_F(ReaderPaneCommandsTest, ANotesHashtagEditorIsADialogOverTheWorkspaceUntilTheUserFinishes)
{
    // The tag list is stored as an encoded archive, not as a plain list. TearDown removes the key
    // again because the defaults outlast the test.
    fnd::UserDefaults::standardUserDefaults().setObject(
        fnd::ArchiveCodec::encode(QVariantList { "#todo", "#exam" }), "corvane_hashtags");
    const auto note = store::recordCast<CvBookNote>(insert(entity::kBookNote, { { attr::kNoteid, "N1" } }));
    ASSERT_TRUE(note);
    // The request travels in the info map alone, with no object. The note goes under "note", and
    // the place to point at comes either as a "sender" view or as a "rect".
    auto post = [](const QVariantMap &info) {
        fnd::NotificationCenter::defaultCenter().post(notif::kEditTagOfNote, nullptr, info);
    };

    // The sender is passed as a raw pointer. The fixture's own shared pointer keeps the view alive
    // while the editor is open.
    post({ { "note", QVariant::fromValue(note) }, { "sender", QVariant::fromValue(sender.get()) } });
    ASSERT_EQ(shown(), pane->hashtagController.get());
    EXPECT_TRUE(pane->popover()->preferDialogPresent());

    // A second request takes the place of the first: one editor shows.
    post({ { "note", QVariant::fromValue(note) }, { "rect", QRectF(500, 400, 10, 10) } });
    ASSERT_EQ(shown(), pane->hashtagController.get());
    CvUIPopoverController *editor = pane->popover();

    // done() stands for the user finishing. The pane must then let go of the popover altogether,
    // not just hide it, as the null check shows.
    pane->hashtagController->done();
    EXPECT_EQ(pane->popover(), nullptr) << "finishing closes the editor";
    EXPECT_FALSE(editor->isPopoverVisible());

    // Without a note nothing opens; what was open closes.
    pane->popNotifications(sender.get());
    // The notifications are opened first so that the request without a note has something to
    // close.
    ASSERT_EQ(shown(), pane->fNotificationController.get());
    post({ { "sender", QVariant::fromValue(sender.get()) } });
    EXPECT_EQ(pane->popover(), nullptr);
    // A value of the wrong type under "note" is treated like a missing note: nothing opens.
    post({ { "note", QVariant("not a note") } });
    EXPECT_EQ(pane->popover(), nullptr);
}

TEST_F(ReaderPaneCommandsTest, TheNotificationsListTheActiveNotebookAndStartAtTheTopForAnotherOne)
{
    NotificationController &list = *pane->fNotificationController;
    // The list gets another notebook's id, a chosen bar index and a scroll position, so that a
    // reset can be told from values that were zero all along.
    list.setCurrentTopic("OTHER");
    list.setBarIndex(2);
    list.setScrollPos(40);
    pane->popNotifications(sender.get());
    ASSERT_EQ(shown(), &list);
    EXPECT_EQ(pane->popover()->popoverPreferContentSize(), QSizeF(350, 500));
    // With no book open the active notebook is the empty id. It differs from "OTHER", and that
    // difference is what sets the bar index and the scroll position back to 0.
    EXPECT_EQ(list.currentTopic(), "") << "no book open: no notebook";
    EXPECT_EQ(list.barIndex(), 0);
    EXPECT_EQ(list.scrollPos(), 0);

    // The same notebook again keeps the list where it was.
    list.setBarIndex(1);
    // The active notebook is still the empty id, which the list now holds as well, so the second
    // opening must leave 1 and 25 untouched.
    list.setScrollPos(25);
    pane->popNotifications(nullptr);
    ASSERT_EQ(shown(), &list) << "without a sender it opens all the same";
    EXPECT_EQ(list.barIndex(), 1);
    EXPECT_EQ(list.scrollPos(), 25);
}

TEST_F(ReaderPaneCommandsTest, TheUsersListShowsOnlyWhenThereIsOne)
{
    // An open popover is needed first, to show that userList() closes it even when it has no list
    // to put in its place.
    pane->popNotifications(sender.get());
    pane->userList(sender.get());
    EXPECT_EQ(pane->popover(), nullptr) << "no list: the open popover closes, nothing else shows";
    // The pane shows whatever controller is set here, so a plain one is enough to recognise by its
    // pointer.
    pane->forumUserListController = std::make_shared<ui::ViewController>();
    pane->userList(sender.get());
    EXPECT_EQ(shown(), pane->forumUserListController.get());
}

TEST_F(ReaderPaneCommandsTest,
    DismissingTheSummaryOrEscapeClosesThePanesPopoversAndCloudSettingsOnlyTheSwitchers)
{
    for (const QString &name : { notif::kDismissSummary, notif::kEscapeCommand }) {
        SCOPED_TRACE(name.toStdString());
        pane->popNotifications(sender.get());
        // Each round opens the popover anew, since the round before closed it. Without this check
        // the null expected after the post could come from a popover that never opened.
        ASSERT_TRUE(shown());
        fnd::NotificationCenter::defaultCenter().post(name, nullptr);
        EXPECT_EQ(pane->popover(), nullptr);
    }
    // The counterpart to the loop: clearing the cloud settings must leave the notifications open,
    // so the pane cannot answer all three notifications in the same way.
    pane->popNotifications(sender.get());
    fnd::NotificationCenter::defaultCenter().post(notif::kClearCloudSetting, nullptr);
    EXPECT_EQ(shown(), pane->fNotificationController.get());
}

TEST_F(ReaderPaneCommandsTest, TheBrowserOpensBesideTheDocument)
{
    struct Case
    {
        const char *why;
        StudyDisplayMode from;
        int notemode;
        StudyDisplayMode to;
    };
    // Only the first row changes the mode: the document fills the workspace and there is no note
    // line, so it goes side by side. With note mode 1 the same start keeps its mode, and the
    // notebook alone is left as it is. The browser is asked for in all three.
    const Case cases[] = {
        { "the document alone makes room", StudyDisplayMode::DocumentOnly, 0, StudyDisplayMode::SideBySide },
        { "the note line's column is the room", StudyDisplayMode::DocumentOnly, 1,
            StudyDisplayMode::DocumentOnly },
        { "the notebook alone stays", StudyDisplayMode::NotebookOnly, 0, StudyDisplayMode::NotebookOnly },
    };
    int opened = 0;
    // The observer names the pane as the object, so what it counts are the requests the pane posts
    // for itself.
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kWebDownload, pane.get(), [&opened](const fnd::Notification &) { ++opened; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Each case has a workspace of its own that lives for one round of the loop. The pane is
        // not handed it, yet webBrowser() must act on its mode.
        vltest::FakeStudyWorkspace workspace(c.from);
        pane->setNotemode(c.notemode);
        // The counter runs on through all the cases, so each one compares with its own starting
        // value and expects exactly one request more.
        const int before = opened;
        pane->webBrowser();
        EXPECT_EQ(workspace.mode, c.to);
        EXPECT_EQ(opened, before + 1) << "the browser is asked for";
    }
}

} // namespace

namespace {

// The note line lists notebook T1, whose note n1 a card editor may show.
class ReaderPaneRotationTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        const QString book(32, QLatin1Char('r'));
        insert(QStringLiteral("Topic"), { { "topicid", "T1" }, { "localbookmd5", book }, { "title", "T1" } });
        insert(QStringLiteral("BookNote"),
            { { "noteid", "n1" }, { "topicid", "T1" }, { "bookmd5", book }, { "zindex", 0 },
                { "notetitle", "Note 1" }, { "startpage", 1 }, { "startpos", "10,10" } });
        workspace = std::make_shared<CvUIRidovezuzeController>();
        pane = std::make_shared<CvUIDetailViewController>();
        // The workspace takes over the pane before its view is given a frame and put in the
        // window, so the pane is in place for the first layout.
        workspace->setDetailController(pane);
        workspace->fSearchViewController->setCurrTopic("T1");
        // The note line asks this function for its notebook instead of holding an id. It answers
        // T1, the same notebook the search controller was given, so n1 belongs to both.
        pane->fNoteLineController->setNotebookPane([] {
            return NoteLineViewController::NotebookChoice { {}, QStringLiteral("T1") };
        });
        workspace->view()->setFrame(QRectF(0, 0, 1000, 800));
        window->addSubview(workspace->sharedView());
    }
    void TearDown() override
    {
        pane.reset();
        workspace.reset();
        ActiveReader::setReader(nullptr);
        fnd::Clock::setSystem();
        StoreTest::TearDown();
    }

    vltest::FakeAppServices services;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 800));
    std::shared_ptr<CvUIRidovezuzeController> workspace;
    std::shared_ptr<CvUIDetailViewController> pane;
};

} // namespace

TEST_F(ReaderPaneRotationTest, ACardBeingEditedOpensAgainForItsNoteAfterARotation)
{
    NoteLineViewController &line = *pane->fNoteLineController;
    // The whole rotation runs once with no editor open. This shows that the later reopening comes
    // from a remembered note and not from the rotation calls themselves.
    pane->willRotateToInterfaceOrientation(3, 0.3);
    pane->willAnimateRotationToInterfaceOrientation(3, 0.3);
    fnd::Clock::advance(1000);
    EXPECT_EQ(line.noteEditView(), nullptr) << "no card was being edited: none opens";

    const auto note = tool()->getNoteFromId("n1");
    ASSERT_TRUE(note);
    // The editor is asked for by notification, and the clock is advanced before looking for it
    // because the manual clock does not move by itself.
    fnd::NotificationCenter::defaultCenter().post(
        notif::kPopupEditNote, nullptr, { { "note", QVariant::fromValue(note) } });
    fnd::Clock::advance(1000);
    ASSERT_TRUE(line.noteEditView()) << "the card editor is open";
    pane->willRotateToInterfaceOrientation(3, 0.3);
    // The note has to be remembered in this first step, while the editor is still open. By the
    // second step the editor is gone and could no longer tell which note it was showing.
    EXPECT_EQ(pane->rotateFocusNote(), note);
    // The cancel closes the editor between the two rotation steps. It must not clear the
    // remembered note, or nothing could be opened again.
    fnd::NotificationCenter::defaultCenter().post(notif::kCancelEditNote, nullptr);
    fnd::Clock::advance(1000);
    ASSERT_EQ(line.noteEditView(), nullptr) << "the rotation closed it";
    pane->willAnimateRotationToInterfaceOrientation(3, 0.3);
    fnd::Clock::advance(1000);
    ASSERT_TRUE(line.noteEditView()) << "it opens again";
    EXPECT_EQ(line.noteEditView()->editingNoteId(), "n1");
    // The remembered note is used up by the reopening. If it stayed, a later rotation with no
    // editor open would bring the card back.
    EXPECT_EQ(pane->rotateFocusNote(), nullptr);
}
