// The outline's and the map's selections side by side: rows selected in the outline select the same
// notes on the map (and no copy bounces back), a map node the outline does not list clears its
// current row, and the selection tools follow what is selected and whether it may be edited.
#include "notebook/NotebookPaneFixture.h"

#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "model/CvModelTool.h"
#include "outline/OutlineNotifications.h"
#include "platform/uikit/Button.h"
#include "support/FakeNoteEditability.h"

#include <gtest/gtest.h>

using notebooktest::NotebookPaneTest;

namespace {

// Selects notes in one view and checks what the other view and the tool buttons make of it. Setup
// gives the notebook three notes, and openBoth shows the outline and the map together. Rows are
// picked through selectRows, which needs the pane to be open and, for several rows, in the mode
// that edit turns on. The map is read back as note ids, so the two views can be compared although
// their items differ.
class NotebookPaneSelectionTest : public NotebookPaneTest
{
protected:
    void SetUp() override
    {
        NotebookPaneTest::SetUp();
        note("n3", "Ash");
        tool()->getTopicFromId(QStringLiteral("T1"))->setMindlinks("n1|n2|n3");
    }
    NoteSearchViewController &openBoth()
    {
        // The setting is written before the pane opens, and the second that follows lets both
        // views finish loading.
        fnd::UserDefaults::standardUserDefaults().setBool(
            true, NoteSearchViewController::kNoteViewMixModeKey);
        NoteSearchViewController &p = open(800);
        advance(1000);
        return p;
    }
    // The rows selected as clicks in the multi-selection mode select them: the outline selects
    // each and tells its pane.
    void selectRows(std::initializer_list<int> rows)
    {
        DigestTableView &outline = *pane->noteTableView();
        for (int row : rows) {
            // The two calls stand for one click: the first marks the row, the second reports it.
            // The report comes after the mark, so the pane finds the row already selected.
            const ui::IndexPath path = ui::IndexPath::forRow(row, 0);
            outline.selectRowAtIndexPath(path, false, ui::TableView::ScrollPosition::None);
            outline.didSelectRowAtIndexPath(&outline, path);
        }
    }
    // The ids come in the map's own order, so a caller who cares just about which notes are
    // selected has to sort them.
    QStringList mapSelection() const
    {
        QStringList ids;
        for (const MindMapSelEntry &e : pane->mindmapView()->selViewLst())
            ids << e.note->note()->noteid();
        return ids;
    }
    // The result is null when the map has no node for the note, so a case checks it before
    // building a selection from it.
    std::shared_ptr<MindMapNote> node(const QString &noteid) const
    {
        for (const auto &n : pane->mindmapView()->notes())
            if (n->note() && n->note()->noteid() == noteid)
                return n;
        return nullptr;
    }

    vltest::FakeNoteEditability editability;
};

} // namespace

TEST_F(NotebookPaneSelectionTest, RowsSelectedInTheOutlineSelectTheSameNotesOnTheMapWithoutBouncingBack)
{
    NoteSearchViewController &p = openBoth();
    ASSERT_TRUE(p.noteTableView() && p.mindmapView());
    p.edit();
    advance(1000);
    selectRows({ 0, 1, 2 });
    QStringList selected = mapSelection();
    selected.sort();
    EXPECT_EQ(selected, (QStringList { "n1", "n2", "n3" }));
    // A selection sent back by the map could have changed the rows; all three are still selected.
    EXPECT_EQ(p.noteTableView()->indexPathsForSelectedRows().size(), 3)
        << "the map's answer did not come back";
    // With 3 of 3 rows selected the button offers to clear the selection.
    EXPECT_EQ(p.views().selallBtn->titleForState(ui::ControlStateNormal), "NONE");
    EXPECT_TRUE(p.views().mergeBtn->isEnabled());
    advance(200);
    EXPECT_FALSE(p.views().indentBtn->isHidden()) << "an editable selection in the mode can be indented";
}

TEST_F(NotebookPaneSelectionTest, AMapNodeTheOutlineDoesNotListClearsItsCurrentRow)
{
    NoteSearchViewController &p = openBoth();
    // The search narrows the outline to Oak while the map keeps its node for n2, which gives a
    // note that one view has and the other lacks.
    p.setSearchText(QStringLiteral("Oak"));
    p.loadNotes();
    advance(1000);
    ASSERT_EQ(p.noteTableView()->infoLst().size(), 1);
    // The current row is set first, so its clearing can be seen.
    p.noteTableView()->setSelIndexPath(ui::IndexPath::forRow(0, 0));
    ASSERT_TRUE(node("n2"));
    p.mindmapView()->setSelViewLst({ MindMapSelEntry { node("n2"), nullptr } });
    EXPECT_FALSE(p.noteTableView()->selIndexPath().has_value());

    p.mindmapView()->setSelViewLst({ MindMapSelEntry { node("n1"), nullptr } });
    ASSERT_TRUE(p.noteTableView()->selIndexPath().has_value()) << "a listed note becomes the current row";
    EXPECT_EQ(p.noteTableView()->selIndexPath()->row, 0);
}

TEST_F(NotebookPaneSelectionTest, TheToolsFollowTheSelectionAndWhetherItMayBeEdited)
{
    // The three flags follow separate rules: merging needs at least two editable notes, changing
    // needs at least one, and copying or linking needs a selection whether or not it may be
    // edited. Two notes that can't be edited thus leave copying alone enabled.
    struct Case
    {
        const char *why;
        std::initializer_list<int> rows;
        bool editable;
        const char *selectAll;
        bool merge, change, copy;
    };
    const Case cases[] = {
        { "nothing", {}, true, "ALL", false, false, false },
        { "one of three", { 0 }, true, "ALL", false, true, true },
        { "two editable", { 0, 1 }, true, "ALL", true, true, true },
        { "every row", { 0, 1, 2 }, true, "NONE", true, true, true },
        { "a note the reader keeps", { 0, 1 }, false, "ALL", false, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        NoteSearchViewController &p = open(800);
        advance(1000);
        // The answer is set before the rows are selected, so the tools are worked out from this
        // case's value.
        editability.editable = c.editable;
        p.edit();
        // Waiting first means that the rows selected next belong to the reloaded outline.
        advance(300); // the outline reloads in the mode
        selectRows(c.rows);
        const NotebookPaneViews &v = p.views();
        EXPECT_EQ(v.selallBtn->titleForState(ui::ControlStateNormal), c.selectAll);
        EXPECT_EQ(v.mergeBtn->isEnabled(), c.merge);
        for (ui::Button *tool : { v.hideBtn.get(), v.deleteBtn.get(), v.regroupBtn.get(), v.colorBtn.get(),
                 v.tagBtn.get(), v.cutBtn.get() })
            EXPECT_EQ(tool->isEnabled(), c.change);
        EXPECT_EQ(v.copytoBtn->isEnabled(), c.copy);
        EXPECT_EQ(v.linkBtn->isEnabled(), c.copy);
        // The indent buttons are checked 200 ms later than the other tools, as they follow the
        // selection with a delay.
        advance(200);
        EXPECT_EQ(!v.indentBtn->isHidden(), c.change);
        EXPECT_EQ(!v.outdentBtn->isHidden(), c.change);
    }
}
