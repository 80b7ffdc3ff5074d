// The notebook pane's sort and options menu: its sections and items for the views shown and the
// notebook's kind, the ticks, the settings stored at once and the menu reopened only when it was
// open, and hiding the notebook's bare highlights in one undo step.
#include "notebook/NotebookPaneFixture.h"

#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "model/CvModelTool.h"
#include "model/CvUndoManager.h"
#include "platform/uikit/Button.h"
#include "support/FakeNoteEditability.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using notebooktest::NotebookPaneTest;

namespace {

// Calls the pane's menu actions directly and reads the outcome in two places: the open menu's
// command table for items and ticks, and the records on disk for what was stored. A test sets up
// the notebook first, opens the pane with both views, usually opens the menu, then toggles an item
// and compares. titles() and ticked() need an open menu, since they use menu() without a null
// check, while storedOptions() works with the menu closed.
class NotebookPaneSortMenuTest : public NotebookPaneTest
{
protected:
    NoteSearchViewController &openBoth()
    {
        // Stored before the pane opens, so that it opens with the choice in place; 800 points is
        // above the 640 from which both views fit.
        fnd::UserDefaults::standardUserDefaults().setBool(
            true, NoteSearchViewController::kNoteViewMixModeKey);
        NoteSearchViewController &p = open(800);
        advance(1000);
        return p;
    }
    // Null both when no popover is open and when the popover shows something else, so one null
    // check covers both.
    CvUIMenuController *menu() const
    {
        return pane->popover() ? dynamic_cast<CvUIMenuController *>(pane->popover()->contentViewController())
                               : nullptr;
    }
    QStringList titles() const
    {
        QStringList out;
        for (const QVariant &item : menu()->commandTable)
            out << item.toMap().value("title").toString();
        return out;
    }
    // A title missing from the table fails the test as well as returning false; otherwise
    // EXPECT_FALSE(ticked(...)) would pass on a misspelt title.
    bool ticked(const QString &title) const
    {
        for (const QVariant &item : menu()->commandTable)
            if (item.toMap().value("title") == title)
                return item.toMap().value("checked").toBool();
        ADD_FAILURE() << "no item " << title.toStdString();
        return false;
    }
    // Read from disk, so an option changed only in memory does not show. Text that is empty or no
    // JSON object gives an empty map, in which an option reads as false.
    QVariantMap storedOptions() const
    {
        const auto topic = topicOnDisk("T1");
        return QJsonDocument::fromJson(topic->value("forumowner").toString().toUtf8())
            .object()
            .toVariantMap();
    }

    vltest::FakeNoteEditability editability;
};

} // namespace

TEST_F(NotebookPaneSortMenuTest, OnesOwnNotebookInBothViewsListsTwelveItemsInThreeSections)
{
    NoteSearchViewController &p = openBoth();
    p.sortMenu(p.views().sortBtn.get());
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(titles(),
        (QStringList { "Sort outline root by page order", "Sort outline root by note date", "Expand all",
            "Collapse all", "Arrange Mindmap", "Vertical Map Layout", "Toggle outline snippet mode",
            "Toggle mindmap snippet mode", "Hide Highlights", "Hide Scribble",
            "Always insert new after focus item", "Automatically insert new notes into repetition queue" }));
    ASSERT_EQ(menu()->sections.size(), 3);
    // Sections index into the one flat table: offset 5 is "Vertical Map Layout", and the last
    // section's 4 items out of 12 begin at index 8, "Hide Highlights".
    EXPECT_EQ(menu()->sections.at(1).toMap().value("offset").toInt(), 5);
    EXPECT_EQ(menu()->sections.at(2).toMap().value("count").toInt(), 4);
    EXPECT_EQ(p.popover()->popoverPreferContentSize(), QSizeF(300, 618));
}

TEST_F(NotebookPaneSortMenuTest, ASharedNotebookHasNoHidingItems)
{
    tool()->getTopicFromId("T1")->setValue("forumid", "F1");
    NoteSearchViewController &p = openBoth();
    // The menu opens without a sender too; titles() below depends on it.
    p.sortMenu(nullptr);
    EXPECT_FALSE(titles().contains("Hide Highlights"));
    EXPECT_FALSE(titles().contains("Hide Scribble"));
    // The twelve items of one's own notebook less the two hiding items, so nothing else went
    // missing.
    EXPECT_EQ(titles().size(), 10);
}

TEST_F(NotebookPaneSortMenuTest, AnUnknownMapStyleShowsUntickedAndBecomesTheDefault)
{
    tool()->getTopicFromId("T1")->setMapStyle(2);
    NoteSearchViewController &p = openBoth();
    p.sortMenu(p.views().sortBtn.get());
    // 2 is non-zero yet unticked: the tick is for style 1, not for just any non-zero value.
    EXPECT_FALSE(ticked("Vertical Map Layout"));
    // The stored style goes from 2 to 0 here and from 0 to 1 at the next call.
    p.toggleVerticalMindmap(nullptr);
    EXPECT_EQ(topicOnDisk("T1")->value("privateforum").toInt(), 0);
    ASSERT_NE(menu(), nullptr) << "the menu was open: it shows again";
    p.toggleVerticalMindmap(nullptr);
    EXPECT_TRUE(ticked("Vertical Map Layout"));
    EXPECT_EQ(topicOnDisk("T1")->value("privateforum").toInt(), 1);

    // With the popover gone the toggle has no menu to show again. The style it stores this time is
    // not checked.
    p.dismissPopover(false);
    p.toggleVerticalMindmap(nullptr);
    EXPECT_EQ(p.popover(), nullptr) << "a closed menu stays closed";
}

TEST_F(NotebookPaneSortMenuTest, HideHighlightsHidesOnlyBareHighlightsInOneUndoStep)
{
    note("n3", "", { { "mindlinks", "" } }); // bare
    note("n4", "", { { "mindlinks", "n5" } }); // has a child
    note("n5", ""); // bare, but under n4
    note("n6", "")->setNotes({ QVariantMap { { "type", "TextNote" }, { "text", "c" } } }); // a comment
    // n5 is left out of the notebook's own list, so it can be reached only through n4's mindlinks;
    // hiding it shows that the whole tree is walked.
    tool()->getTopicFromId("T1")->setMindlinks("n1|n2|n3|n4|n6");
    ASSERT_TRUE(tool()->savedb());
    NoteSearchViewController &p = openBoth();
    p.sortMenu(p.views().sortBtn.get());
    p.toggleHideHighlights(nullptr);
    EXPECT_TRUE(storedOptions().value("HideHighlights").toBool());
    // Looks at the disk, so it also proves that the toggle saved. A zindex of 0 counts as shown;
    // only negative values are hidden.
    const auto hidden = [this](const char *id) { return noteOnDisk(id)->value("zindex").toInt() < 0; };
    EXPECT_TRUE(hidden("n3"));
    EXPECT_TRUE(hidden("n5"));
    EXPECT_FALSE(hidden("n1")) << "a title";
    EXPECT_FALSE(hidden("n4")) << "children";
    EXPECT_FALSE(hidden("n6")) << "a comment";
    EXPECT_FALSE(p.views().hiddenNotesBtn->isHidden());
    EXPECT_TRUE(ticked("Hide Highlights"));

    // A single undo has to bring back both notes. They are checked in the model this time, not on
    // disk.
    CvUndoManager::sharedInstance()->undo();
    EXPECT_FALSE(tool()->getNoteFromId("n3")->hidden()) << "one step brings both back";
    EXPECT_FALSE(tool()->getNoteFromId("n5")->hidden());
}

TEST_F(NotebookPaneSortMenuTest, TheRepetitionOptionIsStoredAtOnce)
{
    NoteSearchViewController &p = openBoth();
    // Called with no menu open. The test never saves, so the value read from disk after each call
    // was stored by the call itself.
    p.insertIntoRepetition(nullptr);
    EXPECT_TRUE(storedOptions().value("AutoRepetition").toBool());
    p.insertIntoRepetition(nullptr);
    EXPECT_FALSE(storedOptions().value("AutoRepetition").toBool());
    EXPECT_EQ(p.popover(), nullptr);
}
