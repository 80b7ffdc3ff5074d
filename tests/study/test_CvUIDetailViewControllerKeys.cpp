// Key and menu commands reach the reader through the study workspace and its reader pane: undo
// and redo take the last highlight off the page and out of the store file and bring it back, the
// edit commands act on the focus note, the bookmark commands mark the page, arrows page, and
// nothing is offered while no book is open.
#include "study/PaneKeysFixture.h"

#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"
#include "support/ShotChecks.h"

#include "drawing/HighlightViewController.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "notes/NoteLineViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/Slider.h"
#include "platform/uikit/View.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "reader/DrawingEditor.h"
#include "reader/HighlightMaker.h"
#include "reader/PageBookmarks.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/CvUIToolBar.h"

namespace {

using vltest::PdfBuilder;

} // namespace

// Undo and redo are each checked twice, in the model by the note's id and in the store file by its
// note count, so a change that reached only memory would fail. The same pair then runs through the
// menu entry points, starting from the state the redo left: one stored note.
TEST_F(PaneKeysTest, CommandZTakesTheLastHighlightOffThePageAndTheStoreFileAndShiftBringsItBack)
{
    const auto reader = openBook(3);
    ASSERT_TRUE(reader && reader->pdfHandle());
    const auto note = reader->highlightMaker().highlightWithRect(QRectF(40, 40, 120, 60), 1);
    ASSERT_TRUE(note);
    // The id outlives the note in the model, so the lookups after undo and redo go by it and don't
    // depend on redo bringing back the same object.
    const QString noteid = note->noteid();
    // Saved by hand so that the file holds the note before the undo. Otherwise a count of 0
    // afterwards would be true without the undo having saved anything.
    ASSERT_TRUE(tool()->savedb());
    ASSERT_EQ(storedNotes(), 1);

    // Asked before the key is sent, so a failure tells a command that isn't offered from one that
    // is offered and does the wrong thing.
    ASSERT_TRUE(offered(QStringLiteral("z"), kCommand));
    workspace->keyDown(QStringLiteral("z"), kCommand);
    EXPECT_EQ(tool()->getNoteFromId(noteid), nullptr);
    EXPECT_EQ(storedNotes(), 0) << "the undo is saved at once";
    EXPECT_FALSE(reader->focusNote()) << "the page lost its highlight";

    ASSERT_TRUE(offered(QStringLiteral("z"), kCommand | kShift));
    workspace->keyDown(QStringLiteral("z"), kCommand | kShift);
    EXPECT_TRUE(tool()->getNoteFromId(noteid));
    EXPECT_EQ(storedNotes(), 1);

    // The Edit menu's items run the same way.
    workspace->undo(nullptr);
    EXPECT_EQ(storedNotes(), 0);
    workspace->redo(nullptr);
    EXPECT_EQ(storedNotes(), 1);
}

// The same table runs twice, once before a book is open and once after, so each command must
// change from refused to offered because of the book and the highlight made in between.
TEST_F(PaneKeysTest, NothingIsOfferedWithoutABookAndTheReaderCommandsWithOne)
{
    struct Case
    {
        const char *why;
        QString command;
        unsigned flags;
    };
    // Some commands go by a name, others by the key itself, such as "=" or the right arrow. The
    // flags are 0 throughout, as a named command carries its shortcut in its name.
    const Case cases[] = {
        { "delete the focus note (Ctrl+Backspace)", "EditDeleteNote", 0 },
        { "a text note", "EditAddText", 0 },
        { "a margin note", "EditMargin", 0 },
        { "bookmark the page (Edit > Add Bookmark)", "BookMarkAdd", 0 },
        { "the pane's bookmark command", "EditNewBookmark", 0 },
        { "an arrow pages", ui::KeyCommand::kInputRightArrow, 0 },
        { "zoom in", "=", 0 },
        { "a tool", "TextHighlightTool", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(offered(c.command, c.flags)) << "no book open";
    }
    const auto reader = openBook(3);
    ASSERT_TRUE(reader && reader->pdfHandle());
    // Deleting needs a focus note, and a freshly made highlight becomes one. Without this line the
    // first case would have nothing to act on.
    ASSERT_TRUE(reader->highlightMaker().highlightWithRect(QRectF(40, 40, 120, 60), 1));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(offered(c.command, c.flags));
    }
    EXPECT_FALSE(offered(QStringLiteral("BookMarkRemove"))) << "the page has no bookmark yet";
}

// One reader goes through three independent steps: bookmark on and off, delete, page. The bookmark
// is removed again and the note deleted before paging, so the arrow is tried on a page with
// neither.
TEST_F(PaneKeysTest, TheCommandsActOnTheFocusNoteAndThePage)
{
    const auto reader = openBook(3);
    ASSERT_TRUE(reader && reader->pdfHandle());

    workspace->keyDown(QStringLiteral("BookMarkAdd"), 0);
    EXPECT_TRUE(reader->bookmarks().isCurrentPageBookmarking());
    // Adding and removing exclude each other: a marked page offers only the removal, an unmarked
    // one only the addition.
    EXPECT_FALSE(offered(QStringLiteral("BookMarkAdd")));
    ASSERT_TRUE(offered(QStringLiteral("BookMarkRemove")));
    workspace->keyDown(QStringLiteral("BookMarkRemove"), 0);
    EXPECT_FALSE(reader->bookmarks().isCurrentPageBookmarking());

    const auto note = reader->highlightMaker().highlightWithRect(QRectF(40, 40, 120, 60), 1);
    ASSERT_TRUE(note);
    const QString noteid = note->noteid();
    // No selection is made first; the command finds the highlight because making it also gave it
    // the focus.
    workspace->keyDown(QStringLiteral("EditDeleteNote"), 0);
    EXPECT_EQ(tool()->getNoteFromId(noteid), nullptr) << "Ctrl+Backspace deletes the focus note";

    const auto *scroll = dynamic_cast<ui::ScrollView *>(reader->view());
    ASSERT_TRUE(scroll);
    const int page = reader->currPage();
    const QPointF offset = scroll->contentOffset();
    workspace->keyDown(ui::KeyCommand::kInputRightArrow, 0);
    // Either change counts as paging, since a step may scroll within the page and leave the page
    // number as it was.
    EXPECT_TRUE(reader->currPage() != page || scroll->contentOffset() != offset)
        << "the right arrow pages on";
}

// The menu action goes to the reader, but its effect is read on the pane: the note mode leaves 0
// at once, and the typing state is read after half a second of the test clock, when work delayed
// by up to that time has run.
TEST_F(PaneKeysTest, TheNoteMenusCommentOpensTheNoteLineOnANewCommentOfTheNote)
{
    const auto reader = openBook(3);
    ASSERT_TRUE(reader && reader->pdfHandle());
    const auto note = reader->highlightMaker().highlightWithRect(QRectF(40, 40, 120, 60), 1);
    ASSERT_TRUE(note);
    ASSERT_EQ(pane->notemode(), 0);
    ASSERT_TRUE(reader->performMenuAction(QStringLiteral("appendHighlight:"), {}));
    EXPECT_NE(pane->notemode(), 0) << "the note line opens";
    fnd::Clock::advance(500);
    EXPECT_TRUE(pane->fNoteLineController->editingFootNoteView()) << "a comment is typed on the note's card";
}

// Seen from the first key, the second comes at 300 ms and the checks at 600 and 800 ms. At 600 the
// first key's half second is over but only 300 ms have passed since the second, so the header must
// stay away. At 800 exactly 500 ms have passed, which is enough.
TEST_F(PaneKeysTest, PagingPutsTheBookHeaderAsideUntilHalfASecondAfterTheLastStep)
{
    const auto reader = openBook(6);
    ASSERT_TRUE(reader && reader->pdfHandle());
    ui::View *header = pane->bookHeaderView();
    ASSERT_TRUE(header && !header->isHidden()) << "an open book shows its header";

    workspace->keyDown(ui::KeyCommand::kInputRightArrow, 0);
    EXPECT_TRUE(header->isHidden());
    fnd::Clock::advance(300);
    workspace->keyDown(ui::KeyCommand::kInputDownArrow, 0);
    fnd::Clock::advance(300);
    EXPECT_TRUE(header->isHidden()) << "every step puts the return off";
    fnd::Clock::advance(200);
    EXPECT_FALSE(header->isHidden());

    // A header hidden before paging stays hidden.
    header->setHidden(true);
    // The wait is twice the header's usual delay, so a return wrongly scheduled by this step would
    // have happened by the check.
    workspace->keyDown(ui::KeyCommand::kInputLeftArrow, 0);
    fnd::Clock::advance(1000);
    EXPECT_TRUE(header->isHidden());
}

// The page turn is chosen from two facts, the reader's EPUB flag and whether the progress view is
// visible. The table sets both by hand on an ordinary opened book, so no real page count is
// needed.
TEST_F(PaneKeysTest, AnEpubStillCountingItsPagesTurnsByATapInItsTurningZoneWhereTheSliderCannot)
{
    const auto reader = openBook(6);
    ASSERT_TRUE(reader && reader->pdfHandle());
    ASSERT_NE(reader->viewmode(), 1) << "the paged layout";
    ui::Slider &slider = *pane->fToolBar()->slider();
    ui::View &counting = *pane->fToolBar()->progressView();
    // The slider stands at its end as an EPUB's does while its pages are counted.
    const struct
    {
        bool epub;
        bool countingShown;
        int pageAfterDown;
    } cases[] = {
        { true, true, 2 }, // still counting: the tap at the right edge turns the page
        { true, false, 1 }, // counted: the slider, at its end, goes nowhere
        { false, true, 1 }, // a PDF never taps
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "epub " << c.epub << ", counting " << c.countingShown);
        reader->setEpub(c.epub);
        counting.setHidden(!c.countingShown);
        // At its maximum the slider has no way forward, so a page turn seen here can only have
        // come from the tap.
        slider.setValue(slider.maximumValue());
        ASSERT_EQ(reader->currPage(), 1);
        pane->pagedown(100);
        EXPECT_EQ(reader->currPage(), c.pageAfterDown);
        // Pages count from 1 but indexes from 0, so index 0 restores the page 1 that the next case
        // asserts at its start.
        reader->layout().setPageAtIndex(0);
    }
    // Back again with the tap at the left edge, the slider at its start.
    reader->setEpub(true);
    counting.setHidden(false);
    pane->pagedown(100);
    ASSERT_EQ(reader->currPage(), 2);
    // The mirror of the table's setup: at its minimum the slider cannot go back, which leaves the
    // tap as the only way from page 2 to page 1.
    slider.setValue(slider.minimumValue());
    pane->pageup(100);
    EXPECT_EQ(reader->currPage(), 1);
}

// The notification is observed directly, so the test needs no notebook view. The list is read
// straight after each call without advancing the clock, so the post has to happen within
// focusNote().
TEST_F(PaneKeysTest, FocusingThePageShowsItsBookmarkInTheNotebookAndNothingWithoutOne)
{
    const auto reader = openBook(3);
    ASSERT_TRUE(reader && reader->pdfHandle());
    QList<std::shared_ptr<CvBookNote>> focused;
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kFocusNoteInDigestView, nullptr, [&focused](const fnd::Notification &n) {
            focused << n.userInfo().value("note").value<std::shared_ptr<CvBookNote>>();
        });
    pane->focusNote();
    EXPECT_TRUE(focused.isEmpty()) << "a page without a bookmark";
    pane->bookmark0();
    const auto mark = reader->bookmarks().currentBookmark();
    ASSERT_TRUE(mark);
    pane->focusNote();
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    ASSERT_EQ(focused.size(), 1);
    // Shared pointers compare by address: the notification must carry the page's own bookmark
    // object, not an equal copy.
    EXPECT_EQ(focused.first(), mark);
}
