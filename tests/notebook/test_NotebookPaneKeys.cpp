// The notebook pane's keys: which commands it takes in which state, the outline's keys reaching the
// outline through it (the stored tree read back), multi-edit on and off, select all over the
// outline and the map, Escape, and the new-note key.
#include "notebook/NotebookPaneFixture.h"

#include "base/views/CvUIPopoverController.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/SearchBar.h"
#include "support/FakeNoteEditability.h"

#include <gtest/gtest.h>

using notebooktest::NotebookPaneTest;

namespace {

// Each modifier is a single bit, so the flags passed with a key could be combined with a bitwise
// or.
constexpr unsigned kCommand = 0x100000;
constexpr unsigned kShift = 0x20000;

// Opens the pane as an outline or as a map and sends it keys the way the workspace would. The
// helpers read the stored links back from the model, so a test sees what a key changed in the
// notebook and not just on screen.
class NotebookPaneKeysTest : public NotebookPaneTest
{
protected:
    NoteSearchViewController &openOutline(qreal width = 800)
    {
        NoteSearchViewController &p = open(width);
        advance(1000); // the first loads settle
        return p;
    }
    NoteSearchViewController &openMap()
    {
        // The view mode is a stored preference and is written before the pane opens, so the pane
        // comes up with the map already in place.
        fnd::UserDefaults::standardUserDefaults().setInteger(1, NoteSearchViewController::kNoteViewModeKey);
        NoteSearchViewController &p = open(800);
        advance(1000);
        return p;
    }
    // Presses a key as the workspace does: asked first, then run when taken.
    bool press(const QString &command, unsigned flags = 0)
    {
        // A refused key returns false and leaves the pane untouched, so asserting on the result
        // also guards the checks that follow. The null pointer means the tick state is not wanted.
        if (!pane->canProcessKeyDown(command, flags, nullptr))
            return false;
        pane->keyDown(command, flags);
        return true;
    }
    int selectedRows() const { return int(pane->noteTableView()->indexPathsForSelectedRows().size()); }
    int rows() const { return pane->noteTableView()->numberOfRowsInSection(0); }
    static QString mindlinksOf(const QString &noteid)
    {
        const auto note = CvModelTool::sharedInstance()->getNoteFromId(noteid);
        // A note without children gives an empty string and a missing note gives "<gone>", so a
        // deletion cannot pass for a note that lost its children.
        return note ? note->mindlinks() : QStringLiteral("<gone>");
    }
    static QString topicLinks()
    {
        return CvModelTool::sharedInstance()->getTopicFromId(QStringLiteral("T1"))->mindlinks();
    }

    vltest::FakeNoteEditability editability;
};

} // namespace

TEST_F(NotebookPaneKeysTest, TheCommandsThePaneTakesFollowItsState)
{
    struct Case
    {
        const char *why;
        const char *command;
        unsigned flags;
        bool editing, popover, reviewing, editable;
        bool taken;
    };
    // The same command appears with one condition changed at a time: "EditNewText" is taken alone
    // and with a popover open, but not with Shift, while "SortOutlinePage" is refused as soon as a
    // popover is open.
    const Case cases[] = {
        { "new note", "EditNewText", 0, false, false, false, true, true },
        { "new note with a popover open", "EditNewText", 0, false, true, false, true, true },
        { "new note with Shift is not the pane's", "EditNewText", kShift, false, false, false, true, false },
        { "done outside the mode", "DoneMultiEdit", 0, false, false, false, true, false },
        { "done in the mode", "DoneMultiEdit", 0, true, false, false, true, true },
        { "the mode switch", "EditMultiSel", 0, false, false, false, true, true },
        { "the mode switch with Command goes to the views", "EditMultiSel", kCommand, false, false, false,
            true, false },
        { "select all with any modifiers", "EditSelAll", kCommand, false, false, false, true, true },
        { "select all while reviewing is the views'", "EditSelAll", 0, false, false, true, true, false },
        { "an outline command", "SortOutlinePage", 0, false, false, false, true, true },
        { "an outline command with a popover open", "SortOutlinePage", 0, false, true, false, true, false },
        { "delete with Command, not editable", "EditDeleteNote", kCommand, true, false, false, false, false },
        { "delete, editable", "EditDeleteNote", 0, true, false, false, true, true },
        { "group, not editable", "EditGroupNotes", 0, true, false, false, false, false },
        { "another pane's command", "BookMode", 0, false, false, false, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        NoteSearchViewController &p = openOutline();
        // Both flags are written in every case, so nothing is carried over from the case before
        // and cases can be added or moved freely.
        shared.reviewing = c.reviewing;
        editability.editable = c.editable;
        DigestTableView &outline = *p.noteTableView();
        // A row is chosen in both branches, but by different means: the edit mode works on the
        // table's selection, and outside it the outline keeps one focused row. Without it a
        // command could be refused for want of a note rather than for the state under test.
        if (c.editing) {
            p.edit();
            outline.selectRowAtIndexPath(
                ui::IndexPath::forRow(0, 0), false, ui::TableView::ScrollPosition::None);
        } else {
            outline.setSelIndexPath(ui::IndexPath::forRow(0, 0));
        }
        if (c.popover)
            p.import(p.views().importBtn.get());
        // Confirms the state before the question is asked; had the menu failed to open, the
        // popover cases would be testing the wrong thing.
        ASSERT_EQ(p.popover() != nullptr, c.popover);
        EXPECT_EQ(p.canProcessKeyDown(QString::fromLatin1(c.command), c.flags, nullptr), c.taken);
        p.dismissPopover(false);
    }
}

TEST_F(NotebookPaneKeysTest, TheMultiEditSwitchTicksWithTheMode)
{
    NoteSearchViewController &p = openOutline();
    // Starts as true so that the false read back proves the pane wrote to it.
    bool checked = true;
    EXPECT_TRUE(p.canProcessKeyDown(QStringLiteral("EditMultiSel"), 0, &checked));
    EXPECT_FALSE(checked);
    ASSERT_TRUE(press(QStringLiteral("EditMultiSel")));
    EXPECT_TRUE(p.isEditing());
    EXPECT_TRUE(p.noteTableView()->isEditing());
    EXPECT_EQ(p.views().editBtn->titleForState(ui::ControlStateNormal), QStringLiteral("Done"));
    EXPECT_TRUE(p.canProcessKeyDown(QStringLiteral("EditMultiSel"), 0, &checked));
    EXPECT_TRUE(checked);
    ASSERT_TRUE(press(QStringLiteral("DoneMultiEdit")));
    EXPECT_FALSE(p.isEditing());
    EXPECT_EQ(p.views().editBtn->titleForState(ui::ControlStateNormal), QStringLiteral("MultiEdit"));
    // Sent without asking, the done key still switches: it enters the mode.
    p.keyDown(QStringLiteral("DoneMultiEdit"), 0);
    EXPECT_TRUE(p.isEditing());
}

TEST_F(NotebookPaneKeysTest, TabAndShiftTabReachTheOutlineAndAreStored)
{
    NoteSearchViewController &p = openOutline();
    // The notebook starts as n1|n2, with Elm (n2) in row 1. Going one level deeper moves it from
    // the topic's links to those of n1, and Shift+Tab has to restore n1|n2 in that order.
    p.noteTableView()->setSelIndexPath(ui::IndexPath::forRow(1, 0));
    ASSERT_TRUE(press(QStringLiteral("EditOutlineIncLevel"))) << "Tab";
    EXPECT_EQ(mindlinksOf("n1"), "n2") << "Elm went under Oak";
    EXPECT_EQ(topicLinks(), "n1");
    // The row is focused again because the outline may have been rebuilt after the first change.
    // Elm is still in row 1, now as the child of Oak.
    p.noteTableView()->setSelIndexPath(ui::IndexPath::forRow(1, 0));
    ASSERT_TRUE(press(QStringLiteral("EditOutlineDecLevel"))) << "Shift+Tab";
    EXPECT_EQ(mindlinksOf("n1"), "");
    EXPECT_EQ(topicLinks(), "n1|n2");
}

TEST_F(NotebookPaneKeysTest, SelectAllEntersTheModeAndSelectsEveryRowLater)
{
    NoteSearchViewController &p = openOutline();
    ASSERT_TRUE(press(QStringLiteral("EditSelAll"), kCommand));
    EXPECT_TRUE(p.isEditing());
    // The mode is entered at once but the rows are selected by a delayed step: none at 299, all at
    // 300. Code that reads the selection right after the key still finds it empty.
    EXPECT_EQ(selectedRows(), 0);
    advance(299);
    EXPECT_EQ(selectedRows(), 0);
    advance(1);
    EXPECT_EQ(selectedRows(), rows());
    ASSERT_EQ(rows(), 2);
    // In the mode the key keeps every row; the button clears them.
    ASSERT_TRUE(press(QStringLiteral("EditSelAll")));
    EXPECT_EQ(selectedRows(), 2);
    p.views().selallBtn->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(selectedRows(), 0);
}

TEST_F(NotebookPaneKeysTest, SelectAllOnTheMapSelectsTheVisibleNodesOrClearsAFullSelection)
{
    NoteSearchViewController &p = openMap();
    MindMapCanvas *canvas = p.mindmapView();
    ASSERT_NE(canvas, nullptr);
    // Two notes on the map make the later count of two selected nodes mean all of them.
    ASSERT_EQ(canvas->notes().size(), 2);
    ASSERT_TRUE(press(QStringLiteral("EditSelAll")));
    EXPECT_TRUE(canvas->shiftMode()) << "the map's multi-selection is the mode";
    advance(300);
    EXPECT_EQ(canvas->selViewLst().size(), 2);
    // Unlike the outline, the map treats the key as a switch once every node is selected. The
    // clearing is checked without advancing the clock, so it has to happen during the key press.
    ASSERT_TRUE(press(QStringLiteral("EditSelAll")));
    EXPECT_TRUE(canvas->selViewLst().isEmpty()) << "a fully selected map clears";
}

TEST_F(NotebookPaneKeysTest, EscapeLeavesTheModeAndClosesTheMenu)
{
    NoteSearchViewController &p = openOutline();
    // The mode and the menu are both active, so one Escape has to end both; stopping after the
    // first would leave the other behind.
    p.edit();
    p.import(p.views().importBtn.get());
    ASSERT_NE(p.popover(), nullptr);
    // Escape reaches the pane as a notification and not through its key methods, so the
    // question-then-run order of `press` does not apply.
    fnd::NotificationCenter::defaultCenter().post(notif::kEscapeCommand, nullptr);
    EXPECT_FALSE(p.isEditing());
    EXPECT_EQ(p.popover(), nullptr);
}

TEST_F(NotebookPaneKeysTest, TheNewNoteKeyMakesASiblingAfterTheFocusOnlyWhenAsked)
{
    struct Case
    {
        const char *why;
        bool insertAfterFocus;
        bool focus;
        QString topicLinksAfter; // "new" stands for the new note's id
    };
    // The sibling needs both the preference and a focused note. With either missing the new note
    // goes to the end, so n1|n2 becomes n1|new|n2 in the first case and n1|n2|new in the other
    // two.
    const Case cases[] = {
        { "a sibling after the focused note", true, true, "n1|new|n2" },
        { "a free card at the end", false, true, "n1|n2|new" },
        { "no focused note: a free card", true, false, "n1|n2|new" },
    };
    QStringList earlier; // notes made by the cases before, left out of the comparison
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        fnd::UserDefaults::standardUserDefaults().setBool(
            c.insertAfterFocus, NoteSearchViewController::kInsertAfterFocusKey);
        // Puts the notebook back to its two roots before each case, as the case before has added a
        // note to them.
        CvModelTool::sharedInstance()->getTopicFromId(QStringLiteral("T1"))->setMindlinks("n1|n2");
        NoteSearchViewController &p = openOutline();
        if (c.focus)
            p.noteTableView()->setSelIndexPath(ui::IndexPath::forRow(0, 0));
        // Taken after the pane has opened, so a change made by opening counts as already there and
        // not as the work of the key.
        const QStringList before = topicLinks().split('|');
        ASSERT_TRUE(press(QStringLiteral("EditNewText")));
        QStringList after;
        // New ids are not known in advance, so an id missing from `before` is written as "new" to
        // compare positions. It is also remembered, and if it turns up in a later case it is
        // skipped and not counted as that case's note.
        for (const QString &id : topicLinks().split('|')) {
            if (earlier.contains(id))
                continue;
            if (!before.contains(id))
                earlier << id;
            after << (before.contains(id) ? id : QStringLiteral("new"));
        }
        ASSERT_EQ(after.size(), 3) << topicLinks().toStdString();
        EXPECT_EQ(after.join('|'), c.topicLinksAfter);
        // The new note may be open for typing; editing is ended before the next case replaces the
        // roots and opens the pane again.
        p.noteTableView()->endEditing(true);
    }
    // The preference outlives the test, so it is removed rather than left at the last case's value
    // for the tests that follow.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(
        NoteSearchViewController::kInsertAfterFocusKey);
}
