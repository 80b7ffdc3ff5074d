// The contents cell on its own: the fold sign of each kind of entry, the indent of every part of
// the row by level, the badge's place, and the fold button, which reaches the reader only while the
// cell is a row of the reader's contents table.
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "reader/BookContents.h"
#include "reader/BookViewController.h"
#include "reader/TOCCell.h"

#include <gtest/gtest.h>

namespace {

// A folded entry carries branchClose, while an open one lacks the key altogether rather than
// holding false.
QVariantMap entry(int level, int childCount, bool folded)
{
    QVariantMap e { { "title", "Entry" }, { "level", level }, { "childCount", childCount }, { "link", 5 } };
    if (folded)
        e.insert("branchClose", true);
    return e;
}

TEST(TOCCell, FoldSignShowsFoldedOpenOrLeafAndMovesWithTheLevel)
{
    struct Case
    {
        const char *why;
        QVariantMap entry;
        const char *sign;
        qreal signSize;
        qreal signY;
        // The text starts 20 further right for each level: 40 at level 0, and 40 + 2 * 20 = 80 at
        // level 2.
        qreal textX;
    } cases[] = {
        { "a folded branch shows plus", entry(2, 3, true), "+", 24, 8, 80 },
        { "an open branch shows a larger minus, higher up", entry(2, 3, false), "-", 32, 3, 80 },
        { "a leaf shows a middle dot even when marked folded", entry(2, 0, true), "\u00B7", 24, 8, 80 },
        { "level 0 starts at the left", entry(0, 1, false), "-", 32, 3, 40 },
        { "an entry without level is level 0", QVariantMap { { "title", "x" } }, "\u00B7", 24, 8, 40 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TOCCell cell;
        cell.setFrame(QRectF(0, 0, 320, TOCCell::kRowHeight));
        cell.setInfoDic(c.entry);
        cell.layoutIfNeeded();
        EXPECT_EQ(cell.levelPoint()->text(), QString::fromUtf8(c.sign));
        EXPECT_EQ(cell.levelPoint()->font().pointSizeF(), c.signSize);
        // The width shrinks by as much as the start moves right, so the title ends at the same
        // place on each level: 40 + 230 and 80 + 190 both give 270.
        EXPECT_EQ(cell.textLabel()->frame(), QRectF(c.textX, 0, 320 - (c.textX - 40) - 90, 50));
        EXPECT_EQ(cell.notesLabel()->frame(), QRectF(c.textX + 20, 36, 320 - (c.textX - 40) - 50, 20));
        EXPECT_EQ(cell.levelPoint()->frame(), QRectF(c.textX - 30, c.signY, 24, 24));
        // The button ends where the sign ends, so it grows with the indent: 34 wide at level 0 and
        // 74 at level 2.
        EXPECT_EQ(cell.levelBtn()->frame(), QRectF(0, 0, c.textX - 30 + 24, 60))
            << "the whole indent up to the sign is the button";
    }
}

TEST(TOCCell, BadgeSitsAtTheRightAndIsReplacedNotStacked)
{
    TOCCell cell;
    cell.setFrame(QRectF(0, 0, 300, TOCCell::kRowHeight));
    cell.setInfoDic(entry(0, 0, false));
    auto first = std::make_shared<ui::BadgeView>();
    cell.setPageNoBadge(first);
    auto second = std::make_shared<ui::BadgeView>();
    cell.setPageNoBadge(second);
    cell.layoutIfNeeded();
    EXPECT_EQ(first->superview(), nullptr) << "the old badge leaves the row";
    EXPECT_EQ(second->superview(), cell.contentView());
    // The left edge is the row's width less the badge's, 300 - 40 = 260, which puts the badge
    // flush with the right edge.
    EXPECT_EQ(second->frame(), QRectF(260, 10, 40, 40));
    cell.setPageNoBadge(nullptr);
    EXPECT_EQ(second->superview(), nullptr);
}

TEST(TOCCell, FoldButtonWithoutReaderOrTableDoesNothing)
{
    TOCCell cell;
    cell.setInfoDic(entry(0, 2, false));
    cell.levelBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    auto reader = std::make_shared<BookViewController>();
    // The cell gets a weak pointer, so it does not keep the reader alive: the reset below ends the
    // reader, and the last press has to cope with a pointer that has expired.
    cell.setController(reader->contents().weak_from_this());
    cell.levelBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // A valid date proves that this press got as far as the contents, which the empty table alone
    // could not show.
    EXPECT_TRUE(reader->contents().lastTOCRefreshDate().isValid()) << "the focus is still refreshed";
    EXPECT_TRUE(reader->contents().toc().isEmpty());
    reader.reset();
    cell.levelBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside); // the reader is gone
}

} // namespace
