// Deleting the reader's focus note (at once from the menu, or after the warning), hiding a note
// and its subtree from the notebook or showing them again, and clearing the focus.
#include "reader/HighlightFixture.h"

#include "drawing/HighlightViewController.h"
#include "model/ModelNotifications.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/Window.h"
#include "reader/DrawingEditor.h"
#include "reader/ReaderLasso.h"
#include "reader/SelectionCommands.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace vltest;

namespace {

// QCoreApplication::translate returns the key itself when no translation is installed, so the
// expected texts can be computed with or without a loaded catalogue.
QString localized(const char *key)
{
    return QCoreApplication::translate("Localizable", key);
}

// The tests store notes through the inherited helpers, focus one with setPdfFocusNote, run a
// command and then compare the reader's state with what a fresh read of the store gives. Checking
// both sides matters because a note can be gone from the pages while its row is still on disk, or
// the reverse.
class DeleteTest : public HighlightTest
{
protected:
    void TearDown() override
    {
        // A failed ASSERT leaves its test early, possibly with the warning still open. It is
        // closed here, before the base fixture is torn down; -1 matches neither of the warning's
        // buttons, 0 and 1.
        if (reader->selectionCommands().deleteNoteAlert())
            reader->selectionCommands().deleteNoteAlert()->dismissWithButtonIndex(-1);
        HighlightTest::TearDown();
    }
    // Order and repeats are kept, so comparing the result with a list checks the sequence and the
    // number of the notifications as well as their names.
    QStringList postedNames() const
    {
        QStringList names;
        for (const fnd::Notification &n : posted)
            names << n.name();
        return names;
    }
    // The note is in the store file (read through a fresh context).
    bool inStore(const QString &noteid) const { return noteOnDisk(noteid) != nullptr; }
};

} // namespace

// The menu's path has no question in between: when performMenuAction returns, the page, the store
// and the focus have all let go of the note. The reload that comes later is then tested on its
// own.
TEST_F(DeleteTest, TheMenusDeleteAsksNothingAndTheNoteLeavesThePagesAtOnceAndTheRefreshFollows)
{
    const auto note = storedNote(3, 1);
    const QString id = note->noteid();
    showPages();
    // Without this precondition the later check that the page dropped the note would pass even if
    // the page had never shown it.
    ASSERT_TRUE(pageView(3)->bookNotes().contains(note));
    reader->setPdfFocusNote(note);
    settle();
    // Storing, showing and focusing may post notifications too; clearing here leaves just those of
    // the deletion to compare.
    posted.clear();

    ASSERT_TRUE(reader->performMenuAction("delHighlight:", {}));
    EXPECT_EQ(reader->selectionCommands().deleteNoteAlert(), nullptr) << "no question";
    EXPECT_EQ(reader->highlightAlert(), nullptr);
    EXPECT_FALSE(pageView(3)->bookNotes().contains(note));
    EXPECT_FALSE(inStore(id));
    EXPECT_EQ(reader->pdfFocusNote(), nullptr);
    EXPECT_EQ(postedNames(), QStringList({ "ReloadDigestNotes", "RefreshAfterDBChange" }));
    EXPECT_EQ(posted.last().value("topicid").toString(), "T1");
    // The pointers are compared, so receivers get the very object that was deleted, although its
    // row can no longer be read from the store.
    EXPECT_EQ(posted.last().value("note").value<std::shared_ptr<CvBookNote>>(), note);
    // The announcement itself may reload at once (the refresh rules); one more reload follows: a
    // page still holding the note drops it then.
    pageView(3)->setBookNotes({ note });
    // The two steps close in on the delay from both sides: after 0.09 s the note put back by hand
    // is still there, and 0.01 s more completes the 0.1 s.
    advance(0.09);
    EXPECT_TRUE(pageView(3)->bookNotes().contains(note));
    advance(0.01);
    EXPECT_FALSE(pageView(3)->bookNotes().contains(note)) << "the pages reload 0.1 s later";
}

// One note serves all the cases, so their order matters: the two answers that keep it come first
// and the deleting one last. A case added after that would start without a stored note.
TEST_F(DeleteTest, TheWarningsOkButtonDeletesAndItsCancelButtonAndEscapeKeep)
{
    const auto note = storedNote(3, 1);
    ASSERT_TRUE(tool()->savedb());
    showPages();
    reader->setPdfFocusNote(note);
    struct Case
    {
        const char *why;
        int button; // -1: Escape
        bool kept;
    };
    const Case cases[] = {
        { "Escape keeps the note", -1, true },
        { "the second button cancels", 1, true },
        { "the first button (OKButton) deletes", 0, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        reader->selectionCommands().delayDelHighlight();
        const auto alert = reader->selectionCommands().deleteNoteAlert();
        // These two checks stop the test at once, because the lines below read the alert's title
        // and buttons.
        ASSERT_NE(alert, nullptr);
        ASSERT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->title(), localized("DeleteNoteWarningTitle"));
        EXPECT_EQ(alert->message(), localized("DeleteNoteWarning"));
        ASSERT_EQ(alert->actions().size(), 2);
        EXPECT_EQ(alert->actions().at(0).title, localized("OKButton"));
        EXPECT_EQ(alert->actions().at(1).title, localized("CancelButton"));
        EXPECT_TRUE(inStore(note->noteid())) << "asking deletes nothing yet";
        // Escape goes as a key press through the reader's window, which also tests that the key
        // reaches the warning; the button cases answer the alert directly.
        if (c.button < 0)
            reader->view()->window()->sendKeyPress(ui::KeyCommand::kInputEscape, 0, false, 0);
        else
            alert->dismissWithButtonIndex(c.button);
        EXPECT_EQ(reader->selectionCommands().deleteNoteAlert(), nullptr) << "any answer closes the warning";
        EXPECT_EQ(inStore(note->noteid()), c.kept);
    }
}

// The showHighlight call flips the hidden flag, so hiddenBefore decides whether a case shows or
// hides. The tag is expected when three things meet: automatic hiding is on, the note is being
// shown, and it has neither title nor comment. The other four rows each break one of these.
TEST_F(DeleteTest, ShowingABareHighlightUnderAutoHidingTagsItAndNothingElseIsTagged)
{
    const QString tag = SelectionCommands::kNonAutohideTag;
    ASSERT_EQ(tag, "#vellorance_non_autohide");
    struct Case
    {
        const char *why;
        bool autoHide;
        bool hiddenBefore;
        QVariantMap values;
        bool tagged;
    };
    const QVariantList comment { QVariantMap { { "text", "a comment" }, { "type", "TextNote" } } };
    const Case cases[] = {
        { "a bare highlight shown under automatic hiding", true, true, {}, true },
        { "a titled note needs no tag", true, true, { { "notetitle", "Title" } }, false },
        { "a commented note needs no tag", true, true, { { "notes", comment } }, false },
        { "hiding never tags", true, false, {}, false },
        { "without automatic hiding no tag", false, true, {}, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        hideHighlightsInNotebook(c.autoHide);
        const auto note = storedNote(3, 1, c.values);
        // The flag is set in memory; the stored note read below must carry the opposite value, so
        // the flip and its save are checked together.
        note->setHidden(c.hiddenBefore);
        reader->setPdfFocusNote(note);
        reader->selectionCommands().showHighlight({});
        const auto stored = diskNote(note->noteid());
        ASSERT_TRUE(stored) << "on disk when the call returns";
        EXPECT_EQ(stored->hidden(), !c.hiddenBefore);
        EXPECT_EQ(stored->hashtags().contains(tag), c.tagged);
        reader->setPdfFocusNote(nullptr);
        settle();
    }
}

// Both notes start out shown, so the calls on the focused parent run hide, undo, hide, show, and
// the child has to follow at each step.
TEST_F(DeleteTest, ASubtreeIsHiddenAndShownAsOneUndoStepAnnouncedByTheReadersView)
{
    hideHighlightsInNotebook(true);
    const auto child = storedNote(3, 1);
    const auto parent = storedNote(3, 2);
    parent->addChild(child);
    ASSERT_TRUE(tool()->savedb());
    reader->setPdfFocusNote(parent);
    QList<const void *> senders;
    const auto id = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kRefreshAfterDBChange, nullptr, [&](const fnd::Notification &n) { senders << n.sender(); });
    reader->selectionCommands().showHighlight({});
    // The handler is removed before the undo and the later calls, so senders holds the
    // announcements of the first hiding alone. It also captures a local list by reference and must
    // not outlive it.
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    EXPECT_TRUE(diskNote(parent->noteid())->hidden()) << "on disk when the call returns";
    const auto childStored = diskNote(child->noteid());
    EXPECT_TRUE(childStored->hidden());
    EXPECT_FALSE(childStored->hashtags().contains(SelectionCommands::kNonAutohideTag)) << "hiding never tags";
    ASSERT_EQ(senders.size(), 1);
    EXPECT_EQ(senders.first(), static_cast<const void *>(reader->pagingScrollView()))
        << "posted by the reader's view, so the reader does not reload for it";
    // undoAction() does more than name the step: it undoes it, as the next two checks on the
    // stored notes show.
    EXPECT_EQ(undoAction(), "hideMultiNotes");
    EXPECT_FALSE(diskNote(parent->noteid())->hidden()) << "the undo is on disk at once";
    EXPECT_FALSE(diskNote(child->noteid())->hidden()) << "one step for the whole subtree";

    reader->selectionCommands().showHighlight({}); // hide again
    reader->selectionCommands().showHighlight(
        {}); // and show: the bare child is tagged, the parent with a child not
    const auto childShown = diskNote(child->noteid());
    EXPECT_FALSE(childShown->hidden());
    EXPECT_TRUE(childShown->hashtags().contains(SelectionCommands::kNonAutohideTag));
    EXPECT_FALSE(diskNote(parent->noteid())->hashtags().contains(SelectionCommands::kNonAutohideTag));
}

TEST_F(DeleteTest, ClearingTheFocusEndsTheDrawingEditorAndTheLasso)
{
    const auto note = storedNote(3, 1);
    ASSERT_TRUE(tool()->savedb());
    showPages();
    reader->setPdfFocusNote(note);
    reader->drawingEditor().setEditor(std::make_shared<HighlightViewController>());
    reader->lasso().beginLasso({ 100, 100 });
    // The lasso must really be open here, or the null check after clearFocus would prove nothing.
    ASSERT_TRUE(reader->lasso().lassoView());
    reader->selectionCommands().clearFocus();
    EXPECT_EQ(reader->pdfFocusNote(), nullptr);
    EXPECT_EQ(reader->highlightViewController(), nullptr);
    EXPECT_EQ(reader->lasso().lassoView(), nullptr);
    EXPECT_TRUE(inStore(note->noteid())) << "clearing the focus deletes nothing";
}
