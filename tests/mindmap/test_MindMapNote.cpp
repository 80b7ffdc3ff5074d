// A node's place in the tree, what it keeps in its note, how it lays its children out and the
// shapes of the lines to them.
#include "MindMapFixture.h"

#include "model/EditCommit.h"

#include <QPainterPath>

using namespace mindmaptest;

namespace {

using Mode = MindMapNote::LayoutMode;

// A node without a note: the layout and shape tests need frames alone, so they run without a
// database.
std::shared_ptr<MindMapNote> box(const QRectF &frame)
{
    auto n = std::make_shared<MindMapNote>();
    n->setFrame(frame);
    return n;
}

// Compares the axes separately with a small allowance for rounding, as curve points are computed
// values.
bool near(const QPointF &a, const QPointF &b)
{
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

} // namespace

TEST(MindMapNoteState, ANewNodeIsAnExpandedWhiteBoxOfModeZeroAtScaleOne)
{
    MindMapNote n;
    EXPECT_EQ(n.frame(), QRectF(0, 0, 200, 100));
    EXPECT_EQ(n.layoutMode(), Mode::ChildrenRight);
    EXPECT_TRUE(n.expandSwitch());
    EXPECT_EQ(n.backgroundColor(), RgbaColor::white());
    // A stored scale of zero or less means none and gives 1; other values are held between 0.5 and
    // 3. The check for none has to come before the limits, or -1 would be raised to 0.5.
    const struct
    {
        qreal stored, scale;
        const char *why;
    } cases[] = { { 0.25, 0.5, "limited below" }, { 7, 3, "limited above" }, { 0, 1, "none stored" },
        { -1, 1, "a negative value counts as none" }, { 1.25, 1.25, "within the limits" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // One node serves all the rows, so a value must also fully replace the one before it.
        n.setHeightScale(c.stored);
        EXPECT_EQ(n.fontScale(), c.scale);
    }
}

TEST(MindMapNoteLayout, ChildrenLandInTheirModesPlaces)
{
    // Parent and children are 200 by 100, with 60 between siblings. In mode 0 the children start
    // at 200 + 50 for the switch + 200 = 450; together they are 260 tall, centred on y = 50, so
    // they start at 50 - 130 = -80 and 80. In mode 2 they are 460 wide, centred on x = 100, hence
    // -130 and 130, at y = 100 + 50 + 200 = 350.
    const struct
    {
        Mode mode;
        QPointF first, second;
    } cases[] = {
        { Mode::ChildrenRight, { 450, -80 }, { 450, 80 } },
        { Mode::IndentedBelow, { 200, 160 }, { 200, 320 } },
        { Mode::CentredBelow, { -130, 350 }, { 130, 350 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.mode));
        auto parent = box(QRectF(0, 0, 200, 100));
        parent->setLayoutMode(c.mode);
        auto a = box(QRectF(0, 0, 200, 100));
        auto b = box(QRectF(0, 0, 200, 100));
        // Attaching the children also lays them out, as no separate layout call follows. Both
        // start at the origin, so the places checked come from the parent.
        parent->setChildNotes({ a, b });
        EXPECT_EQ(a->frame().topLeft(), c.first);
        EXPECT_EQ(b->frame().topLeft(), c.second);
        EXPECT_EQ(a->parentNote(), parent);
    }
}

TEST(MindMapNoteLayout, CollapsedBoundsLeaveRoomForTheSwitchOnly)
{
    for (const Mode mode : { Mode::ChildrenRight, Mode::IndentedBelow, Mode::CentredBelow }) {
        SCOPED_TRACE(int(mode));
        auto parent = box(QRectF(0, 0, 200, 100));
        parent->setLayoutMode(mode);
        parent->setChildNotes({ box(QRectF(0, 0, 200, 100)) });
        parent->setExpandSwitch(false);
        // Collapsing leaves the children out of the bounds and adds 50, the size of the switch: to
        // the height in mode 2, to the width in the other two.
        EXPECT_EQ(parent->allBounds(),
            mode == Mode::CentredBelow ? QRectF(0, 0, 200, 150) : QRectF(0, 0, 250, 100));
        // The argument tells whether to stop at collapsed nodes. With false the walk still finds
        // the hidden child.
        EXPECT_EQ(parent->getAllNotes(true).size(), 1) << "a collapsed node alone";
        EXPECT_EQ(parent->getAllNotes(false).size(), 2);
    }
}

TEST(MindMapNoteLayout, AMovedRootKeepsItsSubtreeAndCachedBoundsInStep)
{
    auto root = box(QRectF(0, 0, 200, 100));
    auto child = box(QRectF(0, 0, 200, 100));
    auto grandchild = box(QRectF(0, 0, 200, 100));
    // The tree is built from the bottom up, so the child's bounds already include the grandchild
    // when the root places it.
    child->setChildNotes({ grandchild });
    root->setChildNotes({ child });
    const QRectF before = root->allBounds();
    const QRectF childBefore = child->frame();
    // The size is unchanged, so this is a plain move by (10, 20), and the same shift must reach
    // the descendants and the cached bounds.
    root->setFrame(QRectF(10, 20, 200, 100));
    EXPECT_EQ(child->frame(), childBefore.translated(10, 20));
    EXPECT_EQ(root->allBounds(), before.translated(10, 20));
    // The cached union after the move is the one a fresh computation gives.
    root->setFrame(QRectF(10, 20, 300, 100));
    const QRectF fresh = root->allBounds();
    // Each level adds 450, so the grandchild ends at 900 + 200 = 1100. A root 300 wide is still
    // narrower than that, and the total width stays as it was.
    EXPECT_EQ(fresh.width(), std::max(300.0, before.width()));
    // Widening the root did not push its children to the right: the child keeps its place after
    // the move, and the grandchild stands 450 to the right of it.
    EXPECT_EQ(grandchild->frame().topLeft(), childBefore.translated(10, 20).topLeft() + QPointF(450, 0));
}

TEST(MindMapNoteLayout, RegionsAroundTheNode)
{
    auto n = box(QRectF(0, 0, 500, 100));
    // The switch is a square of 50. In mode 0 it sits against the right edge, centred at (100 -
    // 50) / 2 = 25. In mode 2 it hangs below, centred at (500 - 50) / 2 = 225, while in mode 1 its
    // place at 75 stays near the left edge.
    EXPECT_EQ(n->switchBound(), QRectF(500, 25, 50, 50));
    n->setLayoutMode(Mode::IndentedBelow);
    EXPECT_EQ(n->switchBound(), QRectF(75, 100, 50, 50));
    n->setLayoutMode(Mode::CentredBelow);
    EXPECT_EQ(n->switchBound(), QRectF(225, 100, 50, 50));
    // At scale 0.5 the handle is 40 wide and covers the lower right corner, reaching 16 past it:
    // 476 + 40 = 516 against an edge at 500.
    EXPECT_EQ(n->resizeBoundForScale(0.5), QRectF(476, 76, 40, 40));
}

TEST(MindMapNoteShapes, TheLineToAChildLeavesTheSwitchAndArrivesAtTheChild)
{
    auto parent = box(QRectF(0, 0, 200, 100));
    parent->setChildNotes({ box(QRectF(0, 0, 200, 100)), box(QRectF(0, 0, 200, 100)) });
    const QList<MindMapShape> lines = parent->childShapeLayers();
    ASSERT_EQ(lines.size(), 2);
    const auto &curve = lines[0].path.elements();
    // Two elements: the move to the start and a single cubic curve.
    ASSERT_EQ(curve.size(), 2);
    // The start is the outer edge of the switch, 200 + 50, at half the parent's height. The first
    // child lies at (450, -80), so the line ends halfway down its left side at y = -30. Both
    // control points stand at x = 350, midway, each level with its own end, which makes the line
    // leave and arrive horizontally.
    EXPECT_TRUE(near(curve[0].point, { 250, 50 }));
    EXPECT_TRUE(near(curve[1].point, { 450, -30 }));
    EXPECT_TRUE(near(curve[1].control1, { 350, 50 }));
    EXPECT_TRUE(near(curve[1].control2, { 350, -30 }));
    EXPECT_EQ(lines[0].lineWidth, 8);

    parent->setLayoutMode(Mode::CentredBelow);
    // The children have to be placed again for the new mode, since the line ends follow their
    // frames.
    parent->layoutChildren();
    const auto &down = parent->childShapeLayers()[0].path.elements();
    EXPECT_EQ(down[1].control1.x(), down[0].point.x()) << "leaves vertically";
    EXPECT_EQ(down[1].control2.x(), down[1].point.x()) << "arrives vertically";

    EXPECT_EQ(parent->switchLayer().size(), 2) << "circle and minus";
    parent->setExpandSwitch(false);
    EXPECT_EQ(parent->switchLayer().size(), 3) << "and the plus bar when collapsed";
    EXPECT_TRUE(parent->getAllPaths(true).isEmpty()) << "a collapsed node shows no lines";
    // Two lines to the children plus the three parts of the collapsed switch. The children are
    // leaves and add neither lines nor a switch.
    EXPECT_EQ(parent->getAllPaths(false).size(), 2 + 3);
    EXPECT_EQ(parent->getAllPaths(false)[0].translation, QPointF(0, 0));
}

TEST(MindMapNoteShapes, TheRoundedOutlineStaysInsideItsInsetBox)
{
    // The outline is inset by 2, leaving a height of 56. The radius of 32 is more than half of
    // that, so the test covers a box too low for corners of full size.
    const ui::Path p = MindMapNote::createPathFromBounds(QRectF(0, 0, 100, 60), 32);
    const QRectF b = p.boundingBox();
    EXPECT_GE(b.left(), 2 - 1e-6);
    EXPECT_GE(b.top(), 2 - 1e-6);
    EXPECT_LE(b.right(), 98 + 1e-6);
    EXPECT_LE(b.bottom(), 58 + 1e-6);
    // (3, 3) is inside the inset box, so only the rounding can keep it out of the shape.
    EXPECT_FALSE(p.toPainterPath().contains(QPointF(3, 3))) << "the corners are rounded";
    EXPECT_TRUE(p.toPainterPath().contains(QPointF(50, 30)));
}

TEST(MindMapNoteTree, ADeepChainLaysOutAndWalksWithoutRecursion)
{
    // Deep enough that a method calling itself once per level would risk running out of stack.
    constexpr int kDepth = 5000;
    QList<std::shared_ptr<MindMapNote>> chain;
    for (int i = 0; i < kDepth; ++i)
        chain.append(box(QRectF(0, 0, 200, 100)));
    // The false puts off the layout, which would otherwise run while the tree is still being
    // joined together.
    for (int i = kDepth - 2; i >= 0; --i)
        chain[i]->setChildNotes({ chain[i + 1] }, false);
    // Deepest first, because a parent's layout needs the finished bounds of its child.
    for (int i = kDepth - 1; i >= 0; --i)
        chain[i]->layoutChildren(false);
    // With 450 per level, the last of 5000 nodes starts at 4999 * 450 = 2249550 and ends 200
    // further on, at 2249750.
    EXPECT_EQ(chain[0]->allBounds().right(), 200 + (kDepth - 1) * 450.0);
    EXPECT_EQ(chain[0]->getAllNotes(true).size(), kDepth);
    EXPECT_EQ(chain.last()->rootParent(), chain[0]);
    EXPECT_TRUE(chain.last()->isDescendantOfNote(chain[0].get()));
    chain.last()->layoutChildren(true);
    chain[0]->setFrame(QRectF(5, 0, 200, 100));
    EXPECT_EQ(chain.last()->frame().x(), 5 + (kDepth - 1) * 450.0);
    // A node with a child gives one line and the two parts of its open switch. The last node has
    // no child and gives nothing, so the total is 4999 * 3 = 14997.
    EXPECT_EQ(chain[0]->getAllPaths(false).size(), (kDepth - 1) * 3);
    // Keeps the top node while the list lets go of the others, so from then on a node is held by
    // its parent alone. Dropping the root then releases the whole chain, which nested destructors
    // would do 5000 levels deep.
    auto root = chain[0];
    chain.clear();
    root.reset(); // released one node at a time
}

class MindMapNotePersistence : public MindMapTest
{
};

TEST_F(MindMapNotePersistence, ARootStoresItsPositionAndSizeInSinglePrecision)
{
    topic("T1");
    // The position goes before ";;;" and the size after it. Here the first half is empty, and the
    // save must fill it while keeping the second half.
    auto r = note("r", 0, { { "mindpos", ";;;500.000000,1.250000" } });
    ASSERT_TRUE(tool()->savedb());
    auto root = node(r, 500);
    root->setFrame(QRectF(480000, 480000.5, 500, 100));
    {
        EditCommit edit(QStringLiteral("mindmapMove"), { { "noteid", "r" }, { "topicid", "T1" } });
        // Changes the note within the open edit, and the commit then stores it. The frame at
        // 480000.5 is written relative to 480000, which gives 0.500000.
        root->saveNotePos();
        ASSERT_TRUE(edit.commit().isStored());
    }
    EXPECT_EQ(rows("select mindpos from e_BookNote where noteid = 'r'"),
        QStringList { "0.000000,0.500000;;;500.000000,1.250000" });
    EXPECT_EQ(r->note_date(), kNow);

    // The same text again changes nothing: no new date, no dirty mark.
    const QDateTime earlier = kNow.addDays(-1);
    // Puts back a different date and clears the mark, so that a needless write by the second save
    // would show in either of them.
    r->setNote_date(earlier);
    tool()->getTopicFromId("T1")->setSyncdirty(false);
    ASSERT_TRUE(tool()->savedb());
    root->saveNotePos();
    EXPECT_EQ(r->note_date(), earlier);
    EXPECT_FALSE(tool()->getTopicFromId("T1")->syncdirty());

    // A child writes nothing.
    auto c = note("c");
    auto child = node(c);
    root->setChildNotes({ child });
    child->saveNotePos();
    // A child's place follows from its parent's layout, so its note keeps no position.
    EXPECT_TRUE(c->mindpos().isNull());
}

TEST_F(MindMapNotePersistence, ChildListsFollowTheTreeOperations)
{
    topic("T1");
    auto p1 = note("p1", 1, { { "mindlinks", "a" } });
    auto p2 = note("p2", 2);
    auto a = note("a", 3);
    auto n1 = node(p1), n2 = node(p2), na = node(a);
    n1->setChildNotes({ na });
    // Adding the node to n2 also takes it away from n1, and the lists in both notes are rewritten.
    // A node must not end up in two lists.
    n2->addChild(na);
    EXPECT_EQ(p1->mindlinks(), QString()) << "the old parent's list loses it";
    // Checked separately because an empty string and a null one compare equal in Qt, and the list
    // has to be null.
    EXPECT_TRUE(p1->mindlinks().isNull());
    EXPECT_EQ(p2->mindlinks(), "a");
    EXPECT_EQ(na->parentNote(), n2);

    // Without children the list is nil, and a missing old list still counts as changed.
    auto lone = note("lone", 4);
    // Clears the mark so that only saveMindLinks can set it again. The note's list is null before
    // and after, and the notebook counts as changed even so.
    tool()->getTopicFromId("T1")->setSyncdirty(false);
    node(lone)->saveMindLinks();
    EXPECT_TRUE(lone->mindlinks().isNull());
    EXPECT_TRUE(tool()->getTopicFromId("T1")->syncdirty());
}

TEST_F(MindMapNotePersistence, ANoteTakenOutOfItsParentInAFocusedNotebookJoinsTheFocusNote)
{
    auto t = topic("T1");
    auto f = note("f", 1, { { "mindlinks", "p" } });
    auto p = note("p", 2, { { "mindlinks", "x" } });
    auto x = note("x", 3);
    ASSERT_TRUE(t->setOptions({ { "FocusNoteId", "f" } }));
    auto np = node(p), nx = node(x);
    np->setChildNotes({ nx });
    // A focused map shows the focus note's subtree, so a note cut loose would drop out of sight.
    // It is therefore appended to f's list, turning "p" into "p|x", although f has no node here
    // and x is left without a parent node.
    nx->removeFromParent();
    EXPECT_TRUE(nx->parentNote() == nullptr);
    EXPECT_EQ(f->mindlinks(), "p|x");
}

TEST_F(MindMapNotePersistence, ADraggedChildMovesToItsNewIndexOnly)
{
    topic("T1");
    auto parent = node(note("p", 1));
    // In mode 2 the siblings stand in a row, so the horizontal position of the dragged node
    // decides its index.
    parent->setLayoutMode(Mode::CentredBelow);
    QList<std::shared_ptr<MindMapNote>> kids;
    for (const char *id : { "a", "b", "c" })
        kids.append(node(note(id, 2)));
    parent->setChildNotes(kids);
    const auto dragged = kids[2];
    // False reports that the order stays as it is: a shift of 5 does not take c past a sibling.
    EXPECT_FALSE(
        parent->sortChildrenByFloatViewPos(dragged->allBounds().topLeft() + QPointF(5, 0), dragged, {}))
        << "within its own slot";
    EXPECT_TRUE(
        parent->sortChildrenByFloatViewPos(kids[0]->allBounds().topLeft() - QPointF(400, 0), dragged, {}))
        << "left of its first sibling";
    EXPECT_EQ(parent->childNotes().first(), dragged);
    // c goes to the front, and a and b keep their order behind it.
    EXPECT_EQ(parent->note()->mindlinks(), "c|a|b");
}

TEST_F(MindMapNotePersistence, UnreadableStoredPositionsGiveNoPositionOrSize)
{
    topic("T1");
    // These cover a missing half, letters in place of a number, no comma at all, and "nan,inf",
    // which can be read as numbers but gives no usable place.
    for (const char *text : { "1,", ";;;x,", "abc", "nan,inf", ",5;;;,3" }) {
        SCOPED_TRACE(text);
        // The text becomes part of the id, so the cases do not share a note.
        auto n = note(QStringLiteral("n%1").arg(QLatin1String(text)), 0, { { "mindpos", text } });
        EXPECT_FALSE(n->pointValueFromMindpos());
        EXPECT_FALSE(n->sizeValueFromMindpos());
        auto root = node(n);
        // A place set beforehand, so the check shows that loading left it alone and did not move
        // the node to the origin.
        root->setFrame(QRectF(7, 8, 200, 100));
        root->loadNotePos();
        EXPECT_EQ(root->frame().topLeft(), QPointF(7, 8));
    }
}
