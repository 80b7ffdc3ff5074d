// The tool bars' own commands: the new-card menu and what its items make, a note's card opened and
// closed, going to a note's book page, grouping on the map alone, the hidden notes, undo and redo.
#include "notebook/NotebookPaneFixture.h"

#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/NavigationController.h"
#include "review/HiddenNotesController.h"
#include "support/FakeNoteEditability.h"

#include <gtest/gtest.h>

using notebooktest::NotebookPaneTest;

namespace {

class NotebookPaneCommandsTest : public NotebookPaneTest
{
protected:
    void TearDown() override
    {
        // One call removes whatever listen() registered, since its handlers are all kept under
        // this fixture's address.
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        NotebookPaneTest::TearDown();
    }
    NoteSearchViewController &openOutline()
    {
        NoteSearchViewController &p = open(800);
        advance(1000);
        return p;
    }
    NoteSearchViewController &openMap()
    {
        // The stored view mode has to be in place before the pane opens; 1 gives the map alone,
        // with no outline table. The base SetUp removes the key, so the next test starts without
        // it.
        fnd::UserDefaults::standardUserDefaults().setInteger(1, NoteSearchViewController::kNoteViewModeKey);
        NoteSearchViewController &p = open(800);
        advance(1000);
        return p;
    }
    QVariantList menuItems() const
    {
        // Gives an empty list when no popover is open or when it holds something other than a
        // menu.
        auto *menu = pane->popover()
            ? dynamic_cast<CvUIMenuController *>(pane->popover()->contentViewController())
            : nullptr;
        return menu ? menu->commandTable : QVariantList();
    }
    void choose(int item)
    {
        // Calls the item's action directly, which also works for a disabled item. The menu has to
        // be open, otherwise the row is empty and has no action to call.
        const QVariantMap row = menuItems().value(item).toMap();
        row.value("selector").value<CvUIMenuController::Selector>()(QVariant(), QVariant());
    }
    // Every notice of `name` the pane posts, with its user info.
    QList<QVariantMap> &listen(const QString &name)
    {
        // The handler and the caller both keep this reference. That holds because std::map does
        // not move its entries when listen() adds another name.
        QList<QVariantMap> &seen = m_posted[name];
        fnd::NotificationCenter::defaultCenter().addObserver(
            this, name, nullptr, [&seen](const fnd::Notification &n) { seen.append(n.userInfo()); });
        return seen;
    }
    QStringList topicRoots() const
    {
        // The order of the ids is the order of the root cards, so the tests can tell where a new
        // card landed.
        return CvModelTool::sharedInstance()->getTopicFromId(QStringLiteral("T1"))->mindlinks().split('|');
    }

    vltest::FakeNoteEditability editability;
    std::map<QString, QList<QVariantMap>> m_posted;
};

} // namespace

TEST_F(NotebookPaneCommandsTest, TheNewCardMenuOffersFourCardsDisabledByWhatCanRunNow)
{
    NoteSearchViewController &p = openOutline();
    const struct
    {
        const char *why;
        std::optional<int> currentRow;
        bool ticked; // the multi-edit mode with the current row ticked
        // The position in this list is also the item number choose() takes. The child card stays
        // disabled in all three cases.
        QList<bool> disabled; // free, child, sibling, parent
    } kCases[] = {
        { "no current row: only a free card", std::nullopt, false, { false, true, true, true } },
        { "a current row: a sibling after it", 0, false, { false, true, false, true } },
        { "a ticked row: a parent over it", 0, true, { false, true, true, false } },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        p.setEditing(c.ticked);
        // Set in every case, also to nothing, so that no current row is left over from the case
        // before.
        p.noteTableView()->setSelIndexPath(
            c.currentRow ? std::optional(ui::IndexPath::forRow(*c.currentRow, 0)) : std::nullopt);
        // The last case differs from the second only in the tick and the mode, and they turn the
        // sibling off and the parent on.
        if (c.ticked)
            p.noteTableView()->selectRowAtIndexPath(
                ui::IndexPath::forRow(*c.currentRow, 0), false, ui::TableView::ScrollPosition::None);
        p.newGroup(p.views().newgroupBtn.get());
        ASSERT_NE(p.popover(), nullptr);
        EXPECT_EQ(p.popover()->popoverPreferContentSize(), QSizeF(200, 200));
        const QVariantList items = menuItems();
        ASSERT_EQ(items.size(), 4);
        const QStringList titles { "New free card", "New child card", "New sibling card", "New parent card" };
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(items[i].toMap().value("title").toString(), titles[i]);
            EXPECT_EQ(items[i].toMap().value("disabled").toBool(), c.disabled[i]) << titles[i].toStdString();
        }
        // Closes the menu without animation, so that the next case looks at a newly opened one.
        p.dismissPopover(false);
    }

    // A disabled item chosen anyway only closes the menu.
    p.setEditing(false);
    // With neither a current row nor a tick, item 1, the child card, is disabled.
    p.noteTableView()->setSelIndexPath(std::nullopt);
    p.newGroup(p.views().newgroupBtn.get());
    choose(1);
    EXPECT_EQ(p.popover(), nullptr);
    EXPECT_EQ(topicRoots(), (QStringList { "n1", "n2" }));

    // The free card goes to the end of the notebook; a sibling card after the current row.
    p.newGroup(p.views().newgroupBtn.get());
    choose(0);
    ASSERT_EQ(topicRoots().size(), 3);
    EXPECT_EQ(topicRoots().mid(0, 2), (QStringList { "n1", "n2" }));
    const QString free = topicRoots().last();
    // The table has to take in the new card before a row is picked by its number. Row 0 is n1.
    p.noteTableView()->reloadData();
    p.noteTableView()->setSelIndexPath(ui::IndexPath::forRow(0, 0));
    p.newGroup(p.views().newgroupBtn.get());
    choose(2);
    const QStringList roots = topicRoots();
    // The roots now read n1, the sibling, n2, the free card. The sibling's id is not known
    // beforehand, so only its neighbours are compared.
    ASSERT_EQ(roots.size(), 4);
    EXPECT_EQ(roots.at(0), "n1");
    EXPECT_EQ(roots.mid(2), (QStringList { "n2", free })) << "the sibling right after n1";
}

TEST_F(NotebookPaneCommandsTest, CommentOpensTheCardOfTheCurrentRowBesideTheDocumentOrClosesIt)
{
    QList<QVariantMap> &opened = listen(notif::kPopupEditNote);
    QList<QVariantMap> &closed = listen(notif::kCancelEditNote);
    NoteSearchViewController &p = openOutline();
    // Rows count from 0, so row 1 is n2.
    p.noteTableView()->setSelIndexPath(ui::IndexPath::forRow(1, 0));
    p.comment(nullptr);
    EXPECT_EQ(study.mode, StudyDisplayMode::SideBySide) << "the document comes beside the notebook";
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().value("note").value<std::shared_ptr<CvBookNote>>()->noteid(), "n2");

    // The workspace now answers that a card editor is open, so the same command posts the cancel
    // notice and no second opening.
    shared.cardEditor = true;
    p.comment(nullptr);
    EXPECT_EQ(closed.size(), 1) << "an open card editor closes";
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(NotebookPaneCommandsTest, GoBookLeavesTheModeAndSendsTheReaderToTheNotesPage)
{
    note("p3", "On a page", { { "startpage", 4 } });
    // Makes p3 the third root, and so row 2 of the outline. This comes before the pane opens, so
    // the table loads it from the start.
    CvModelTool::sharedInstance()->getTopicFromId(QStringLiteral("T1"))->setMindlinks("n1|n2|p3");
    QList<QVariantMap> &sent = listen(notif::kOpenBookDigestView);
    NoteSearchViewController &p = openOutline();

    // No focused note: the document shows, and nothing more.
    p.goBook(p.views().goBookBtn.get());
    EXPECT_EQ(study.mode, StudyDisplayMode::SideBySide);
    EXPECT_TRUE(sent.isEmpty());

    // The first call already changed the mode; it is put back so that the second switch can be
    // seen.
    study.mode = StudyDisplayMode::NotebookOnly;
    p.edit();
    p.noteTableView()->setSelIndexPath(ui::IndexPath::forRow(2, 0));
    p.goBook(p.views().goBookBtn.get());
    EXPECT_FALSE(p.isEditing()) << "the multi-edit mode ends";
    EXPECT_EQ(study.mode, StudyDisplayMode::SideBySide);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("noteid").toString(), "p3");
    EXPECT_EQ(sent.first().value("topicid").toString(), "T1");
    EXPECT_FALSE(sent.first().value("noselect").toBool());
}

TEST_F(NotebookPaneCommandsTest, OnTheMapAloneGroupAndMergeAreTheCanvasOwn)
{
    NoteSearchViewController &p = openMap();
    ASSERT_EQ(p.noteTableView(), nullptr);
    MindMapCanvas *canvas = p.mindmapView();
    ASSERT_TRUE(canvas);
    p.setEditing(true); // the map selects several nodes in the multi-edit mode
    QList<MindMapSelEntry> both;
    // The map holds just n1 and n2, so taking every node selects both.
    for (const auto &node : canvas->notes())
        both.append({ node, nullptr });
    canvas->setSelViewLst(both);
    p.regroup(nullptr);
    canvas->endEditing();
    // Read back: one root on the map, the new note, holding both.
    p.noteMindMap()->refreshFromDB(false);
    QList<std::shared_ptr<MindMapNote>> roots;
    // notes() lists nodes of every depth, so the roots are those without a parent.
    for (const auto &node : p.mindmapView()->notes())
        if (!node->parentNote())
            roots.append(node);
    ASSERT_EQ(roots.size(), 1) << "one new note holds both";
    const QStringList children = roots.first()->note()->mindlinks().split('|');
    // Compared as sets, because the order of the two under their new parent is not what is tested.
    EXPECT_EQ(QSet<QString>(children.begin(), children.end()), (QSet<QString> { "n1", "n2" }));
}

TEST_F(NotebookPaneCommandsTest, TheHiddenNotesUndoAndRedoButtonsAnswer)
{
    NoteSearchViewController &p = openOutline();
    p.viewHidden(p.views().hiddenNotesBtn.get());
    ASSERT_NE(p.popover(), nullptr);
    EXPECT_EQ(p.popover()->popoverPreferContentSize(), QSizeF(300, 600));
    // The popover holds a navigation controller, and the list of hidden notes is its top page.
    auto *navigation = dynamic_cast<ui::NavigationController *>(p.popover()->contentViewController());
    ASSERT_TRUE(navigation);
    auto *hidden = dynamic_cast<HiddenNotesController *>(navigation->topViewController());
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->currTopic(), p.currTopic()) << "the list shows the pane's notebook";
    // No note is hidden here, yet the call still closes the popover.
    hidden->unhideall();
    EXPECT_FALSE(p.popover()) << "an unhide closes the list";

    // One undo against two redos, so that buttons wired the wrong way round would show in the
    // counts.
    p.views().undoBtn->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    p.views().redoBtn->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    p.views().redoBtn->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(host.undone, 1);
    EXPECT_EQ(host.redone, 2);
}

TEST_F(
    NotebookPaneCommandsTest, TheNotebookSwitcherAndCloudSettingsAreTheReaderPanesAndCloneOnlyClosesTheMenu)
{
    NoteSearchViewController &p = openOutline();
    // The button serves only as a view to anchor to; the host records which view it was handed.
    ui::View *anchor = p.views().sortBtn.get();
    p.listNotebooks(anchor);
    p.evernoteSetting(anchor);
    EXPECT_EQ(host.switcherAnchors, (QList<ui::View *> { anchor }));
    EXPECT_EQ(host.cloudSettingAnchors, (QList<ui::View *> { anchor }));

    // Opens a popover first, so that cloneNotes has something to close.
    p.viewHidden(p.views().hiddenNotesBtn.get());
    ASSERT_NE(p.popover(), nullptr);
    p.cloneNotes(nullptr);
    EXPECT_EQ(p.popover(), nullptr);
    EXPECT_EQ(host.switcherAnchors.size(), 1) << "cloning opens nothing of the reader pane's";
    EXPECT_EQ(host.cloudSettingAnchors.size(), 1);
}
