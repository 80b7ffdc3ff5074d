// The note picture viewer of the study workspace: the notebook's drawings in viewer order in a
// form sheet over the workspace, paged by the arrow keys, the empty placeholder for a picture that
// is gone, the note of the last picture focused on closing, and the "more" menu's row that opens
// it.
#include "StudyBoardInWindow.h"
#include "model/ModelTestSupport.h"
#include "support/PngBytes.h"
#include "support/WaitUntil.h"

#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "library/CvUIBookSwitchController.h"
#include "model/CvModelTool.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/comments/CommentsNotifications.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/PhotoBrowser.h"
#include "review/NotePicturePhoto.h"

#include <gtest/gtest.h>

namespace {

// The arrow keys as the shell names them.
const QString kLeft = QStringLiteral("UIKeyInputLeftArrow");
const QString kRight = QStringLiteral("UIKeyInputRightArrow");
const QString kUp = QStringLiteral("UIKeyInputUpArrow");
const QString kDown = QStringLiteral("UIKeyInputDownArrow");

// One drawing comment of a note. The md5 is the key under which SetUp stores the picture, and the
// notes that use it also name it in their media_list.
QVariantMap paint(const char *md5)
{
    return { { "type", "PaintNote" }, { "paint", md5 } };
}

QVariantMap text(const char *words)
{
    return { { "type", "TextNote" }, { "text", words } };
}

// Sets up two notebooks with small solid-colour drawings, shows a board on T1 and collects what
// the board posts when the viewer closes. Both the clock and the animations are manual, so nothing
// depends on real time except the loading of pictures.
class StudyPictureViewerTest : public modeltest::StoreTest, protected studytest::StudyBoardInWindow
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
        // Stored layout settings are removed before the board is made, so it starts from the
        // defaults and not from what another test left.
        for (const char *key : { "corvane_uistatus", "corvane_studyboardmode", "corvane_boardpanelratio" })
            defaults.removeObjectForKey(QString::fromLatin1(key));
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        ui::AnimationClock::shared().setManual(true);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        // Each drawing needs its media stored under the same key, or its item could not load a
        // picture.
        for (const auto &[md5, colour] : { std::pair { "m-a", Qt::red }, { "m-b", Qt::green },
                 { "m-c", Qt::blue }, { "m-d", Qt::yellow } })
            tool()->setMedia(vltest::solidPng(QSize(60, 40), colour), QString::fromLatin1(md5));
        insert("Topic", { { "topicid", "T1" } });
        insert("Topic", { { "topicid", "T2" } });
        // Newest first: N1 holds a drawing at comment 1, N2 at 0 and 2; N3 has none.
        insert("BookNote",
            { { "noteid", "N1" }, { "topicid", "T1" }, { "note_date", now }, { "media_list", "m-a-" },
                { "notes", QVariantList { text("one"), paint("m-a") } } });
        insert("BookNote",
            { { "noteid", "N2" }, { "topicid", "T1" }, { "note_date", now.addSecs(-60) },
                { "media_list", "m-b-m-c-" },
                { "notes", QVariantList { paint("m-b"), text("two"), paint("m-c") } } });
        insert("BookNote",
            { { "noteid", "N3" }, { "topicid", "T1" }, { "note_date", now.addSecs(-120) },
                { "notes", QVariantList { text("three") } } });
        // X1 is newer than T1's notes but lies in T2. If the viewer did not filter by notebook, it
        // would come first in the list.
        insert("BookNote",
            { { "noteid", "X1" }, { "topicid", "T2" }, { "note_date", now.addSecs(60) },
                { "media_list", "m-d-" }, { "notes", QVariantList { paint("m-d") } } });
        // The notes are saved before the board is built over the store.
        ASSERT_TRUE(tool()->savedb());
        makeBoard(1000);
        board->view()->setHidden(false); // the workspace on screen, not the library
        window->makeKeyAndVisible();
        board->fSearchViewController->setCurrTopic(QStringLiteral("T1"));
        pane->bookSwitchController = std::make_shared<CvUIBookSwitchController>();
        // The board is given as the sender, so only its own posts are collected, in the order they
        // arrive.
        fnd::NotificationCenter::defaultCenter().addObserver(this, notif::kOpenBookDigestView, board.get(),
            [this](const fnd::Notification &n) { focused.append(n.userInfo()); });
    }
    void TearDown() override
    {
        // The observer goes first: closing a browser that a failed test left open posts a focus
        // notice, which must not reach the fixture any more.
        fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
        if (ui::PhotoBrowser *browser = board->photoBrowser())
            browser->close(false);
        // Searches still queued in the pane are cancelled and waited for while the pane exists;
        // closing the board comes after.
        pane->queue_search().cancelAllOperations();
        pane->queue_search().waitUntilAllOperationsAreFinished();
        closeBoard();
        ui::AnimationClock::shared().setManual(false);
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // Asks for a picture by notification, as a caller outside the board does. The index counts all
    // comments of the note, not only its drawings. The layout pass afterwards gives the sheet its
    // final frame.
    void viewNotePicture(const QString &noteid, int index)
    {
        fnd::NotificationCenter::defaultCenter().post(
            outline::kViewNotePicture, nullptr, { { "noteid", noteid }, { "commentindex", index } });
        window->layoutIfNeeded();
    }
    // The addresses of the viewer's items in paging order, so one comparison checks both the
    // choice and the order.
    QStringList addresses() const
    {
        QStringList out;
        for (const auto &photo : board->photos())
            out << photo->photoURL().toString();
        return out;
    }
    static QString address(const char *noteid, int index)
    {
        return NotePicturePhoto::pictureAddress(QString::fromLatin1(noteid), index);
    }
    // Waits until the viewer's item `index` is loaded; answers whether it shows a picture.
    bool loadedWithPicture(int index)
    {
        // value() gives a null pointer for an index out of range. The check is an EXPECT with a
        // return because ASSERT cannot be used in a function that returns a value.
        const auto photo = board->photos().value(index);
        EXPECT_TRUE(photo);
        if (!photo)
            return false;
        // Loading ends later than the request, so the test waits up to ten seconds. A missing
        // picture must finish too, only without an image.
        EXPECT_TRUE(vltest::waitUntil([&] { return photo->browserPhoto()->isLoaded(); }, 10000)) << index;
        return !photo->browserPhoto()->image().isNull();
    }
    QList<QVariantMap> focused;
};

} // namespace

TEST_F(StudyPictureViewerTest, TheNotebooksDrawingsArePagedInAFormSheetAndClosingFocusesTheLastNote)
{
    // Comment 2 of N2 is its second drawing, since comment 1 is text. With N1's drawing before
    // them it is item 2 of the viewer.
    viewNotePicture("N2", 2);
    ui::PhotoBrowser *browser = board->photoBrowser();
    ASSERT_TRUE(browser);
    EXPECT_EQ(addresses(), (QStringList { address("N1", 1), address("N2", 0), address("N2", 2) }))
        << "newest note first, each note's comments in order, the notebook's other notes left out";
    EXPECT_EQ(browser->currentIndex(), 2) << "it starts on the picture asked for";
    ASSERT_TRUE(browser->navigationController());
    EXPECT_EQ(board->presentedViewController(), browser->navigationController());
    EXPECT_EQ(
        browser->navigationController()->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
    // The height is 800 - 100 = 700, and the width follows from the ratio: 700 * 1000 / 800 = 875.
    EXPECT_EQ(browser->navigationController()->view()->frame().size(), QSizeF(875, 700))
        << "a root view of 1000 x 800: 100 pt less high, the same aspect ratio";
    EXPECT_TRUE(loadedWithPicture(2));
    EXPECT_TRUE(loadedWithPicture(1));

    // The arrow keys page it: with no flags or one of Control, Option and Command.
    struct Step
    {
        QString key;
        unsigned flags;
        bool viewers; // the viewer takes it
        int index;
        const char *why;
    };
    // The steps build on each other. From item 2 they go to 1, 0, stay at 0, then 1 and 2, and the
    // last two must leave it at 2.
    const Step steps[] = {
        { kLeft, 0, true, 1, "left goes back" },
        { kUp, ui::KeyModifierCommand, true, 0, "up with Command goes back" },
        { kLeft, 0, true, 0, "nothing before the first" },
        { kDown, ui::KeyModifierAlternate, true, 1, "down with Option goes on" },
        { kRight, ui::KeyModifierControl, true, 2, "right with Control goes on" },
        { kLeft, ui::KeyModifierControl | ui::KeyModifierAlternate, false, 2,
            "two modifiers are not the viewer's" },
        { kLeft, ui::KeyModifierShift, false, 2, "Shift is not the viewer's" },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.why);
        // For the other keys only the index is checked, because another part of the board may
        // still accept them.
        if (s.viewers)
            EXPECT_TRUE(board->canProcessKeyDown(s.key, s.flags, nullptr));
        board->keyDown(s.key, s.flags);
        EXPECT_EQ(browser->currentIndex(), s.index);
    }
    // The steps end on item 2, so two presses reach the first picture; the plain up arrow is tried
    // here as well.
    board->keyDown(kUp, 0);
    board->keyDown(kLeft, 0);
    ASSERT_EQ(browser->currentIndex(), 0);

    // Closed on the first picture: its note is focused in the notebook pane.
    browser->close(false);
    // Closing posts exactly one notice, for the note of the picture shown last (N1) and not for
    // the one first asked for (N2).
    ASSERT_EQ(focused.size(), 1);
    EXPECT_EQ(focused.first(),
        (QVariantMap { { "noteid", "N1" }, { "topicid", "T1" }, { "noselect", false }, { "focus", true },
            { "delay", 0.8 }, { "checkBook", true }, { "NoteClick", true }, { "nomenu", true } }));
    EXPECT_FALSE(board->photoBrowser());
    EXPECT_TRUE(board->photos().isEmpty());
    EXPECT_FALSE(board->presentedViewController()) << "the sheet is gone";
}

TEST_F(StudyPictureViewerTest, APictureOfAnotherNotebookComesLastAndOneThatIsGoneShowsThePlaceholder)
{
    struct Case
    {
        const char *noteid;
        int index;
        bool picture;
        const char *focus; // the note named on closing
        const char *why;
    };
    // T1 has three drawings, so a picture outside that list becomes item 3 in each case. Comment 0
    // of N1 is text, which leaves nothing to draw there.
    const Case cases[] = {
        { "X1", 0, true, "X1", "another notebook's drawing is still shown, last" },
        { "N-gone", 0, false, nullptr, "a deleted note: the placeholder, and no note to focus" },
        { "N1", 0, false, "N1", "a comment that is no drawing: the placeholder" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The viewer is opened and closed once per case; without clearing, the count of one notice
        // below would fail from the second case on.
        focused.clear();
        viewNotePicture(QString::fromLatin1(c.noteid), c.index);
        ui::PhotoBrowser *browser = board->photoBrowser();
        ASSERT_TRUE(browser);
        EXPECT_EQ(addresses(),
            (QStringList {
                address("N1", 1), address("N2", 0), address("N2", 2), address(c.noteid, c.index) }));
        EXPECT_EQ(browser->currentIndex(), 3);
        // This waits for the item to finish, so it has to come before the placeholder is read.
        EXPECT_EQ(loadedWithPicture(3), c.picture) << "the item finishes either way";
        EXPECT_EQ(browser->showsPlaceholderAtIndex(3), !c.picture);
        browser->close(false);
        ASSERT_EQ(focused.size(), 1);
        // For the deleted note the notice is still posted, with focus set but with an empty note
        // id.
        EXPECT_EQ(focused.first().value("noteid").toString(), QString::fromLatin1(c.focus ? c.focus : ""));
        EXPECT_EQ(focused.first().value("focus"), true);
    }
}

TEST_F(StudyPictureViewerTest, TheMoreMenusViewPicturesRowOpensTheViewerOnTheFirstDrawing)
{
    board->more(nullptr);
    ASSERT_TRUE(board->popover());
    auto *menu = dynamic_cast<CvUIMenuController *>(board->popover()->contentViewController());
    ASSERT_TRUE(menu);
    QVariantMap row;
    // The row is found by its image name, so the test does not depend on its title or its place in
    // the menu.
    for (const QVariant &command : menu->commandTable)
        if (command.toMap().value("image").toString() == "photos50")
            row = command.toMap();
    ASSERT_FALSE(row.isEmpty()) << "no document open: the row is offered";
    // A row carries its action as a callable inside the variant; it is called with the row's own
    // object, as for a chosen row.
    row.value("selector").value<CvUIMenuController::Selector>()(row.value("object"), {});
    window->layoutIfNeeded();
    EXPECT_FALSE(board->popover()) << "the menu closed";
    ASSERT_TRUE(board->photoBrowser());
    EXPECT_EQ(board->photoBrowser()->currentIndex(), 0);
    // The same three drawings of T1 as when a picture is asked for by note.
    EXPECT_EQ(addresses().size(), 3);
    EXPECT_TRUE(loadedWithPicture(0));

    // A notebook without drawings opens nothing.
    board->photoBrowser()->close(false);
    // No note belongs to this notebook. The command is called directly this time, without going
    // through the menu.
    board->fSearchViewController->setCurrTopic(QStringLiteral("T-empty"));
    board->viewPictures(nullptr);
    EXPECT_FALSE(board->photoBrowser());
}
