// The edit menu offers exactly the items the responder chain accepts, places itself over or
// under its target, and sends the chosen action along the chain.
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/EditMenuView.h"
#include "platform/uikit/MenuController.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {
// A first responder that performs the actions it is told to accept.
struct Target : View
{
    using View::View;
    QList<Action> accepts;
    QList<Action> performed;
    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(const Action &a, void *) const override { return accepts.contains(a); }
    bool performAction(const Action &a, void *) override { return performed << a, true; }
};

QStringList titles(const QList<MenuController::Item> &items)
{
    QStringList out;
    for (const auto &i : items)
        out << i.title;
    return out;
}
} // namespace

TEST(MenuController, ShowsExactlyTheAcceptedItemsAndSendsTheChosenOne)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 600, 400));
    window->makeKeyAndVisible();
    auto target = std::make_shared<Target>(QRectF(100, 150, 200, 40));
    window->addSubview(target);
    ASSERT_TRUE(target->becomeFirstResponder());
    MenuController &menu = MenuController::shared();
    menu.setMenuItems({ { "Copy", actions::kCopy }, { "Speak", "speechText:" }, { "Wiki", "goWiki:" },
        { "Share", "shareSelection:" } });
    int willShow = 0;
    fnd::NotificationCenter::defaultCenter().addObserver(&willShow, MenuController::kWillShowMenuName,
        nullptr, [&](const fnd::Notification &) { ++willShow; });

    struct Case
    {
        const char *why;
        QList<Action> accepts;
        QStringList shown;
    };
    const Case cases[] = {
        { "only what the chain accepts, in list order", { "goWiki:", actions::kCopy }, { "Copy", "Wiki" } },
        { "all of them", { actions::kCopy, "speechText:", "goWiki:", "shareSelection:" },
            { "Copy", "Speak", "Wiki", "Share" } },
        { "none accepted: no menu at all", {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        target->accepts = c.accepts;
        const int before = willShow;
        menu.setTargetRect(target->bounds(), target.get());
        menu.setMenuVisible(true);
        EXPECT_EQ(titles(menu.shownItems()), c.shown);
        EXPECT_EQ(menu.isMenuVisible(), !c.shown.isEmpty());
        EXPECT_EQ(willShow - before, c.shown.isEmpty() ? 0 : 1);
        if (menu.isMenuVisible()) {
            EXPECT_TRUE(menu.menuView()->paintsAboveNativeWidgets()) << "over native editors";
            EXPECT_EQ(menu.menuView()->segments().size(), c.shown.size());
        }
        menu.setMenuVisible(false);
        EXPECT_FALSE(menu.isMenuVisible());
    }

    // Placement: above the target when it fits, else below; centred, inside the window.
    target->accepts = { actions::kCopy };
    menu.setTargetRect(target->bounds(), target.get());
    menu.setMenuVisible(true);
    EXPECT_LE(menu.menuFrame().bottom(), 150) << "above";
    EXPECT_NEAR(menu.menuFrame().center().x(), 200, 1);
    target->setFrame(QRectF(-50, 5, 100, 20));
    menu.setTargetRect(target->bounds(), target.get());
    menu.setMenuVisible(true);
    EXPECT_GE(menu.menuFrame().top(), 25) << "below: no room above";
    EXPECT_GE(menu.menuFrame().left(), 0) << "kept inside the window";

    // Choosing an item hides the menu, then sends its action to the chain.
    const QPointF copy = menu.menuView()->convertPointTo(menu.menuView()->segmentRect(0).center(), nullptr);
    const int touch = window->beginTouch(copy, 1);
    window->endTouch(touch, copy, 1.05);
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_EQ(target->performed, QList<Action> { actions::kCopy });

    // A touch elsewhere hides it and still reaches what it touched.
    menu.setMenuVisible(true);
    ASSERT_TRUE(menu.isMenuVisible());
    const int away = window->beginTouch(QPointF(500, 350), 2);
    window->endTouch(away, QPointF(500, 350), 2.05);
    EXPECT_FALSE(menu.isMenuVisible());

    // An image per title stands in for the title.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    menu.setImageForTitle("Copy", image);
    menu.setMenuVisible(true);
    EXPECT_EQ(menu.menuView()->segments().value(0).image, image);
    menu.setImageForTitle("Copy", QImage());
    menu.setMenuVisible(false);
    fnd::NotificationCenter::defaultCenter().removeObserver(&willShow);
}
