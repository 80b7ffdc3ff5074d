// The notebook pane's multi-edit mode: the nine-item edit menu and which items it disables, the
// one-time hint at the edit-menu button, the commands the outline carries out for the selection,
// and cut and copy link filling the pasteboard and starting a drag.
#include "notebook/NotebookPaneFixture.h"

#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/Button.h"
#include "support/FakeNoteEditability.h"

#include <gtest/gtest.h>

using notebooktest::NotebookPaneTest;

namespace {

// The tests open the pane, usually switch it to the edit mode, select rows or map nodes, and call
// the commands directly. Results are read from the popover, the model, the pasteboard and the
// drags recorded by the fake host. The hint's key in the user defaults and the general pasteboard
// are shared between tests, so both are reset before each one.
class NotebookPaneEditModeTest : public NotebookPaneTest
{
protected:
    void SetUp() override
    {
        NotebookPaneTest::SetUp();
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(
            NoteSearchViewController::kEditMenuPromptedKey);
        ui::Pasteboard::generalPasteboard()->setItems({});
    }
    NoteSearchViewController &openEditing(qreal width = 800)
    {
        NoteSearchViewController &p = open(width);
        // The first loads finish before the mode starts. edit() is a toggle, so this helper relies
        // on open() giving a pane that is not in the mode yet.
        advance(1000);
        p.edit();
        advance(300);
        return p;
    }
    void selectRows(std::initializer_list<int> rows)
    {
        // The calls add up to one selection. The tests make them after openEditing, when the
        // outline already accepts several rows.
        for (int row : rows)
            pane->noteTableView()->selectRowAtIndexPath(
                ui::IndexPath::forRow(row, 0), false, ui::TableView::ScrollPosition::None);
    }
    QVariantList menuItems() const
    {
        // Another controller in the popover gives an empty list, so the count check fails instead
        // of the cast being used. The popover itself must exist, which the caller asserts first.
        auto *menu = dynamic_cast<CvUIMenuController *>(pane->popover()->contentViewController());
        return menu ? menu->commandTable : QVariantList();
    }

    vltest::FakeNoteEditability editability;
};

} // namespace

TEST_F(NotebookPaneEditModeTest, TheEditMenuAlwaysListsNineItemsDisabledByTheSelection)
{
    struct Case
    {
        const char *why;
        std::initializer_list<int> rows;
        bool editable;
        QList<bool> enabled; // colour, hashtag, merge, group, link, cut, copy to, delete, hide
    };
    // Merge is the one item that needs a second note: with one row only index 2 is off. When the
    // notes may not be changed, only indexes 4 and 6 stay on, link and copy to, which leave the
    // notes as they are.
    const Case cases[] = {
        { "nothing selected", {}, true, { false, false, false, false, false, false, false, false, false } },
        { "one note", { 0 }, true, { true, true, false, true, true, true, true, true, true } },
        { "two notes", { 0, 1 }, true, { true, true, true, true, true, true, true, true, true } },
        { "a note the reader keeps", { 0, 1 }, false,
            { false, false, false, false, true, false, true, false, false } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        NoteSearchViewController &p = openEditing();
        // Set before the menu is built. The case with false comes last, so no later round opens
        // its pane with it.
        editability.editable = c.editable;
        selectRows(c.rows);
        p.editMenu(p.views().editmenuBtn.get());
        ASSERT_NE(p.popover(), nullptr);
        // The size is the same in each case, because disabled items stay in the list.
        EXPECT_EQ(p.popover()->popoverPreferContentSize(), QSizeF(300, 396));
        const QVariantList items = menuItems();
        ASSERT_EQ(items.size(), 9);
        QList<bool> enabled;
        // Items carry a "disabled" flag, so it is inverted to match the table. An item without the
        // key counts as enabled.
        for (const QVariant &item : items)
            enabled << !item.toMap().value("disabled").toBool();
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(items.at(0).toMap().value("title"), "Color");
        EXPECT_EQ(items.at(8).toMap().value("title"), "Hide");
    }
}

TEST_F(NotebookPaneEditModeTest, TheHintPointsAtTheEditMenuButtonOnce)
{
    NoteSearchViewController &p = openEditing(449);
    ASSERT_FALSE(p.views().editmenuBtn->isHidden()) << "narrow: the menu button stands for the tools";
    EXPECT_NE(p.bookToolTip(), nullptr);
    EXPECT_TRUE(
        fnd::UserDefaults::standardUserDefaults().boolForKey(NoteSearchViewController::kEditMenuPromptedKey));
    // With the first hint gone, a tip found below could only be a new one. The two edit() calls
    // leave the mode and enter it again.
    p.dismissBookTips();
    p.edit();
    p.edit();
    EXPECT_EQ(p.bookToolTip(), nullptr) << "never again";
}

TEST_F(NotebookPaneEditModeTest, TheSelectAllButtonShowsOnlyInTheMode)
{
    NoteSearchViewController &p = open(800);
    advance(1000);
    EXPECT_TRUE(p.views().selallBtn->isHidden());
    // No time passes before the checks, so the button has to follow the toggle at once.
    p.edit();
    EXPECT_FALSE(p.views().selallBtn->isHidden());
    EXPECT_FALSE(p.views().selallBack->isHidden());
    p.edit();
    EXPECT_TRUE(p.views().selallBtn->isHidden());
}

TEST_F(NotebookPaneEditModeTest, MergeAndGroupAreCarriedOutByTheOutline)
{
    NoteSearchViewController &p = openEditing();
    selectRows({ 0, 1 });
    p.regroup(nullptr);
    // The notebook's links go from "n1|n2" to the id of one new note, and that note's own links
    // become "n1|n2". The count alone would not prove this, since an empty string also splits into
    // one part, so the id is looked up as well.
    const QStringList roots = tool()->getTopicFromId("T1")->mindlinks().split('|');
    ASSERT_EQ(roots.size(), 1) << "one group note holds both";
    EXPECT_EQ(tool()->getNoteFromId(roots.first())->mindlinks(), "n1|n2");
}

TEST_F(NotebookPaneEditModeTest, CopyLinkPutsTheNoteLinkBesideItsTextsAndStartsADrag)
{
    note("n3", "Lamp", { { "highlight_text", "foxes under the lamp" } });
    // The links are extended before the pane opens, so n3 is listed third, which is row 2 counted
    // from zero.
    tool()->getTopicFromId("T1")->setMindlinks("n1|n2|n3");
    NoteSearchViewController &p = openEditing();
    selectRows({ 2 });
    p.copylink(nullptr);
    const QList<QVariantMap> items = ui::Pasteboard::generalPasteboard()->items();
    // The link and the text are two types of one item, not two items.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().value(ui::PasteboardType::kNoteLink).toByteArray(), "revuvivudivud://note/n3");
    EXPECT_TRUE(QString::fromUtf8(items.first().value(ui::PasteboardType::kUTF8PlainText).toByteArray())
                    .startsWith("Lamp\n\n"));
    ASSERT_EQ(host.drags.size(), 1);
    EXPECT_FALSE(host.drags.first().cut);
}

TEST_F(NotebookPaneEditModeTest, CuttingInTheOutlineWithoutARowEmptiesThePasteboardAndDragsFromTheMiddle)
{
    // The setup has already emptied the pasteboard. Without this text the count of 0 below would
    // prove nothing about the command.
    ui::Pasteboard::generalPasteboard()->setString("before");
    NoteSearchViewController &p = open(800);
    advance(1000);
    p.cutnote(nullptr);
    EXPECT_EQ(ui::Pasteboard::generalPasteboard()->numberOfItems(), 0);
    ASSERT_EQ(host.drags.size(), 1);
    EXPECT_TRUE(host.drags.first().cut);
    const QPointF middle = p.view()->convertPointTo(p.view()->bounds().center(), nullptr);
    EXPECT_EQ(host.drags.first().point, middle);
}

TEST_F(NotebookPaneEditModeTest, CuttingMapNodesAnchorsTheDragAtTheFirstOnScreen)
{
    // The view mode is read from the defaults, so it is set before the pane opens in order to get
    // the map.
    fnd::UserDefaults::standardUserDefaults().setInteger(1, NoteSearchViewController::kNoteViewModeKey);
    NoteSearchViewController &p = open(800);
    advance(1000);
    MindMapCanvas *canvas = p.mindmapView();
    ASSERT_TRUE(canvas);
    ASSERT_EQ(canvas->notes().size(), 2);
    QList<MindMapSelEntry> both;
    for (const auto &node : canvas->notes())
        both.append({ node, nullptr });
    canvas->setSelViewLst(both);
    // The anchor depends on the order of the selection, so the order is read back from the canvas
    // and not assumed to be that of the list passed in.
    const QList<MindMapSelEntry> order = canvas->selViewLst();
    p.cutnote(nullptr);
    EXPECT_EQ(ui::Pasteboard::generalPasteboard()->numberOfItems(), 2);
    ASSERT_EQ(host.drags.size(), 1);
    ui::View *paneView = p.view();
    QRectF first;
    for (const MindMapSelEntry &e : order) {
        // The frame is clipped to the pane, and a node wholly outside gives an empty rectangle and
        // is passed over. A node from x 780 to 880 in a pane 800 wide is clipped to 780–800, so
        // the drag starts at x 790, not 830.
        first = canvas->convertRectTo(e.note->frame(), paneView).intersected(paneView->bounds());
        if (!first.isEmpty())
            break;
    }
    // With no selected node on screen, the drag starts from the middle of the pane.
    const QRectF anchor = first.isEmpty() ? paneView->bounds() : first;
    EXPECT_EQ(host.drags.first().point, paneView->convertPointTo(anchor.center(), nullptr));

    // Without a selection the pasteboard keeps what it holds.
    ui::Pasteboard::generalPasteboard()->setString("kept");
    // The map differs here from the outline, where a cut without a row empties the pasteboard.
    canvas->emptySelection();
    p.cutnote(nullptr);
    EXPECT_EQ(ui::Pasteboard::generalPasteboard()->numberOfItems(), 1);
}

TEST_F(NotebookPaneEditModeTest, TagsGoToTheSelectedNotesThroughTheHashtagEditor)
{
    NoteSearchViewController &p = openEditing();
    selectRows({ 0, 1 });
    p.multitag(nullptr);
    ASSERT_NE(p.popover(), nullptr);
    EXPECT_TRUE(p.popover()->preferDialogPresent());
    ASSERT_EQ(host.taggedNotes.size(), 2);
    EXPECT_EQ(host.taggedNotes.at(0)->noteid(), "n1");
    // The host's callback plays the part of the editor reporting that it is done, and the pane
    // answers by closing the popover.
    host.tagsDone();
    EXPECT_EQ(p.popover(), nullptr) << "done closes it";
}
