// The popup menu on screen: placement codes, the menu reachable from anywhere, dismissal with or
// without a fade, the tag and time of the last dismissal, and image-only items.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/ModalOverlay.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Shows menus in a window and checks the state that PopupMenu keeps for the whole process: the
// menu now shown, its frame, and the tag and time of the last dismissal. Showing a menu fills the
// first two; a dismissal clears them at once and records the other two, even when the menu itself
// is still fading out. A second menu closes the first, so at most one is shown. Tests close what
// they open, because that state outlives the menu objects. The last test draws a menu straight
// into an image, without a window.
QList<PopupMenu::Item> twoItems(int *chosen = nullptr)
{
    // The pointer is captured by value, so the integer behind it must live as long as the item can
    // be chosen. With null, choosing Copy has no effect of its own; Paste has an empty action.
    return { { "Copy",
                 [chosen] {
                     if (chosen)
                         *chosen = 0;
                 } },
        { "Paste", {} } };
}

} // namespace

TEST(PopupMenuShown, DirectionCodesOneBelowTwoAbove)
{
    struct Case
    {
        const char *why;
        PopoverArrowDirections code;
        bool below;
    };
    // The code names the way the arrow points, not the side the menu is on: an arrow pointing up
    // sits on top of a menu that lies below.
    const Case cases[] = {
        { "code 1 (Up) puts the menu below its anchor", 1, true },
        { "code 2 (Down) puts the menu above its anchor", 2, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
        auto menu = std::make_shared<PopupMenu>(twoItems());
        const QRectF anchor(300, 300, 40, 20);
        ASSERT_TRUE(menu->showFromRect(anchor, window.get(), c.code));
        const QRectF f = PopupMenu::shownMenuFrame();
        // The anchor runs from y 300 to 320, so the menu must start at 320 or later, or end at 300
        // or earlier. The inequalities leave room for a gap.
        if (c.below) {
            EXPECT_GE(f.top(), anchor.bottom());
        } else {
            EXPECT_LE(f.bottom(), anchor.top());
        }
        menu->closeWithItemIndex(-1);
    }
}

TEST(PopupMenuShown, DismissalFromAnywhereKeepsTagAndTime)
{
    struct Case
    {
        const char *why;
        bool animated;
        bool byChoice;
    };
    const Case cases[] = {
        { "dismissed from anywhere at once", false, false },
        { "dismissed from anywhere with a fade", true, false },
        { "closed by choosing an item", false, true },
    };
    // Fades now move only when the test advances the clock, so the state in the middle of a fade
    // can be checked.
    AnimationClock::shared().setManual(true);
    // Kept outside the loop because the clock is shared and must only go forward: the rows dismiss
    // at 5010, 5021 and 5032.
    double now = 5000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
        int chosen = -1, closedWith = -2;
        auto menu = std::make_shared<PopupMenu>(twoItems(&chosen));
        menu->setDidCloseHandler([&](int i) { closedWith = i; });
        // Only the address serves as the tag; the value behind it does not matter.
        const int owner = 0;
        menu->setMenuTag(&owner);
        ASSERT_TRUE(menu->showAtPoint({ 100, 100 }, window.get()));
        EXPECT_EQ(PopupMenu::shownMenu(), menu);
        // The shown frame is in window coordinates, which is what converting to a null view
        // yields.
        EXPECT_EQ(PopupMenu::shownMenuFrame(), menu->convertRectTo(menu->bounds(), nullptr));
        EXPECT_FALSE(PopupMenu::shownMenuFrame().isEmpty());
        now += 10;
        AnimationClock::shared().advanceTo(now);
        if (c.byChoice) {
            // Half a row below the 4 points at the top is the middle of the first row, Copy.
            const QPointF p = menu->convertPointTo({ 40, 4 + PopupMenu::kRowHeight / 2 }, nullptr);
            window->endTouch(window->beginTouch(p, now), p, now);
        } else {
            PopupMenu::dismissShownMenu(c.animated);
        }
        // From here on the checks hold with a fade still running: the menu no longer counts as
        // shown although it may still be in the window.
        EXPECT_EQ(PopupMenu::shownMenu(), nullptr);
        EXPECT_TRUE(PopupMenu::shownMenuFrame().isEmpty());
        EXPECT_EQ(PopupMenu::lastDismissedMenuTag(), &owner);
        EXPECT_EQ(PopupMenu::lastDismissalTime(), now);
        EXPECT_EQ(ModalOverlay::openCount(), 0) << "the cover goes at once, fade or not";
        // A dismissal reports -1 like a tap outside and runs no action; a choice reports index 0
        // and runs Copy.
        EXPECT_EQ(closedWith, c.byChoice ? 0 : -1);
        EXPECT_EQ(chosen, c.byChoice ? 0 : -1);
        EXPECT_EQ(menu->window() != nullptr, c.animated) << "a fading menu stays until it faded";
        // One unit is enough for the fade to finish, after which the menu must have left its
        // window.
        now += 1;
        AnimationClock::shared().advanceTo(now);
        EXPECT_EQ(menu->window(), nullptr);
        PopupMenu::dismissShownMenu(false); // nothing shown: nothing happens
        // Still the time of the real dismissal, one unit back, so a call with nothing shown must
        // not record a new one.
        EXPECT_EQ(PopupMenu::lastDismissalTime(), now - 1);
    }
}

TEST(PopupMenuShown, ShowingASecondMenuClosesTheFirst)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 800, 600));
    auto first = std::make_shared<PopupMenu>(twoItems());
    auto second = std::make_shared<PopupMenu>(twoItems());
    int firstClosed = -2;
    first->setDidCloseHandler([&](int i) { firstClosed = i; });
    ASSERT_TRUE(first->showAtPoint({ 100, 100 }, window.get()));
    ASSERT_TRUE(second->showAtPoint({ 300, 300 }, window.get()));
    EXPECT_EQ(firstClosed, -1);
    EXPECT_FALSE(first->isMenuVisible());
    EXPECT_EQ(PopupMenu::shownMenu(), second);
    // One overlay, not two: the first menu took its own away when the second was shown.
    EXPECT_EQ(ModalOverlay::openCount(), 1);
    second->closeWithItemIndex(-1);
}

TEST(PopupMenuShown, ImageOnlyItemsShowTheirImageCentred)
{
    QImage red(16, 40, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    // The rendering mode keeps the picture's own colours; drawn as a template it could be tinted,
    // and the search for red pixels would fail.
    const PopupMenu::Item picture = PopupMenu::Item::imageItem(
        Image(red).imageWithRenderingMode(Image::RenderingMode::AlwaysOriginal), {});
    auto menu = std::make_shared<PopupMenu>(QList<PopupMenu::Item> { { "Text", {} }, picture });
    const QSizeF size = menu->menuSize();
    EXPECT_EQ(size.height(), 4 + PopupMenu::kRowHeight + 40 + 2 * menu->style().imagePadding + 4)
        << "a tall image makes its row taller";
    menu->setFrame(QRectF(QPointF(0, 0), size));
    // The middle of the second row: the space at the top, one text row, then half of the image's
    // 40 points plus padding on both sides.
    const qreal rowCentre = 4 + PopupMenu::kRowHeight + (40 + 2 * menu->style().imagePadding) / 2;
    EXPECT_EQ(menu->itemIndexAtPoint({ 10, rowCentre }), 1);
    const QImage shot = ViewRenderer().renderToImage(*menu);
    EXPECT_EQ(shot.pixelColor(int(size.width() / 2), int(rowCentre)), QColor(Qt::red));
    // The image is 16 wide and reaches 8 to either side of the centre, so 20 to the left must show
    // no red.
    EXPECT_NE(shot.pixelColor(int(size.width() / 2) - 20, int(rowCentre)), QColor(Qt::red));
}
