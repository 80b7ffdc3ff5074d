// Deleting, hiding, folding, new children and siblings and colours on the map, read back from the
// store file with sqlite3: when a deletion asks first and what its answer does, where the children
// of a deleted card go, subtrees deleted once, hidden branches, folding that skips leaves, where a
// new node lands, the notes a shared notebook keeps, and the fill digit a new colour keeps.
#include "MindMapTapsFixture.h"

#include "model/HighlightColorQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/AlertController.h"

#include <QTranslator>

using namespace mindmaptest;

namespace {

// The English text of the deletion question, as the application's string table gives it.
class AlertTexts : public QTranslator
{
public:
    // A null string sends Qt on to the next translator and, with none left, back to the source
    // text, so just the one key answered here is affected.
    QString translate(const char *context, const char *key, const char *, int) const override
    {
        if (QLatin1String(context) == QLatin1String("Localizable")
            && QLatin1String(key) == QLatin1String("DeleteNoteTreeWarning"))
            return QStringLiteral("%d notes will be deleted.");
        return {};
    }
    // No translation file is loaded, so the base class would report this translator as empty, and
    // installTranslator returns false for an empty one.
    bool isEmpty() const override { return false; }
};

} // namespace

class MindMapOperationsTest : public MindMapTapsTest
{
protected:
    void SetUp() override
    {
        MindMapTapsTest::SetUp();
        // Qt keeps the bare pointer and takes no ownership. The fixture owns m_texts and takes it
        // out again in TearDown, so the pair can run several times within one test.
        QCoreApplication::installTranslator(&m_texts);
    }
    void TearDown() override
    {
        QCoreApplication::removeTranslator(&m_texts);
        MindMapTapsTest::TearDown();
    }
    AlertTexts m_texts;
    // p (a root) holds x, c and y; c holds k1 and k2; k1 holds g; "lone" is a root leaf.
    void makeTree(const QVariantMap &cMore = {})
    {
        note("p", 1, { { "notetitle", "Parent" }, { "mindpos", "0,0;;;" }, { "mindlinks", "x|c|y" } });
        note("x", 2, { { "notetitle", "Ex" } });
        QVariantMap c { { "notetitle", "Card" }, { "mindlinks", "k1|k2" } };
        // Inserting a map replaces keys that are already there, so a caller can override c's title
        // or links as well as add fields such as mindclose or author.
        c.insert(cMore);
        note("c", 3, c);
        note("k1", 4, { { "notetitle", "Kid one" }, { "mindlinks", "g" } });
        note("g", 5, { { "notetitle", "Grandkid" } });
        note("k2", 6, { { "notetitle", "Kid two" } });
        note("y", 7, { { "notetitle", "Why" } });
        note("lone", 8, { { "notetitle", "Lone" }, { "mindpos", "3000,0;;;" } });
        // The store is written before the map is shown, since the tests compare against rows read
        // from the file. A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_TRUE(tool()->savedb());
        show();
    }
    std::shared_ptr<CvTopic> topicOnDisk() { return tool()->getTopicFromId("T1"); }
    // Nodes are looked up by id at the time of the call, so this works after a reload has built
    // new ones. An id the map does not show gives an entry with a null node, so ids passed here
    // must be visible.
    void select(std::initializer_list<const char *> ids)
    {
        QList<MindMapSelEntry> entries;
        for (const char *id : ids)
            entries.append({ nodeOf(id), nullptr });
        canvas()->setSelViewLst(entries);
    }
    // Sorted by id, not by the order of creation, so expected lists are written alphabetically: g
    // comes before k1 although it was made after it.
    QStringList notesLeft() const { return rows("select noteid from e_BookNote order by noteid"); }
    // Null means that no question is on screen, whether none was ever made or the last one was
    // dismissed. The canvas keeps ownership, so fetch the pointer again rather than hold it.
    ui::AlertController *alert() const
    {
        const auto &a = canvas()->deleteAlert();
        return a && a->isVisible() ? a.get() : nullptr;
    }
};

TEST_F(MindMapOperationsTest, DeletingTheSelectionAsksOnlyWhenTwoOrMoreNotesGo)
{
    // With mindclose set, c starts folded. Its descendants must still be counted in the question
    // although the map does not unfold them.
    makeTree({ { "mindclose", true } });
    // One leaf goes at once.
    select({ "lone" });
    canvas()->multiDelete();
    EXPECT_EQ(alert(), nullptr) << "nothing asked";
    // Read before any wait: a deletion that asks nothing has reached the store by the time
    // multiDelete returns.
    EXPECT_FALSE(notesLeft().contains("lone"));
    wait(0.1);

    // A collapsed node with its three descendants: four notes, asked first.
    select({ "c" });
    canvas()->multiDelete();
    // ASSERT rather than EXPECT, because the next lines dereference the alert.
    ASSERT_NE(alert(), nullptr);
    // c, k1, k2 and g make 4.
    EXPECT_EQ(alert()->message(), "4 notes will be deleted.");
    // Button 1 is Cancel and button 0 is OK. The other deletion tests rely on the same indexes.
    alert()->dismissWithButtonIndex(1);
    wait(0.1);
    EXPECT_EQ(notesLeft(), (QStringList { "c", "g", "k1", "k2", "p", "x", "y" })) << "Cancel changes nothing";

    select({ "c" });
    canvas()->multiDelete();
    ASSERT_NE(alert(), nullptr);
    alert()->dismissWithButtonIndex(0);
    wait(0.1);
    EXPECT_EQ(notesLeft(), (QStringList { "p", "x", "y" })) << "OK deletes the branch";
    // The parent's list must lose the deleted id too: x|c|y becomes x|y.
    EXPECT_EQ(stored("p", "mindlinks"), "x|y");
}

TEST_F(MindMapOperationsTest, ADeletedCardLeavesItsChildrenAtItsPlaceInTheParentsOrder)
{
    // Both entry points must give the same result for a single selected node, so they share one
    // set of checks through a function taking the canvas.
    const struct
    {
        const char *why;
        std::function<void(MindMapCanvas *)> remove;
    } kCases[] = {
        { "the focus node's card", [](MindMapCanvas *c) { c->deleteCard(); } },
        { "the selection's cards", [](MindMapCanvas *c) { c->deleteMultiCard(); } },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // The first case removes c, so the next needs a new store. The framework has already run
        // SetUp once; tearing down first keeps the calls paired, and its own final TearDown closes
        // the last case.
        TearDown();
        SetUp();
        makeTree();
        select({ "c" });
        c.remove(canvas());
        // A card deletion removes one note and keeps its children, so nothing is asked, though c
        // has three descendants.
        EXPECT_EQ(alert(), nullptr);
        wait(0.1);
        // The children take the deleted card's slot in their own order: c at the second place of
        // x|c|y is replaced by k1|k2.
        EXPECT_EQ(stored("p", "mindlinks"), "x|k1|k2|y");
        EXPECT_EQ(notesLeft(), (QStringList { "g", "k1", "k2", "lone", "p", "x", "y" }));
        // Only the direct children change parent; g stays under k1.
        EXPECT_EQ(stored("k1", "mindlinks"), "g");
    }
}

TEST_F(MindMapOperationsTest, ATreeDeletionCountsTheNodeItselfAndASelectedDescendantGoesOnce)
{
    makeTree();
    // The focus node's tree: c with k1, g and k2.
    select({ "c" });
    canvas()->deleteTree();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message(), "4 notes will be deleted.");
    alert()->dismissWithButtonIndex(1);
    // All eight notes of makeTree are still there after Cancel, so the same tree serves the next
    // step.
    EXPECT_EQ(notesLeft().size(), 8);

    // k1 alone: itself and g.
    select({ "k1" });
    canvas()->deleteTree();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message(), "2 notes will be deleted.");
    alert()->dismissWithButtonIndex(0);
    wait(0.1);
    EXPECT_EQ(notesLeft(), (QStringList { "c", "k2", "lone", "p", "x", "y" }));

    // A node and its selected descendant: the subtree goes once, nothing asked.
    select({ "p", "k2" });
    // k2 lies below p through c. After k1 and g went above, p's tree is p, x, c, k2 and y, so five
    // notes go here without a question, where deleteTree asked for two.
    canvas()->deleteMultiTree();
    EXPECT_EQ(alert(), nullptr);
    wait(0.1);
    EXPECT_EQ(notesLeft(), QStringList { "lone" });
}

TEST_F(MindMapOperationsTest, InASharedNotebookATreeDeletionKeepsOtherAuthorsNotes)
{
    m_host.cloudUser = "me";
    // The forum id is set before makeTree shows the map, so the notebook already has it when the
    // canvas loads.
    ASSERT_TRUE(topicOnDisk()->setValue("forumid", "forum-1"));
    makeTree({ { "author", "me" } });
    // c got its author through makeTree's extra fields; the rest of the branch is given one here.
    // The notes outside the branch need none, as the deletion does not reach them.
    for (const char *id : { "k1", "g" })
        tool()->getNoteFromId(id)->setAuthor("me");
    tool()->getNoteFromId("k2")->setAuthor("someone else");
    // The authors were changed after makeTree saved, so a second save brings the store up to date
    // before the deletion.
    ASSERT_TRUE(tool()->savedb());
    select({ "c" });
    canvas()->deleteTree();
    ASSERT_NE(alert(), nullptr);
    alert()->dismissWithButtonIndex(0);
    wait(0.1);
    EXPECT_TRUE(notesLeft().contains("k2")) << "someone else's note stays";
    for (const char *id : { "c", "k1", "g" })
        EXPECT_FALSE(notesLeft().contains(id)) << id;
}

TEST_F(MindMapOperationsTest, HidingABranchHidesEveryNoteInItAndMarksTheNotebook)
{
    makeTree();
    // k1 is already inside c's branch. Selecting both checks that a note reached twice still ends
    // up hidden.
    select({ "c", "k1" });
    canvas()->multiHide();
    wait(0.1);
    // Hidden is bit 31 of zindex. The shift and mask also work for negative values: -1 >> 31 is
    // -1, and -1 & 1 is 1. A null zindex gives null, which the where clause drops.
    EXPECT_EQ(rows("select noteid from e_BookNote where (zindex >> 31) & 1 order by noteid"),
        (QStringList { "c", "g", "k1", "k2" }));
    EXPECT_EQ(rows("select syncdirty from e_Topic where topicid = 'T1'"), QStringList { "1" });
    m_view->refreshFromDB(); // as the pane does on the refresh
    EXPECT_EQ(nodeOf("c"), nullptr) << "the reloaded map leaves hidden notes out";
    // The parent still shows, so the missing c is due to hiding and not to a map that failed to
    // load.
    ASSERT_NE(nodeOf("p"), nullptr);
}

TEST_F(MindMapOperationsTest, FoldingTheSelectionSkipsNotesWithoutChildren)
{
    makeTree();
    select({ "p" });
    // Folding reaches the whole subtree of the selection: p, c and k1 have children and are
    // marked, although p alone is selected.
    canvas()->multiExpandOrCollapse(false);
    wait(0.1);
    EXPECT_EQ(rows("select noteid from e_BookNote where mindclose = 1 order by noteid"),
        (QStringList { "c", "k1", "p" }));
    // A leaf has no mindlinks, so this finds leaves that were given any mindclose value, even 0,
    // which the check for 1 above would miss.
    EXPECT_EQ(rows("select count(*) from e_BookNote where mindclose is not null and mindlinks is null"),
        QStringList { "0" })
        << "leaves untouched";
    select({ "p" });
    canvas()->multiExpandOrCollapse(true);
    wait(0.1);
    EXPECT_EQ(rows("select count(*) from e_BookNote where mindclose = 1"), QStringList { "0" });
}

TEST_F(MindMapOperationsTest, ANewChildOrSiblingLandsBesideTheOneSelectedNode)
{
    // One more root with a child, so that every case below has a parent of its own.
    note("q", 9, { { "notetitle", "Queue" }, { "mindpos", "0,3000;;;" }, { "mindlinks", "z" } });
    // q and z must exist before makeTree, which saves the store and shows the map.
    note("z", 10, { { "notetitle", "Zed" } });
    makeTree();
    const int notes = int(notesLeft().size());
    select({ "x", "y" });
    EXPECT_EQ(canvas()->newChildOrSibling(true), nullptr) << "two selected: nothing";
    EXPECT_EQ(notesLeft().size(), notes);

    const struct
    {
        const char *why;
        const char *selected;
        bool child;
        const char *parent;
        const char *order; // the parent's children, "new" the new note
    } kCases[] = {
        { "a child goes last", "c", true, "c", "k1|k2|new" },
        { "a sibling goes after the node", "x", false, "p", "x|new|c|y" },
        { "a sibling of the last child goes last", "g", false, "k1", "g|new" },
        { "a sibling asked for a root becomes its first child", "q", false, "q", "new|z" },
        { "... also for a root without children", "lone", false, "lone", "new" },
    };
    // The cases share one map and add up, but no two of them change the same parent, so every
    // expected order starts from the original children.
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        select({ c.selected });
        const auto made = canvas()->newChildOrSibling(c.child);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(canvas()->focusNote(), made) << "the new node is selected";
        EXPECT_NE(editor(), nullptr) << "its title editor is open";
        // The new id is known only at run time, so it is put in for the word "new": k1|k2|new
        // becomes k1|k2| followed by the id.
        EXPECT_EQ(stored(c.parent, "mindlinks"), QString(c.order).replace("new", made->noteid()));
        // The style that colour 12 with fill digit 1 gives, as ANewColourKeepsTheNotesFillDigit
        // shows.
        EXPECT_EQ(stored(made->noteid(), "highlight_style"), "tarnel-annotation1c");
        // Closes the title editor, so that the next case's check finds the editor of its own node
        // and not this one.
        endEditing();
        wait(0.1);
    }
}

TEST_F(MindMapOperationsTest, TheMapScrollsANewChildOrSiblingWholeIntoView)
{
    makeTree();
    MindMapScrollView *scroll = canvas()->parentScrollView();
    ASSERT_NE(scroll, nullptr);
    enum class Edge { Right, Bottom, Middle };
    const struct
    {
        const char *why;
        const char *selected;
        bool child;
        qreal zoom;
        Edge edge; // where the selected node stands in the map's view before
    } kCases[] = {
        { "a child made right of a node at the right edge", "lone", true, 1, Edge::Right },
        { "... at another zoom", "lone", true, 0.5, Edge::Right },
        { "a sibling made below a node at the bottom edge", "y", false, 1, Edge::Bottom },
        { "a child of a node in the middle that fits: the map stays", "g", true, 0.25, Edge::Middle },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // Zoom comes first, because the rectangles converted below depend on it.
        scroll->setZoomScale(c.zoom);
        const QRectF selected = canvas()->convertRectTo(nodeOf(c.selected)->frame(), scroll);
        const QRectF view = scroll->bounds();
        QPointF offset = scroll->contentOffset();
        // Raising the offset moves the content left or up. If the node's right edge is 300 points
        // beyond the view's, 305 is added and the node ends 5 points inside the edge, leaving no
        // room for a child to its right.
        if (c.edge == Edge::Right)
            offset += QPointF(selected.right() - view.right() + 5, selected.center().y() - view.center().y());
        else if (c.edge == Edge::Bottom)
            offset
                += QPointF(selected.center().x() - view.center().x(), selected.bottom() - view.bottom() + 5);
        else
            offset += selected.center() - view.center();
        scroll->setContentOffset(offset);
        // Read back instead of reusing the computed value, so that an offset the scroll view
        // adjusted does not count as movement later.
        const QPointF before = scroll->contentOffset();
        select({ c.selected });
        const auto made = canvas()->newChildOrSibling(c.child);
        ASSERT_NE(made, nullptr);
        const QRectF shown = canvas()->convertRectTo(made->frame(), scroll);
        // The bounds are read again because making the node may have scrolled the map.
        const QRectF view2 = scroll->bounds();
        EXPECT_TRUE(view2.contains(shown))
            << "the new node inside the view: node x " << shown.left() << ".." << shown.right() << " y "
            << shown.top() << ".." << shown.bottom() << ", view x " << view2.left() << ".." << view2.right()
            << " y " << view2.top() << ".." << view2.bottom();
        if (c.edge == Edge::Middle)
            EXPECT_EQ(scroll->contentOffset(), before);
        ASSERT_NE(editor(), nullptr);
        const QRectF editing
            = editor()->containerView()->convertRectTo(editor()->containerView()->bounds(), scroll);
        EXPECT_TRUE(scroll->bounds().intersects(editing)) << "its title editor over it, on screen";
        endEditing();
        wait(0.1);
    }
}

TEST_F(MindMapOperationsTest, AMapOfStyle1LaysANewChildOutCentredBelow)
{
    // The style must be set before makeTree shows the map, so that the first layout already uses
    // it.
    topicOnDisk()->setMapStyle(1);
    makeTree();
    select({ "lone" });
    const auto made = canvas()->newChildOrSibling(true);
    ASSERT_NE(made, nullptr);
    const QRectF parent = nodeOf("lone")->frame(), child = made->frame();
    EXPECT_NEAR(child.center().x(), parent.center().x(), 0.5);
    EXPECT_GT(child.top(), parent.bottom());
}

TEST_F(MindMapOperationsTest, ANewColourKeepsTheNotesFillDigit)
{
    // The colour is written as one hex digit, 12 as c, after the fill digit. A fill of -1 means
    // that there is none, and the digit is left out.
    EXPECT_EQ(MindMapCanvas::getHighlightStyleFromColorType(12, 1), "tarnel-annotation1c");
    EXPECT_EQ(MindMapCanvas::getHighlightStyleFromColorType(12, -1), "tarnel-annotationc");
    // setColorType takes a slot in this queue and not a colour: slot 0 is colour 5 and slot 1 is
    // colour 12.
    fnd::UserDefaults::standardUserDefaults().setObject(
        QVariantList { 5, 12, 2, 3 }, HighlightColorQueue::kQueueKey);
    note("filled", 1,
        { { "notetitle", "Filled" }, { "mindpos", "0,0;;;" }, { "highlight_style", "tarnel-annotation13" } });
    note("bare", 2,
        { { "notetitle", "Bare" }, { "mindpos", "0,900;;;" }, { "highlight_style", "tarnel-annotation3" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    const struct
    {
        const char *id;
        int slot;
        const char *style;
    } kCases[] = {
        { "filled", 1, "tarnel-annotation1c" },
        { "bare", 0, "tarnel-annotation5" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.id);
        select({ c.id });
        const RgbaColor before = nodeOf(c.id)->backgroundColor();
        // "filled" goes from 13 (fill 1, colour 3) to 1c: the 1 stays and slot 1 brings c. "bare"
        // has no fill digit, so 3 becomes 5 and none is added.
        canvas()->setColorType(c.slot);
        EXPECT_EQ(stored(c.id, "highlight_style"), c.style);
        EXPECT_NE(nodeOf(c.id)->backgroundColor(), before) << "the node shows its new colour";
    }
    // The standard defaults are shared by the whole process, so the queue is removed to keep it
    // from changing the colours of later tests.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(HighlightColorQueue::kQueueKey);
}

TEST_F(MindMapOperationsTest, CopyingTheSelectionOffersTheTopSelectedNotesToAnotherNotebook)
{
    makeTree();
    show();
    // k1 comes before its parent c on purpose: the descendant must be dropped whatever the order
    // of selection.
    canvas()->setSelViewLst(
        { { nodeOf("k1"), nullptr }, { nodeOf("c"), nullptr }, { nodeOf("lone"), nullptr } });
    auto button = std::make_shared<ui::View>(QRectF(40, 700, 50, 30));
    window()->addSubview(button);
    canvas()->multiCopyTo(button.get());
    ASSERT_EQ(m_host.chooser.size(), 1);
    EXPECT_EQ(m_host.chooser.first().rect, QRectF(40, 700, 50, 30)) << "the chooser points at the button";
    EXPECT_EQ(m_host.chooser.first().topicid, "T1");
    QStringList offered;
    for (const QVariant &v : m_host.chooser.first().notes)
        offered << v.value<std::shared_ptr<CvBookNote>>()->noteid();
    EXPECT_EQ(offered, (QStringList { "c", "lone" })) << "a descendant of a selected note goes with it";

    // Emptied so that the last check sees what the second call adds and not the request from the
    // first.
    m_host.chooser.clear();
    canvas()->emptySelection();
    canvas()->multiCopyTo(button.get());
    EXPECT_TRUE(m_host.chooser.isEmpty()) << "nothing selected, nothing offered";
}
