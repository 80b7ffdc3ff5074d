// Links between notes on the map (the lines a click touches, their menu and its wording, deleting
// and labelling a link), smart zoom around the pointer, arranging roots in columns, and the
// neighbour the arrow keys move to.
#include "MindMapTapsFixture.h"

#include "model/CvBookNote.h"

#include <cmath>

using namespace mindmaptest;

namespace {

QVariantMap linkTo(const QString &id, const QString &label = {})
{
    const QString url = QStringLiteral("revuvivudivud://note/") + id;
    return { { "type", "TextNote" }, { "text", label.isEmpty() ? url : label + " " + url } };
}

} // namespace

class MindMapLinksTest : public MindMapTapsTest
{
protected:
    // Takes the texts in list order, so a test can tell which of several comments went. A missing
    // note yields an empty list, which then shows as a failed comparison and not as a crash on a
    // null pointer.
    QStringList commentTexts(const QString &id) const
    {
        QStringList texts;
        const auto n = store::recordCast<CvBookNote>(noteOnDisk(id));
        for (const QVariant &item : n ? n->notes() : QVariantList())
            texts << item.toMap().value("text").toString();
        return texts;
    }
    // A node with a frame and no note behind it, which is enough for comparing the places of two
    // ends of a link.
    std::shared_ptr<MindMapNote> at(const QRectF &frame)
    {
        auto n = std::make_shared<MindMapNote>();
        n->setFrame(frame);
        return n;
    }
};

TEST_F(MindMapLinksTest, ALinkReadsTheWayItRunsOnScreen)
{
    const QRectF src(0, 0, 100, 100);
    // The direction follows the larger distance between the two centres. The source's centre is
    // (50, 50); a target at (500, 100) has its centre at (550, 150), so 500 across beats 100 down
    // and the link reads from left to right. With the target at (300, 300) both distances are 300,
    // and the tie goes to the vertical wording.
    const struct
    {
        const char *why;
        QRectF target;
        QString wording;
    } kCases[] = {
        { "mostly right", QRectF(500, 100, 100, 100), "From left to right" },
        { "mostly left", QRectF(-500, 100, 100, 100), "From right to left" },
        { "mostly below", QRectF(100, 500, 100, 100), "From top to bottom" },
        { "a target mostly above its source", QRectF(100, -500, 100, 100), "From bottom to top" },
        { "a tie reads vertically", QRectF(300, 300, 100, 100), "From top to bottom" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(MindMapCanvas::linkDirection({ at(src), at(c.target), {} }), c.wording);
    }
}

TEST_F(MindMapLinksTest, TheLinkMenuOffersTwoItemsPerLinkAndItsCommandsStoreOneChange)
{
    // Both comments lead to b and differ in label alone, so the deletion further down has two
    // candidates and their order decides which one goes.
    note("a", 1,
        { { "notetitle", "A" }, { "mindpos", "0,0;;;" },
            { "notes", QVariantList { linkTo("b", "first"), linkTo("b", "second") } } });
    note("b", 2, { { "notetitle", "B" }, { "mindpos", "2000,2000;;;" } });
    note("c", 3,
        { { "notetitle", "C" }, { "mindpos", "2000,0;;;" }, { "notes", QVariantList { linkTo("d") } } });
    note("d", 4, { { "notetitle", "D" }, { "mindpos", "0,2000;;;" } });
    ASSERT_TRUE(tool()->savedb());
    show(0.2);
    // The lines a-b and c-d cross in the middle.
    const QPointF middle = (nodeOf("a")->frame().center() + nodeOf("b")->frame().center()) / 2;
    // The point lies on the line a-b by construction and near c-d only because the four roots
    // stand at the corners of a square 2000 wide. Moving one of them would take c-d away from the
    // point.
    const QList<MindMapLink> under = canvas()->tapLinks(middle);
    // A fatal check, since under[1] and items[2] are read below and would be out of range with a
    // single link.
    ASSERT_GE(under.size(), 2);
    const QList<ui::PopupMenu::Item> items = canvas()->linkMenuItems(under);
    // Items come in pairs: item 2i annotates link i and item 2i + 1 deletes it. The first item of
    // the second link is therefore items[2].
    ASSERT_EQ(items.size(), 2 * under.size());
    EXPECT_EQ(items[0].title, "Annotate (" + MindMapCanvas::linkDirection(under[0]) + ")");
    EXPECT_EQ(items[1].title, "DeleteHighlight (" + MindMapCanvas::linkDirection(under[0]) + ")");
    EXPECT_EQ(items[2].title, "Annotate (" + MindMapCanvas::linkDirection(under[1]) + ")");

    // Deleting takes out only the first comment to the target.
    MindMapLink ab;
    // The search goes by source alone, which is enough because a links to no note but b. When
    // nothing matches, ab keeps its empty srcNote and the assertion after the loop stops the test
    // before the link is used.
    for (const MindMapLink &l : canvas()->links())
        if (l.srcNote->noteid() == "a")
            ab = l;
    ASSERT_TRUE(ab.srcNote);
    canvas()->deleteLink(ab);
    EXPECT_EQ(commentTexts("a"), QStringList { "second revuvivudivud://note/b" });

    // A label, then an empty one: the bare address again.
    MindMapLink cd;
    for (const MindMapLink &l : canvas()->links())
        if (l.srcNote->noteid() == "c")
            cd = l;
    ASSERT_TRUE(cd.srcNote);
    // Annotating rewrites the comment that holds the link and adds no second one: c has a single
    // text before and after. The space between label and address belongs to the label, so clearing
    // the label removes it as well.
    canvas()->annotateLink(cd.srcNote, cd.dstNote, "Why");
    EXPECT_EQ(commentTexts("c"), QStringList { "Why revuvivudivud://note/d" });
    canvas()->annotateLink(cd.srcNote, cd.dstNote, "");
    EXPECT_EQ(commentTexts("c"), QStringList { "revuvivudivud://note/d" });
}

TEST_F(MindMapLinksTest, SmartZoomSwitchesBetween100And20PercentAroundThePointer)
{
    note("a", 1, { { "notetitle", "A" }, { "mindpos", "0,0;;;" } });
    ASSERT_TRUE(tool()->savedb());
    show(0.35);
    const QPointF pointer(640, 420);
    // Taken before the zoom changes, since the conversion depends on the current zoom and offset.
    // This canvas point is the one that has to stay under the pointer.
    const QPointF under = canvas()->convertPointFrom(pointer, nullptr);
    EXPECT_TRUE(canvas()->SmartZoomFromWindow(pointer));
    // The first call goes to 1.0 and the second, starting from 1.0, goes to 0.2.
    EXPECT_DOUBLE_EQ(m_view->zoomScale(), 1.0);
    EXPECT_NEAR(QLineF(canvas()->convertPointTo(under, nullptr), pointer).length(), 0, 0.5);
    EXPECT_TRUE(canvas()->SmartZoomFromWindow(pointer));
    EXPECT_NEAR(m_view->zoomScale(), 0.2, 1e-6);
    // The point is not taken anew between the two calls, so a drift in the first zoom would still
    // count here. Half a point is allowed for rounding.
    EXPECT_NEAR(QLineF(canvas()->convertPointTo(under, nullptr), pointer).length(), 0, 0.5);

    // Outside the map: nothing.
    m_view->setFrame(QRectF(0, 0, 500, 800));
    // With the view narrowed to 500, x = 700 lies past its right edge although y = 300 is within
    // its height. The call reports false and must leave the zoom of 0.2 as the last call set it.
    EXPECT_FALSE(canvas()->SmartZoomFromWindow(QPointF(700, 300)));
    EXPECT_NEAR(m_view->zoomScale(), 0.2, 1e-6);
}

// The side of the square comes from the total area, so a narrow, long node can exceed it. A node
// of 500 by 2000 alone gives a side of sqrt(1.5 * 1000000), about 1225, which is less than its
// height. Such a node must still be placed in the empty column, or the arrangement would begin
// with a column holding nothing.
TEST_F(MindMapLinksTest, TheFirstNodeOfAColumnGoesInEvenWhenTallerThanTheSquare)
{
    note("tall", 1,
        { { "notetitle", "Tall" }, { "mindpos", "0,0;;;" },
            { "highlight_text", QStringLiteral("many words in a long excerpt ").repeated(200) } });
    note("small", 2, { { "notetitle", "Small" }, { "mindpos", "900,0;;;" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    canvas()->arrangeNotes({ nodeOf("tall"), nodeOf("small") });
    // Read after arranging, because the call moves the nodes. Neither has children here, so the
    // bounds have no subtree to take in.
    const QRectF tall = nodeOf("tall")->allBounds(), small = nodeOf("small")->allBounds();
    EXPECT_NEAR(small.left(), tall.right() + MindMapCanvas::kArrangeGap, 0.5) << "the next column";
    EXPECT_NEAR(small.top(), tall.top(), 0.5);
}

TEST_F(MindMapLinksTest, TheArrowKeysFollowTheTreeElseTheNearestNodeOnThatSide)
{
    // The order in mindlinks is the order of the siblings: k1 comes before k2, which the up and
    // down cases depend on. The children have no stored position; their places come from the
    // layout of the root.
    note("root", 1, { { "notetitle", "Root" }, { "mindpos", "0,0;;;" }, { "mindlinks", "k1|k2" } });
    note("k1", 2, { { "notetitle", "Kid one" } });
    note("k2", 3, { { "notetitle", "Kid two" } });
    note("far", 4, { { "notetitle", "Far right" }, { "mindpos", "5000,0;;;" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    const auto root = nodeOf("root"), k1 = nodeOf("k1"), k2 = nodeOf("k2"), far = nodeOf("far");
    // The meaning of a key depends on the layout mode, so the table below would be wrong for a
    // root that started in another one.
    ASSERT_EQ(root->layoutMode(), MindMapNote::LayoutMode::ChildrenRight);
    // The tree is asked first, the geometry second, and the node itself is the last resort. k1 has
    // no child, so going right finds far by distance; root has neither a parent nor a node to its
    // left, so going left stays on root.
    const struct
    {
        const char *why;
        // The question is held back as a callable, so it is put to the canvas inside the loop,
        // under the trace that names the case.
        std::function<std::shared_ptr<MindMapNote>()> ask;
        std::shared_ptr<MindMapNote> answer;
    } kCases[] = {
        { "mode 0: left gives the parent", [&] { return canvas()->leftNeighborOf(k2); }, root },
        { "mode 0: right gives the first child", [&] { return canvas()->rightNeighborOf(root); }, k1 },
        { "mode 0: down the next sibling", [&] { return canvas()->bottomNeighborOf(k1); }, k2 },
        { "mode 0: up the previous sibling", [&] { return canvas()->topNeighborOf(k2); }, k1 },
        { "an empty side answers the node itself", [&] { return canvas()->leftNeighborOf(root); }, root },
        { "no tree step: the nearest on that side", [&] { return canvas()->rightNeighborOf(k1); }, far },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.ask(), c.answer);
    }
    // Mode 2: up the parent, down the first child, siblings sideways.
    root->setLayoutMode(MindMapNote::LayoutMode::CentredBelow);
    k1->setLayoutMode(MindMapNote::LayoutMode::CentredBelow);
    // The same steps as in mode 0, turned by a quarter: the first child was reached by going right
    // and is now reached by going down, and k2 moves from below k1 to its right.
    EXPECT_EQ(canvas()->bottomNeighborOf(root), k1);
    EXPECT_EQ(canvas()->topNeighborOf(k1), root);
    EXPECT_EQ(canvas()->rightNeighborOf(k1), k2);
    // Both go back to mode 0, as the checks below expect going left to mean the parent.
    root->setLayoutMode(MindMapNote::LayoutMode::ChildrenRight);
    k1->setLayoutMode(MindMapNote::LayoutMode::ChildrenRight);

    // A dimmed parent: the nearest undimmed node on the left instead.
    root->setDeactive(true);
    EXPECT_NE(canvas()->leftNeighborOf(k1), root);
    // k2 does not count as lying to the left, so the search comes up empty and k1 answers for
    // itself, as root did in the table.
    EXPECT_EQ(canvas()->leftNeighborOf(k1), k1) << "nothing else lies left of the children";
    root->setDeactive(false);

    // Nothing focused: measured from the middle of the visible map.
    m_view->setContentOffset(far->frame().center() - QPointF(500, 400));
    // The offset puts far's centre on the middle of the visible map. Without this, measuring from
    // the middle and measuring from far would start at different points and the next comparison
    // would mean nothing.
    ASSERT_EQ(canvas()->convertPointTo(far->frame().center(), nullptr), QPointF(500, 400));
    EXPECT_EQ(canvas()->leftNeighborOf(nullptr), canvas()->leftNeighborOf(far));
    // Needed beside the line above, which would also hold if both calls answered far, the result
    // of an empty side for a given node.
    EXPECT_NE(canvas()->leftNeighborOf(nullptr), far);
    // far is the rightmost node, so nothing lies to the right. With a null start there is no node
    // that could answer for itself, and the first of the list takes its place.
    EXPECT_EQ(canvas()->rightNeighborOf(nullptr), canvas()->notes().first())
        << "an empty side: the first node";
}

TEST_F(MindMapLinksTest, AClickTouchesLinesWithin20ScreenPointsAtAnyZoom)
{
    note(
        "a", 1, { { "notetitle", "A" }, { "mindpos", "0,0;;;" }, { "notes", QVariantList { linkTo("b") } } });
    note("b", 2, { { "notetitle", "B" }, { "mindpos", "3000,0;;;" } });
    note("p", 3, { { "notetitle", "P" }, { "mindpos", "0,3000;;;" }, { "mindlinks", "q" } });
    note("q", 4, { { "notetitle", "Q" } });
    note("r", 5,
        { { "notetitle", "R" }, { "mindpos", "3000,3000;;;" }, { "notes", QVariantList { linkTo("q") } } });
    ASSERT_TRUE(tool()->savedb());
    show();
    // The line from p to its child q belongs to the tree and is not counted; the two links are a-b
    // and r-q. The other link runs far away from a-b, so it cannot add to the hits below.
    ASSERT_EQ(canvas()->links().size(), 2) << canvas()->notes().size() << " nodes";
    const QPointF a = nodeOf("a")->frame().center(), b = nodeOf("b")->frame().center();
    const QPointF mid = (a + b) / 2;
    // Off the line means along its normal: the two centres need not lie level.
    const QPointF along = (b - a) / std::hypot(b.x() - a.x(), b.y() - a.y());
    // The unit vector turned by a quarter: for a level line along is (1, 0) and normal is (0, 1).
    // Both have length 1, so multiplying by 20 gives a distance of exactly that many canvas
    // points.
    const QPointF normal(-along.y(), along.x());
    // The reach is 20 screen points, the limit included, and divides by the zoom: at 0.5 it is 40
    // canvas points, so 42 misses. Beyond b the distance is taken to its centre; a point 21
    // further along lies on the extended line and misses all the same.
    const struct
    {
        const char *why;
        qreal zoom;
        QPointF point;
        int hits;
    } kCases[] = {
        { "20 screen points off the line", 1, mid + normal * 20, 1 },
        { "21 screen points off the line", 1, mid + normal * 21, 0 },
        { "40 canvas points at zoom 0.5", 0.5, mid + normal * 40, 1 },
        { "42 canvas points at zoom 0.5", 0.5, mid + normal * 42, 0 },
        { "beyond the end, measured to the nearer centre", 1, b + along * 20, 1 },
        { "beyond the end, too far from it", 1, b + along * 21, 0 },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // The points are in canvas coordinates and do not change with the zoom, so the zoom has to
        // be set before asking.
        m_view->setZoomScale(c.zoom);
        EXPECT_EQ(canvas()->tapLinks(c.point).size(), c.hits);
    }
    // A link into a collapsed branch is never touched.
    m_view->setZoomScale(1);
    canvas()->toggleNode(nodeOf("p"));
    ASSERT_TRUE(nodeOf("q")->isHidden());
    // The hidden node still has a frame, so the midpoint lies right on the line r-q. The empty
    // answer is thus due to the collapsed branch and not to distance.
    const QPointF r = nodeOf("r")->frame().center(), q = nodeOf("q")->frame().center();
    EXPECT_TRUE(canvas()->tapLinks((r + q) / 2).isEmpty());
}

TEST_F(MindMapLinksTest, ArrangingPutsEditableRootsInColumnsFillingASquare)
{
    // Placed roots near the canvas's corner (stored places count from 480000, 480000); r3 with a
    // child; other's note belongs to someone else.
    note("r1", 1, { { "notetitle", "One" }, { "mindpos", "-470000,-470000;;;" } });
    // The stored -469000 becomes 11000 on the canvas, 1000 to the right of r1. All three roots lie
    // far below 250000, where the middle half of the canvas begins.
    note("r2", 2, { { "notetitle", "Two" }, { "mindpos", "-469000,-470000;;;" } });
    note("r3", 3, { { "notetitle", "Three" }, { "mindpos", "-470000,-469000;;;" }, { "mindlinks", "c" } });
    note("c", 4, { { "notetitle", "Child" } });
    note("other", 5, { { "notetitle", "Not mine" }, { "mindpos", "0,3000;;;" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    // The entry is the address of the note object, so it holds for that object and not for another
    // one with the same id.
    m_editability.readOnlyNotes.insert(nodeOf("other")->note().get());
    // Subtracting the root's corner leaves the child's place relative to it, which a move of the
    // whole tree must not change.
    const QRectF childBefore = nodeOf("c")->frame().translated(-nodeOf("r3")->frame().topLeft());
    const QRectF otherBefore = nodeOf("other")->frame();
    canvas()->setSelViewLst({ { nodeOf("r3"), nullptr } });
    EXPECT_FALSE(canvas()->arrangeable()) << "one root";
    canvas()->setSelViewLst({});
    EXPECT_FALSE(canvas()->arrangeable()) << "nothing";
    canvas()->setSelViewLst(
        { { nodeOf("r1"), nullptr }, { nodeOf("r3"), nullptr }, { nodeOf("c"), nullptr } });
    EXPECT_TRUE(canvas()->arrangeable());

    // Holding the old node keeps it alive, so a reloaded node cannot turn up at the same address
    // and pass for the old one.
    const auto oldNode = nodeOf("r1");
    // The list is deliberately out of order, with r1 after r3 and r2, so that r1 landing first
    // shows the order comes from the notes and not from the argument.
    canvas()->arrangeNotes({ nodeOf("r3"), nodeOf("c"), nodeOf("r2"), nodeOf("r1"), nodeOf("other") });
    // Their centre lay outside the canvas's middle half: the square is centred on (500000, 500000).
    const QRectF r1 = nodeOf("r1")->allBounds(), r2 = nodeOf("r2")->allBounds(),
                 r3 = nodeOf("r3")->allBounds();
    // r3's bounds take in its child, because the tree is placed as one block. The read-only note
    // stays where it is and adds nothing to the area.
    const qreal area = r1.width() * r1.height() + r2.width() * r2.height() + r3.width() * r3.height();
    // Half as much again as the area of the blocks. Three blocks of 200 by 100 would give
    // sqrt(90000) = 300, and r1 would then start at 500000 - 150 = 499850.
    const qreal side = std::sqrt(1.5 * area);
    EXPECT_NEAR(r1.left(), 500000 - side / 2, 0.5);
    EXPECT_NEAR(r1.top(), 500000 - side / 2, 0.5);
    EXPECT_LT(r1.top(), r2.top()) << "modification then creation order";
    EXPECT_EQ(nodeOf("other")->frame(), otherBefore) << "a note the reader may not edit stays";
    EXPECT_EQ(nodeOf("c")->frame().translated(-nodeOf("r3")->frame().topLeft()), childBefore)
        << "a child moves with its root";
    // The text before the first comma is x. It is stored relative to 480000, so a frame at 499850
    // is written as 19850.
    EXPECT_NEAR(
        stored("r1", "mindpos").section(',', 0, 0).toDouble(), nodeOf("r1")->frame().x() - 480000, 0.01)
        << "positions stored";
    // Longer than the delay after which the next test finds its map reloaded, so an unchanged node
    // here means that no reload was due.
    wait(0.3);
    EXPECT_EQ(nodeOf("r1"), oldNode) << "placed roots need no reload";
}

TEST_F(MindMapLinksTest, NeverPlacedRootsStoreTheirPlacesAndTheMapReloadsShortlyAfter)
{
    note("r1", 1, { { "notetitle", "One" } });
    note("r2", 2, { { "notetitle", "Two" } });
    ASSERT_TRUE(tool()->savedb());
    show();
    const auto oldNode = nodeOf("r1");
    canvas()->arrangeNotes({ nodeOf("r1"), nodeOf("r2") });
    // Asked without waiting, so the places are in the database before the reload reads them back.
    // A comma in mindpos marks a stored pair of numbers.
    EXPECT_EQ(rows("select count(*) from e_BookNote where noteid in ('r1','r2') and mindpos like '%,%'"),
        QStringList { "2" })
        << "positions stored";
    // The two waits bracket the delay: nothing has happened after 0.1, and the nodes have been
    // replaced by 0.3 in total.
    wait(0.1);
    EXPECT_EQ(nodeOf("r1"), oldNode);
    wait(0.2);
    EXPECT_NE(nodeOf("r1"), oldNode) << "reloaded";
}
