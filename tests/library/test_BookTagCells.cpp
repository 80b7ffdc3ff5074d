// The tag tree's rows as drawn and clicked: indents and stripes, counts, the filter's highlight,
// clicks that filter the shelf, tags-selecting mode that tags chosen items, and the list
// controller's bar.
#include "BookTagFixture.h"

#include "library/CvAllBooksTableCell.h"
#include "library/CvBookTagViewController.h"
#include "model/CvBook.h"
#include "model/CvTopic.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"

using namespace tagtest;

namespace {

const QString kCountedBook1 = QStringLiteral("11111111111111111111111111111111");
const QString kCountedBook2 = QStringLiteral("22222222222222222222222222222222");

class BookTagCellsTest : public TagTreeTest
{
protected:
    // Section 0 holds the fixed rows: row 0 is all books, row 1 the untagged ones, while the tags
    // are in section 1. Layout runs first so that pending changes reach the cells. The cast gives
    // null when the row has no cell or a cell of another type.
    CvAllBooksTableCell *fixedCell(int row)
    {
        tree->layoutIfNeeded();
        return dynamic_cast<CvAllBooksTableCell *>(tree->cellForRowAtIndexPath(ui::IndexPath { 0, row }));
    }
    // The row's rectangle is in the tree's own coordinates, but a click needs a point in the
    // window, hence the conversion with a null target as in UIKit. The point lies 100 points in
    // from the row's left edge and halfway down.
    QPointF fixedPoint(int row) const
    {
        const QRectF r = tree->rectForRowAtIndexPath(ui::IndexPath { 0, row });
        return tree->convertPointTo(QPointF(r.left() + 100, r.center().y()), nullptr);
    }
};

TEST_F(BookTagCellsTest, RowsStartDeeperByStripeAndDepthEightIsDrawnAsSix)
{
    // The steps shrink with depth: 30, 26, 22, 20, 17 and 15. Level 3, for instance, starts at 30
    // + 26 + 22 = 78. After level 6 the indent stays at 130.
    const QList<qreal> expected { 0, 30, 56, 78, 98, 115, 130, 130, 130 };
    for (int level = 0; level < expected.size(); ++level)
        EXPECT_EQ(CvBookTagTableCell::indentForLevel(level), expected[level]) << "level " << level;

    // The dots before a name give its depth, so this is one chain with t8 at level 8.
    seed("t0 .t1 ..t2 ...t3 ....t4 .....t5 ......t6 .......t7 ........t8");
    load();
    // A root has indent 0, so its title's x is just the title's own margin. Subtracting it leaves
    // the indent alone.
    const qreal base = cellOf("t0")->titleLabel()->frame().x();
    // The first step, the deepest distinct one, and one past the limit.
    for (int level : { 1, 6, 8 }) {
        CvBookTagTableCell *cell = cellOf(QStringLiteral("t%1").arg(level));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->titleLabel()->frame().x() - base, expected[level]) << "level " << level;
        EXPECT_EQ(cell->boundBackView()->frame().x(), expected[level]);
    }
    EXPECT_EQ(cellOf("t0")->levelView()->subviews().size(), 6) << "six stripes";
}

TEST_F(BookTagCellsTest, AParentCountsItsDescendantsBooksEachOnce)
{
    seed("a .a1 b");
    insert("Book", { { "md5", kCountedBook1 } });
    insert("Book", { { "md5", kCountedBook2 } });
    // Book 1 carries both the parent and the child, book 2 only the child. Adding up the two tags
    // would give a 1 + 2 = 3; the expected 2 is the number of different books.
    insert("BookConfig", { { "md5", kCountedBook1 }, { "taglist", "a|a1" } });
    insert("BookConfig", { { "md5", kCountedBook2 }, { "taglist", "a1" } });
    ASSERT_TRUE(tool()->savedb());
    load();
    settle();
    EXPECT_EQ(cellOf("a")->numLabel()->text(), "2");
    EXPECT_EQ(cellOf("a1")->numLabel()->text(), "2");
    EXPECT_EQ(cellOf("b")->numLabel()->text(), "0");
    EXPECT_EQ(fixedCell(0)->numLabel()->text(), "2") << "all books";
    EXPECT_EQ(fixedCell(1)->numLabel()->text(), "0") << "no untagged book";
    EXPECT_EQ(tree->tagCache().value("a"), 2);
}

TEST_F(BookTagCellsTest, OnlyTheFiltersRowIsHighlightedAndClicksFilter)
{
    seed("a b");
    load();
    // Gathers every lit row, so comparing with a single name also proves that no other row is lit.
    const auto highlighted = [&] {
        QStringList out;
        if (fixedCell(0)->currentSelect())
            out << "all";
        if (fixedCell(1)->currentSelect())
            out << "untagged";
        for (const char *id : { "a", "b" })
            if (cellOf(id)->currentSelect())
                out << id;
        return out.join(' ');
    };
    EXPECT_EQ(highlighted(), "all");
    host.tag = "b";
    // The host owns the filter, so the tree is told to look again after the host's tag has
    // changed.
    tree->refreshSelection();
    EXPECT_EQ(highlighted(), "b");
    host.tag = CvModelTool::kUncategorizedTag;
    tree->refreshSelection();
    EXPECT_EQ(highlighted(), "untagged");

    click(pointOf("a"));
    click(fixedPoint(1));
    click(fixedPoint(0));
    // The checks below index into the list, so a wrong count has to stop the test here.
    ASSERT_EQ(switches.size(), 3);
    // The three kinds of row report differently: a tag passes its record, the untagged row a flag,
    // and all books an empty map.
    EXPECT_EQ(switches[0].value("tag").value<store::RecordPtr>(), tagOf("a"));
    EXPECT_TRUE(switches[1].value("uncategorized").toBool());
    EXPECT_TRUE(switches[2].isEmpty()) << "the whole library";
}

TEST_F(BookTagCellsTest, ThePlaceholderShowsNoTitleOrMark)
{
    seed("a");
    load();
    CvBookTagTableCell *cell = cellOf("a");
    // The cell has already shown a's title and mark, so this also checks that the old content is
    // cleared.
    cell->setTag(nullptr);
    EXPECT_TRUE(cell->titleLabel()->text().isEmpty());
    EXPECT_TRUE(cell->levelPoint()->isHidden());
}

TEST_F(BookTagCellsTest, TicksInTagsSelectingModeTagEveryChosenItemAndDoNotFilter)
{
    seed("a b");
    auto book = store::recordCast<CvBook>(insert("Book", { { "md5", kCountedBook1 } }));
    insert("BookConfig", { { "md5", kCountedBook1 }, { "taglist", "a" } });
    auto topic = store::recordCast<CvTopic>(insert("Topic", { { "topicid", "T" }, { "title", "T" } }));
    ASSERT_TRUE(tool()->savedb());
    tree->setTagsSelecting(true);
    tree->setSelectedBooks(QList<std::shared_ptr<CvRecord>> { book, topic });
    load();
    tree->refreshSelection();
    EXPECT_EQ(tree->numberOfRowsInSection(0), 0) << "no fixed rows";
    // The notebook carries no tag, yet a is ticked: one of the chosen items having the tag is
    // enough.
    EXPECT_EQ(tree->indexPathsForSelectedRows(), QList<ui::IndexPath> { (ui::IndexPath { 1, 0 }) })
        << "the book carries a";
    // Ticking b adds it to both items: the book's "a" becomes "a|b", and the notebook, which had
    // no tags, gets "b".
    click(pointOf("b"));
    EXPECT_EQ(onDisk("BookConfig", "md5", kCountedBook1)->value("taglist").toString(), "a|b");
    EXPECT_EQ(topicOnDisk("T")->value("taglist").toString(), "b");
    // A click on a ticked row takes the tag away again, leaving the other tags of the book alone.
    click(pointOf("a"));
    EXPECT_EQ(onDisk("BookConfig", "md5", kCountedBook1)->value("taglist").toString(), "b");
    EXPECT_TRUE(switches.isEmpty()) << "ticking does not filter";
}

TEST_F(BookTagCellsTest, TheControllersBarSwitchesEditModeAndSizesItselfForANewTag)
{
    seed("a b c");
    auto controller = std::make_shared<CvBookTagViewController>();
    controller->view()->setFrame(QRectF(0, 0, 300, 600));
    window->addSubview(controller->view()->sharedFromThis());
    controller->tagsView()->setHost(&host);
    controller->tagsView()->loadTags();
    controller->viewWillAppear(false);
    // editMode() is a toggle: this call turns editing on, the next one turns it off and gives the
    // button its "Edit" title back.
    controller->editMode();
    controller->tagsView()->layoutIfNeeded();
    EXPECT_TRUE(controller->tagsView()->editMode());
    controller->editMode();
    controller->tagsView()->layoutIfNeeded();
    EXPECT_EQ(controller->editBtn()->titleForState(ui::ControlStateNormal), "Edit");
    const auto *cell = dynamic_cast<CvBookTagTableCell *>(
        controller->tagsView()->cellForRowAtIndexPath(ui::IndexPath { 1, 0 }));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->menuBtn()->isHidden()) << "no menu outside edit mode";

    controller->addTag();
    // The width is that of the view's frame; the height is worked out and does not follow the
    // frame's 600.
    EXPECT_EQ(controller->preferredContentSize(), QSizeF(300, 294));

    controller->tagsView()->setTagsSelecting(true);
    // The mode is set on the table before the view appears again, and the bar is expected to
    // follow it then.
    controller->viewWillAppear(false);
    EXPECT_TRUE(controller->addTagBtn()->isHidden()) << "no add in tags-selecting mode";
    // The fixture's window holds the view, so it is taken out before the controller goes out of
    // scope.
    controller->view()->removeFromSuperview();
}

} // namespace
