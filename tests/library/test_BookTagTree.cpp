// The library's tag tree over a small store: how records and the root order load (bad data too),
// folding, the outline-like edits, and what reaches the store file and both copies of the root
// order after each of them.
#include "BookTagFixture.h"

#include "platform/uikit/AlertController.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/TableViewCell.h"

#include <QTranslator>

using namespace tagtest;

namespace {

const QString kTreeBook = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

// The English text of the delete question, as the application's string table gives it.
class TagAlertTexts : public QTranslator
{
public:
    // Answers one key and gives a null string for the others, which tells Qt to go on to the next
    // translator and at last to the source text. The %d stays in the text for the caller to fill
    // with the number of tags.
    QString translate(const char *context, const char *key, const char *, int) const override
    {
        if (QLatin1String(context) == QLatin1String("Localizable")
            && QLatin1String(key) == QLatin1String("DeleteTagTreeWarning"))
            return QStringLiteral("Delete %d tags?");
        return {};
    }
    // The base class calls a translator empty when no translation file was loaded. This one
    // answers from code, so it has to say that it has content.
    bool isEmpty() const override { return false; }
};

class BookTagTreeTest : public TagTreeTest
{
protected:
    void SetUp() override
    {
        TagTreeTest::SetUp();
        QCoreApplication::installTranslator(&m_texts);
    }
    void TearDown() override
    {
        // Qt keeps only a pointer to the translator, so it is taken out while the member still
        // exists, in the reverse order of the set-up.
        QCoreApplication::removeTranslator(&m_texts);
        TagTreeTest::TearDown();
    }
    TagAlertTexts m_texts;
};

// ---- Loading ---------------------------------------------------------------------------------------

TEST_F(BookTagTreeTest, ChildrenFollowTheirParentsListAndRootsTheRootOrderWithUnlistedOnesFirst)
{
    // Children named against their order; "z" and "m" are roots missing from the root order.
    insert("BookTag", { { "tagid", "b" }, { "tagname", "b" }, { "taglinks", "b2|b1" } });
    insert("BookTag", { { "tagid", "b1" }, { "tagname", "Alpha" } });
    insert("BookTag", { { "tagid", "b2" }, { "tagname", "Zulu" } });
    insert("BookTag", { { "tagid", "a" }, { "tagname", "a" } });
    insert("BookTag", { { "tagid", "z" }, { "tagname", "z" } });
    insert("BookTag", { { "tagid", "m" }, { "tagname", "m" } });
    // The root order is kept apart from the tag records and has to be in place before load() reads
    // it.
    fnd::UserDefaults::standardUserDefaults().setObject("b|a", CvBookTagTableView::kRootTagLinksKey);
    load();
    // m comes before z although z was inserted first, so unlisted roots do not keep the order of
    // insertion. Then b and a follow the root order, and b2 stays before b1 as b's links say,
    // though Alpha sorts before Zulu.
    EXPECT_EQ(shown(), "m z b .b2 .b1 a");
    EXPECT_EQ(tree->numberOfRowsInSection(0), 2) << "all books and untagged";
    EXPECT_EQ(tree->numberOfRowsInSection(1), 6);
    EXPECT_EQ(tree->getAllChildCount("a"), 1) << "a leaf counts itself";
    // The tag itself is counted too: b, b1 and b2 make 3.
    EXPECT_EQ(tree->getAllChildCount("b"), 3);
    EXPECT_EQ(tree->getTagLevel("b1"), 1);
    // Roots are level 0, so an unknown id needs an answer below that.
    EXPECT_EQ(tree->getTagLevel("nope"), -1);
}

TEST_F(BookTagTreeTest, BadDataLoadsWithoutHangingAndTheSameWayEveryTime)
{
    struct Case
    {
        const char *why;
        QList<QVariantMap> tags; // tagid, taglinks
        QString rootOrder;
        QString shown;
    };
    // Without links the record gets no taglinks value at all, which is a different input from an
    // empty string.
    const auto t = [](const char *id, const char *links = nullptr) {
        QVariantMap m { { "tagid", id }, { "tagname", id } };
        if (links)
            m.insert("taglinks", links);
        return m;
    };
    // In the cycle of three each of a, b and c is somebody's child, so no root would be left to
    // start from; all three become roots and d stays under c. In "|x|b||c|b" the blanks and the
    // unknown x drop out and the first b gives way to the last, leaving c, b. In "gone|b|a||b" the
    // same rule leaves a, b, and c, which is not listed, goes in front.
    const QList<Case> cases {
        { "a tag under itself is a root", { t("a", "a") }, "a", "a" },
        { "two tags under each other are both roots", { t("a", "b"), t("b", "a") }, "", "a b" },
        { "a cycle of three with a tail: the cycle's tags are roots, the tail stays",
            { t("a", "b"), t("b", "c"), t("c", "a|d"), t("d") }, "", "a b c .d" },
        { "a tag under two parents goes under the first in id order", { t("p2", "c"), t("p1", "c"), t("c") },
            "p1|p2", "p1 .c p2" },
        { "unknown, empty and repeated entries are skipped, a repeat keeps its later place",
            { t("a", "|x|b||c|b"), t("b"), t("c") }, "a", "a .c .b" },
        { "a stale root order: unknown ids ignored, repeats keep their later place",
            { t("a"), t("b"), t("c") }, "gone|b|a||b", "c a b" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The cases share one store, so the tags of the case before are removed first.
        for (const auto &tag : tool()->getBookTags())
            main()->deleteObject(tag);
        for (const QVariantMap &m : c.tags)
            insert("BookTag", m);
        // Written even when the case has an empty order, since the order of the case before would
        // otherwise still apply.
        fnd::UserDefaults::standardUserDefaults().setObject(
            c.rootOrder, CvBookTagTableView::kRootTagLinksKey);
        load();
        EXPECT_EQ(shown(), c.shown);
        // The second load starts from whatever the first one left behind. An order that hung on
        // chance, or a first load that wrote back something different, would show here.
        load();
        EXPECT_EQ(shown(), c.shown) << "the same again";
    }
}

TEST_F(BookTagTreeTest, AHundredLevelsLoadAndFold)
{
    QString text;
    // Tag number i gets i dots, so each tag is the only child of the one before it: "t0 .t1 ..t2"
    // and so on, down to level 99.
    for (int i = 0; i < 100; ++i)
        text += QString(i, QLatin1Char('.')) + QStringLiteral("t%1 ").arg(i);
    seed(text);
    load();
    ASSERT_EQ(tree->infoLst().size(), 100);
    EXPECT_EQ(tree->getTagLevel("t99"), 99);
    tree->expandOrCollapseTag(tagOf("t0"));
    // Folding the root hides the 99 tags below it in one step.
    EXPECT_EQ(tree->numberOfRowsInSection(1), 1);
}

// ---- Folding ---------------------------------------------------------------------------------------

TEST_F(BookTagTreeTest, FoldingDeletesTheRowsShownAndUnfoldingBringsBackWhatIsVisibleByItsOwnFolding)
{
    // The list names the tags stored as folded. a2 is one, so a21 and a22 have no rows, and
    // folding a must not count them among the rows it removes: the table goes from 5 rows to 2.
    seed("a .a1 ..a11 .a2 ..a21 ..a22 b", { "a2" });
    load();
    ASSERT_EQ(shown(), "a .a1 ..a11 .a2 b");
    tree->expandOrCollapseTag(tagOf("a"));
    EXPECT_EQ(shown(), "a b");
    EXPECT_EQ(tree->numberOfRowsInSection(1), 2) << "exactly the 4 shown rows went";
    EXPECT_TRUE(storedFolded("a")) << "the fold is stored at once";
    // Unfolding a does not unfold what lies below it: a11 comes back because a1 is unfolded, while
    // a21 and a22 stay hidden by a2's own fold.
    tree->expandOrCollapseTag(tagOf("a"));
    EXPECT_EQ(shown(), "a .a1 ..a11 .a2 b") << "a2 keeps its children folded";
    EXPECT_EQ(tree->numberOfRowsInSection(1), 5);
    EXPECT_FALSE(storedFolded("a"));
}

TEST_F(BookTagTreeTest, FoldingChangesTheMarkOfItsRowWithoutReloadingOthers)
{
    seed("a .a1 b");
    load();
    // Kept to compare by address after the fold; the row must still be served by this very cell.
    CvBookTagTableCell *other = cellOf("b");
    ASSERT_NE(cellOf("a"), nullptr);
    // The mark tells the state of a row: "-" for an unfolded parent, "+" for a folded one, "·" for
    // a tag without children.
    EXPECT_EQ(cellOf("a")->levelPoint()->text(), "-");
    EXPECT_EQ(cellOf("a1")->levelPoint()->text(), "·");
    tree->expandOrCollapseTag(tagOf("a"));
    EXPECT_EQ(cellOf("a")->levelPoint()->text(), "+");
    EXPECT_EQ(cellOf("b"), other) << "the other row kept its cell";
}

// ---- Editing ---------------------------------------------------------------------------------------

TEST_F(BookTagTreeTest, EveryEditStoresTheTreeShownAndTheRootOrder)
{
    struct Case
    {
        const char *why;
        std::function<void(CvBookTagTableView &)> edit;
        QString after;
    };
    // The tree starts as "a .a1 .a2 .a3 c d", rows 0 to 5, and a drag is given as the row it
    // starts from and the row it ends at. Moving 4 to 1 puts c right below a, so it becomes a's
    // first child. Moving 5 to 4 puts d between a3 and c, where it takes the level of a3 above it
    // and not that of the root c below it.
    const QList<Case> cases {
        { "indent under the previous sibling, as its last child",
            [](CvBookTagTableView &t) { t.increaseLevel("c"); }, "a .a1 .a2 .a3 .c d" },
        { "outdent the middle of three children: right after its parent, adopting the third",
            [](CvBookTagTableView &t) { t.decreaseLevel("a2"); }, "a .a1 a2 .a3 c d" },
        { "outdenting a root changes nothing", [](CvBookTagTableView &t) { t.decreaseLevel("c"); },
            "a .a1 .a2 .a3 c d" },
        { "a drag below an unfolded parent makes its first child",
            [](CvBookTagTableView &t) { t.needsMoveRowAtIndexPath(4, 1); }, "a .c .a1 .a2 .a3 d" },
        { "a drag below a subtree's last row that a root follows makes a sibling of that row",
            [](CvBookTagTableView &t) { t.needsMoveRowAtIndexPath(5, 4); }, "a .a1 .a2 .a3 .d c" },
        { "a drag to the top makes the first root",
            [](CvBookTagTableView &t) { t.needsMoveRowAtIndexPath(4, 0); }, "c a .a1 .a2 .a3 d" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Each edit starts from the same tree, so the tags left by the case before are removed.
        for (const auto &tag : tool()->getBookTags())
            main()->deleteObject(tag);
        seed("a .a1 .a2 .a3 c d");
        load();
        // Read after load(), so that only a change made by the edit itself can raise the count.
        const int before = metaDirty;
        c.edit(*tree);
        EXPECT_EQ(shown(), c.after);
        // shown() tells what the table has and stored() what has been saved. Comparing both with
        // the same text catches an edit that changes just one of them.
        EXPECT_EQ(stored(), c.after);
        EXPECT_GT(metaDirty, before) << "BookMetaDirty follows the write-back";
        // Builds the tree again from the saved records and root order, so a result that lived only
        // in memory would be lost here.
        load();
        EXPECT_EQ(shown(), c.after) << "after a reload";
    }
}

TEST_F(BookTagTreeTest, IndentingUnderAFoldedSiblingUnfoldsIt)
{
    seed("a .a1 b", { "a" });
    load();
    ASSERT_EQ(shown(), "a b");
    // b becomes a's last child. Under a parent that stayed folded, the row being edited would
    // vanish from view, so a is unfolded, and that is stored as well.
    tree->increaseLevel("b");
    EXPECT_EQ(shown(), "a .a1 .b");
    EXPECT_FALSE(storedFolded("a"));
    EXPECT_EQ(stored(), "a .a1 .b");
}

TEST_F(BookTagTreeTest, IndentingTheFirstRootGroupsItAndAnEmptyFirstNameTakesTheGroupAway)
{
    seed("a b");
    load();
    // The first root has no sibling above it to go under, so a new tag takes its place and a
    // becomes that tag's child. NEW0 is the id given to the first tag made here.
    EXPECT_TRUE(tree->increaseLevel("a")) << "a group was made";
    EXPECT_EQ(shown(), "NEW0 .a b");
    EXPECT_EQ(stored(), "NEW0 .a b");
    // An empty answer to the group's first naming undoes the group: its child moves back up to the
    // root level and the new record is deleted.
    typeName(QString());
    EXPECT_EQ(shown(), "a b");
    EXPECT_EQ(stored(), "a b");
    EXPECT_FALSE(onDisk("BookTag", "tagid", "NEW0")) << "the group's record is gone";
    load();
    EXPECT_EQ(shown(), "a b") << "also after a reload";
}

TEST_F(BookTagTreeTest, ANewTagIsTheFirstRootAndIsNamedInPlace)
{
    seed("a");
    load();
    // The new tag goes in front of the existing root and waits for its name, which typeName() then
    // gives it.
    tree->addTag();
    typeName("Reading");
    EXPECT_EQ(stored(), "NEW0 a");
    EXPECT_EQ(onDisk("BookTag", "tagid", "NEW0")->value("tagname").toString(), "Reading");
    // No load() in between: the row has to show the new name by itself.
    EXPECT_EQ(cellOf("NEW0")->titleLabel()->text(), "Reading");
}

TEST_F(BookTagTreeTest, AnotherTagsExactNameIsRefusedAndADifferentCaseAccepted)
{
    seed("a b");
    load();
    // Names are compared exactly, so "a" collides with the other tag while "A" below does not.
    tree->setTagTitle("a", tagOf("b"));
    ASSERT_NE(tree->shownAlert(), nullptr);
    EXPECT_EQ(tree->shownAlert()->message(), "Name conflict") << "the conflict's text, by its key";
    // The alert is closed before the next rename, so that a later check cannot meet this one
    // again.
    tree->shownAlert()->dismissWithButtonIndex(0);
    EXPECT_EQ(onDisk("BookTag", "tagid", "b")->value("tagname").toString(), "b");
    tree->setTagTitle("A", tagOf("b"));
    EXPECT_EQ(onDisk("BookTag", "tagid", "b")->value("tagname").toString(), "A");
    // On a tag that already has a name, an empty one is ignored. Only a new group still waiting
    // for its first name is taken away by it.
    tree->setTagTitle(QString(), tagOf("b"));
    EXPECT_EQ(onDisk("BookTag", "tagid", "b")->value("tagname").toString(), "A") << "an empty name keeps it";

    // A refused first name leaves the group nameless, and a later empty name keeps it.
    tree->increaseLevel("a");
    // "A" now belongs to b, renamed above, so this first name for the group is refused.
    tree->setTagTitle("A", tagOf("NEW0"));
    tree->shownAlert()->dismissWithButtonIndex(0);
    // The refusal ends the first naming. That is why the empty name on the next line leaves the
    // group standing instead of removing it.
    EXPECT_EQ(tree->tempEditTag(), nullptr);
    tree->setTagTitle(QString(), tagOf("NEW0"));
    EXPECT_EQ(stored(), "NEW0 .a b");
}

TEST_F(BookTagTreeTest, DeletingATagWithTwoChildrenAsksAboutThreeAndRemovesThemEverywhere)
{
    seed("a .a1 .a2 b");
    insert("Book", { { "md5", kTreeBook } });
    // The book carries one tag from the subtree to be deleted and one from outside it, to see that
    // only the first is taken off the book.
    insert("BookConfig", { { "md5", kTreeBook }, { "taglist", "a1|b" } });
    load();
    tree->deleteLine("a");
    ASSERT_NE(tree->shownAlert(), nullptr);
    EXPECT_EQ(tree->shownAlert()->message(), "Delete 3 tags?");
    window->sendKeyPress(ui::KeyCommand::kInputEscape, 0, false, 0);
    // Settling first gives a wrongly started deletion the time to reach the store before it is
    // checked.
    settle();
    EXPECT_EQ(stored(), "a .a1 .a2 b") << "Escape deletes nothing";
    tree->deleteLine("a");
    // Button 0 confirms the deletion; the swipe test below uses button 1 to cancel.
    tree->shownAlert()->dismissWithButtonIndex(0);
    settle();
    EXPECT_EQ(shown(), "b");
    EXPECT_EQ(stored(), "b");
    EXPECT_EQ(onDisk("BookConfig", "md5", kTreeBook)->value("taglist").toString(), "b");
}

// ---- Gestures --------------------------------------------------------------------------------------

TEST_F(BookTagTreeTest, SwipesIndentOutdentGroupOrAskToDelete)
{
    seed("a .a1 .a2 b");
    load();
    // The swipes build on one another: each starts from the tree the one before has stored.
    swipe("a2", 15);
    EXPECT_EQ(stored(), "a .a1 .a2 b") << "15 points change nothing";
    swipe("a2", 25);
    EXPECT_EQ(stored(), "a .a1 ..a2 b") << "25 right indent";
    swipe("a2", -25);
    EXPECT_EQ(stored(), "a .a1 .a2 b") << "25 left outdent";
    // a1 is its parent's first child, so there is no sibling above to go under, and a group takes
    // its place just as it does for a first root.
    swipe("a1", 25);
    EXPECT_EQ(stored(), "a .NEW0 ..a1 .a2 b") << "a first child gets a group";
    // Naming the group ends its first naming, so it stays in the tree during the next swipe.
    typeName("Group");
    swipe("b", 300);
    ASSERT_NE(tree->shownAlert(), nullptr) << "past 2/3 of the width the delete question opens";
    EXPECT_TRUE(tree->shownAlert()->isVisible());
    tree->shownAlert()->dismissWithButtonIndex(1);
    settle();
    EXPECT_EQ(stored(), "a .NEW0 ..a1 .a2 b") << "Cancel deletes nothing";
    // The cancelled question must also leave the table's layout as it was.
    EXPECT_EQ(tree->contentInset().bottom, 0) << "the room below goes after the swipe";
}

TEST_F(BookTagTreeTest, OutsideEditModeOnlyTheStandardPanSwipes)
{
    seed("a b");
    load();
    ui::GestureRecognizer *begun = nullptr;
    // Both recognizers are watched, each handler keeping its own g, so that begun tells which of
    // the two started.
    for (ui::PanGestureRecognizer *g : { tree->panG(), tree->panGM() })
        g->addTarget([&begun, g](ui::GestureRecognizer &r) {
            if (r.state() == ui::GestureRecognizer::State::Began)
                begun = g;
        });
    swipe("b", 25);
    EXPECT_EQ(begun, tree->panGM());
    EXPECT_EQ(stored(), "a .b");
}

TEST_F(BookTagTreeTest, ADraggedParentFoldsWhileMovingAndUnfoldsUnderItsNewPlace)
{
    seed("a .a1 b c");
    tree->setEditMode(true);
    load();
    const QPointF start = pointOf("a");
    const int touch = press(start);
    // A short move of 12 points after the press is enough to lift the row.
    moveTo(touch, start + QPointF(0, 12), 2);
    EXPECT_NE(tree->grabbedObject(), nullptr) << "the row is lifted";
    // With its child folded away the parent moves as a single row, and the drop has one row to
    // place.
    EXPECT_EQ(shown(), "a b c") << "folded while it moves";
    // The position of c is asked for only now, because the fold has moved the rows below a
    // upwards. Five points below its centre means dropping after c.
    moveTo(touch, pointOf("c") + QPointF(0, 5), 10);
    EXPECT_EQ(tree->scrollingRate(), 0) << "the middle does not scroll";
    release(touch);
    EXPECT_EQ(tree->grabbedObject(), nullptr);
    EXPECT_EQ(shown(), "b c a .a1");
    EXPECT_EQ(stored(), "b c a .a1");
    // The fold during the drag was temporary and must not be left in the store.
    EXPECT_FALSE(storedFolded("a"));
    // The floating picture is found by this view tag, so null means it has been removed.
    EXPECT_EQ(tree->viewWithTag(100000), nullptr) << "no floating picture left";
}

TEST_F(BookTagTreeTest, TheBottomSixthScrollsFasterNearerTheEdgeAndACancelledDragLeavesNothing)
{
    QString text;
    // Thirty roots, so that the list is longer than the table and has somewhere to scroll.
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("t%1 ").arg(i, 2, 10, QLatin1Char('0'));
    seed(text);
    tree->setEditMode(true);
    load();
    const QPointF start = pointOf("t05");
    const int touch = press(start);
    // Of a height of 900 the bottom sixth starts at 750. This point, at 760, is just inside it;
    // the next, at 880, is close to the edge and must give a higher rate.
    moveTo(touch, QPointF(start.x(), 900 - 140), 40);
    const double near = tree->scrollingRate();
    moveTo(touch, QPointF(start.x(), 900 - 20), 5);
    const double nearer = tree->scrollingRate();
    EXPECT_GT(near, 0);
    EXPECT_GT(nearer, near);
    const qreal before = tree->contentOffset().y();
    // The finger does not move here, so only the passing of time can change the offset.
    hold(30);
    EXPECT_GT(tree->contentOffset().y(), before) << "it scrolls on the clock";
    window->cancelTouch(touch, time);
    settle();
    const qreal after = tree->contentOffset().y();
    // The same wait as before the cancel; a scroll timer still running would move the offset
    // again.
    hold(30);
    EXPECT_EQ(tree->contentOffset().y(), after) << "no tick left";
    EXPECT_EQ(tree->viewWithTag(100000), nullptr) << "no floating picture left";
    EXPECT_EQ(tree->contentInset().bottom, 0) << "no inset left";
    EXPECT_EQ(tree->grabbedObject(), nullptr);
}

} // namespace
