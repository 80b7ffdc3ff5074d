// Clicks on the map as a person makes them: a node answers by region (expand switch, link mark,
// page badge, body), a second click right after its menu went away edits the clicked text, an
// empty spot clears the selection or shows the reader's bars, a double click edits or makes a
// new note, and the rubber band reads its nodes column by column.
#include "MindMapTapsFixture.h"

#include "base/views/StudyWorkspaceState.h"
#include "model/ModelNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "platform/uikit/PopupMenu.h"

using namespace mindmaptest;

namespace {

class FakeWorkspace : public StudyWorkspaceState
{
public:
    FakeWorkspace() { setCurrent(this); }
    ~FakeWorkspace() override { setCurrent(nullptr); }
    StudyDisplayMode displayMode() const override { return mode; }
    void setDisplayMode(StudyDisplayMode m) override { mode = m; }
    StudyDisplayMode mode = StudyDisplayMode::NotebookOnly;
};

} // namespace

class MindMapCanvasTapsTest : public MindMapTapsTest
{
protected:
    // Every OpenBookDigestView posted from now on, by its "noteid".
    QStringList openedNotes() { return m_opened; }
    void watchOpens()
    {
        fnd::NotificationCenter::defaultCenter().addObserver(this, notif::kOpenBookDigestView, nullptr,
            [this](const fnd::Notification &n) { m_opened << n.value("noteid").toString(); });
    }
    QStringList m_opened;
};

TEST_F(MindMapCanvasTapsTest, TheSwitchCollapsesTheWholeBranchAndReopensOnlyTheNode)
{
    note("a", 1, { { "notetitle", "Alpha" }, { "mindlinks", "b" }, { "mindpos", "0,0;;;" } });
    note("b", 2, { { "notetitle", "Beta" }, { "mindlinks", "c" } });
    note("c", 3, { { "notetitle", "Gamma" } });
    note("leaf", 4, { { "notetitle", "Leaf" }, { "mindpos", "0,900;;;" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    const auto a = nodeOf("a");
    // 30 points beside the switch still reaches it.
    tap(inWindow(a->switchBound().center() + QPointF(30, 0)));
    wait(0.5);
    EXPECT_FALSE(a->expandSwitch());
    EXPECT_TRUE(nodeOf("c")->isHidden());
    EXPECT_EQ(rows("select noteid, mindclose from e_BookNote where noteid in ('a','b','c') order by noteid"),
        (QStringList { "a|1", "b|1", "c|1" }))
        << "collapsing closes every descendant";

    tap(inWindow(a->switchBound().center()));
    wait(0.5);
    EXPECT_TRUE(a->expandSwitch());
    EXPECT_EQ(rows("select noteid, mindclose from e_BookNote where noteid in ('a','b','c') order by noteid"),
        (QStringList { "a|0", "b|1", "c|1" }))
        << "expanding reopens only the node";
    EXPECT_TRUE(canvas()->selViewLst().isEmpty()) << "the switch selects nothing";

    // A leaf has no switch: a click there falls through to the node, which is selected.
    const auto leaf = nodeOf("leaf");
    m_view->setContentOffset(leaf->frame().topLeft() - QPointF(200, 200));
    tap(inWindow(leaf->switchBound().center() + QPointF(-30, 0)));
    wait(0.5);
    ASSERT_EQ(canvas()->selViewLst().size(), 1);
    EXPECT_EQ(canvas()->selViewLst().first().note, leaf);
    EXPECT_TRUE(leaf->expandSwitch());
}

TEST_F(MindMapCanvasTapsTest, AClickAnswersByWhatItMeets)
{
    note("a", 1, { { "notetitle", "Alpha" }, { "mindpos", "0,0;;;" } });
    note("b", 2, { { "notetitle", "Beta" }, { "mindpos", "0,500;;;" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    const QPointF title = onLabel("a", 1);
    const QPointF empty(900, 100);

    // A click on a node selects it, and its menu opens a moment later, beside the node.
    tap(title);
    wait(0.1);
    EXPECT_EQ(ui::PopupMenu::shownMenu(), nullptr) << "not before a double click could come";
    wait(0.4);
    ASSERT_NE(ui::PopupMenu::shownMenu(), nullptr);
    EXPECT_EQ(canvas()->focusNote(), nodeOf("a"));
    const QRectF anchor = canvas()->lastContextMenuRect();
    EXPECT_NEAR(anchor.height(), canvas()->convertRectTo(nodeOf("a")->frame(), nullptr).height() + 10, 0.5);

    // The menu goes; a click on the title within 1 s edits it instead of opening the menu again.
    ui::PopupMenu::dismissShownMenu(false);
    wait(0.3);
    tap(title);
    wait(0.6);
    EXPECT_EQ(ui::PopupMenu::shownMenu(), nullptr);
    ASSERT_NE(editor(), nullptr) << "the second click edits";
    EXPECT_EQ(editor()->subIndexOfNote(), 1);
    endEditing();

    // After more than 1 s the menu opens again.
    tap(title);
    wait(0.5);
    ASSERT_NE(ui::PopupMenu::shownMenu(), nullptr);
    ui::PopupMenu::dismissShownMenu(false);
    wait(1.2);
    tap(title);
    wait(0.6);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_NE(ui::PopupMenu::shownMenu(), nullptr) << "the menu again";
    ui::PopupMenu::dismissShownMenu(false);

    // A lone click on nothing clears the selection, then shows or hides the reader's bars.
    tap(empty);
    wait(0.6);
    EXPECT_TRUE(canvas()->selViewLst().isEmpty());
    EXPECT_EQ(m_host.barToggles, 0) << "a click that cleared the selection did something";
    tap(empty);
    wait(0.2);
    EXPECT_EQ(m_host.barToggles, 0) << "not yet";
    wait(0.3);
    EXPECT_EQ(m_host.barToggles, 1);
    EXPECT_EQ(canvas()->notes().size(), 2);

    // A double click on nothing cancels that, and makes a note there.
    tap(empty, 2);
    wait(0.6);
    EXPECT_EQ(m_host.barToggles, 1);
    EXPECT_EQ(canvas()->notes().size(), 3);
}

TEST_F(MindMapCanvasTapsTest, InMultiSelectionAClickTogglesANodeWithoutAMenu)
{
    note("a", 1, { { "notetitle", "Alpha" }, { "mindpos", "0,0;;;" } });
    note("b", 2, { { "notetitle", "Beta" }, { "mindpos", "0,300;;;" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    // Shift-click starts the pane's multi-selection.
    m_app.shift = true;
    tap(onLabel("a", 1));
    m_app.shift = false;
    EXPECT_EQ(m_host.editToggles, 1);
    EXPECT_TRUE(canvas()->shiftMode());
    tap(onLabel("b", 1));
    wait(0.6);
    EXPECT_EQ(canvas()->selViewLst().size(), 2);
    tap(onLabel("a", 1));
    wait(0.6);
    ASSERT_EQ(canvas()->selViewLst().size(), 1);
    EXPECT_EQ(canvas()->selViewLst().first().note, nodeOf("b"));
    EXPECT_EQ(ui::PopupMenu::shownMenu(), nullptr) << "no menu in multi-selection";
}

TEST_F(MindMapCanvasTapsTest, ANodeTallerThanTheMapShowsAnchorsItsMenuAtTheClick)
{
    note("a", 1,
        { { "notetitle", "Tall" },
            { "highlight_text", QStringLiteral("words of a long excerpt ").repeated(150) },
            { "mindpos", "0,0;;;" } });
    ASSERT_TRUE(tool()->savedb());
    show(2);
    // The node covers the map from top to bottom.
    m_view->setContentOffset(QPointF(m_view->contentOffset().x(), nodeOf("a")->frame().top() * 2 + 100));
    ASSERT_GT(canvas()->convertRectTo(nodeOf("a")->frame(), nullptr).bottom(), 800);
    const QPointF at(300, 400);
    tap(at);
    wait(0.5);
    const QRectF anchor = canvas()->lastContextMenuRect();
    EXPECT_EQ(anchor, QRectF(at.x() - 5, at.y() - 5, 10, 10));
}

TEST_F(MindMapCanvasTapsTest, ALinkMarkOpensTheLinkedNoteAndTheNextClickDoesNotEdit)
{
    FakeWorkspace workspace;
    note("a", 1,
        { { "notetitle", "Source" }, { "mindpos", "0,0;;;" },
            { "notes",
                QVariantList {
                    QVariantMap { { "type", "TextNote" }, { "text", "revuvivudivud://note/t" } } } } });
    note("t", 2, { { "notetitle", "Target" }, { "bookmd5", "" }, { "mindpos", "0,900;;;" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    watchOpens();
    const auto a = nodeOf("a");
    QPointF mark;
    for (qreal y = a->frame().top(); y < a->frame().bottom() && mark.isNull(); y += 4)
        if (a->linkNoteFromPos(QPointF(a->frame().center().x(), y)))
            mark = QPointF(a->frame().center().x(), y);
    ASSERT_FALSE(mark.isNull()) << "the node shows its link";
    tap(inWindow(mark), 2);
    wait(0.6);
    ASSERT_FALSE(m_opened.isEmpty());
    EXPECT_EQ(m_opened.first(), "t") << "the linked note opens";
    EXPECT_EQ(editor(), nullptr) << "the second click does not edit";
    EXPECT_EQ(workspace.mode, StudyDisplayMode::NotebookOnly) << "the target's book is not in the library";
}

TEST_F(MindMapCanvasTapsTest, TheRubberBandReadsNodesColumnByColumn)
{
    note("a", 1, { { "notetitle", "A" }, { "mindpos", "0,0;;;" } });
    note("b", 2, { { "notetitle", "B" }, { "mindpos", "400,-300;;;" } });
    note("c", 3, { { "notetitle", "C" }, { "mindpos", "1200,-600;;;" } });
    note("d", 4, { { "notetitle", "D" }, { "mindpos", "100,600;;;" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    const QRectF all = nodeOf("a")->frame().united(nodeOf("c")->frame()).united(nodeOf("d")->frame());
    canvas()->setSelectionRect(all);
    ASSERT_NE(canvas()->selectionView(), nullptr);
    canvas()->selectNotesByRect(all);
    canvas()->setSelectionRect({});
    EXPECT_EQ(canvas()->selectionView(), nullptr);
    QStringList order;
    for (const auto &e : canvas()->selViewLst())
        order << e.note->noteid();
    // a, b and d lie within 500 points of each other: top to bottom; c is a column of its own.
    EXPECT_EQ(order, (QStringList { "b", "a", "d", "c" }));
}
TEST_F(MindMapCanvasTapsTest, ADoubleClickOnABadgeOpensTheNoteAndNeverEdits)
{
    FakeWorkspace workspace;
    note("a", 1,
        { { "notetitle", "Alpha" }, { "highlight_text", "Quoted" }, { "startpage", 3 },
            { "startpos", "1.0,2.0" }, { "mindpos", "0,0;;;" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    watchOpens();
    const auto a = nodeOf("a");
    ASSERT_FALSE(a->badgeFrame().isEmpty());
    workspace.mode = StudyDisplayMode::SideBySide;
    tap(inWindow(a->badgeFrame().center()), 2);
    wait(0.6);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(m_opened, QStringList { "a" });
}
