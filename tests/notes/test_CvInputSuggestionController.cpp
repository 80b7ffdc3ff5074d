// The hashtag suggestion list: its popover size per row count, and what a clicked row posts.
#include "notes/CvInputSuggestionController.h"
#include "notes/NotesNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

namespace {

// Records each kInputSuggestion post from any sender; senders and infos grow together, so equal
// indexes belong to the same post.
struct Picks
{
    Picks()
    {
        fnd::NotificationCenter::defaultCenter().addObserver(
            this, notif::kInputSuggestion, nullptr, [this](const fnd::Notification &n) {
                senders << n.sender();
                infos << n.userInfo();
            });
    }
    // The handler captures this, so it has to be removed before the two lists go away.
    ~Picks() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }
    QList<const void *> senders;
    QList<QVariantMap> infos;
};

// The list shown in a window the size its popover would give it, and a click on a row.
struct Shown
{
    // The order matters: the list sets the preferred size, the size sets the frame, and the layout
    // pass in the window makes the cells that clicks and cell lookups need. Two suggestions give a
    // 200 x 88 frame.
    explicit Shown(const QStringList &list)
    {
        ui::AnimationClock::shared().setManual(true);
        controller->setSuggestionList(list);
        controller->view()->setFrame(QRectF(QPointF(), controller->preferredContentSize()));
        window->addSubview(controller->sharedView());
        controller->tableView()->layoutIfNeeded();
    }
    void click(int row)
    {
        auto *table = controller->tableView();
        // The touch goes to the window, so the row's centre is converted from table to window
        // coordinates; row 1 spans 44 to 88, so its centre is at y 66 in the table.
        const QPointF p = table->convertPointTo(table->rectForRowAtIndexPath({ 0, row }).center(), nullptr);
        // The clock is manual, so each click moves time itself. Starting from 0, the touch goes
        // down at 1 and up at 1.05, the clock ends at 2, and the next click begins at 3.
        const double t = ui::AnimationClock::shared().now() + 1;
        ui::AnimationClock::shared().advanceTo(t);
        const int id = window->beginTouch(p, t);
        window->endTouch(id, p, t + 0.05);
        ui::AnimationClock::shared().advanceTo(t + 1);
    }
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 300, 600));
    std::shared_ptr<CvInputSuggestionController> controller = std::make_shared<CvInputSuggestionController>();
};

TEST(InputSuggestion, ThePopoverIsTwoHundredWideAndFortyFourPerSuggestion)
{
    struct Case
    {
        int count;
        QSizeF size;
        const char *why;
    };
    const Case cases[] = {
        { 0, { 200, 0 }, "an empty list asks for no height and shows no rows" },
        { 1, { 200, 44 }, "one row" },
        { 10, { 200, 440 }, "ten rows" },
    };
    for (const Case &c : cases) {
        QStringList list;
        for (int i = 0; i < c.count; ++i)
            list << QStringLiteral("#tag%1").arg(i);
        CvInputSuggestionController controller;
        controller.setSuggestionList(list);
        EXPECT_EQ(controller.preferredContentSize(), c.size) << c.why;
        EXPECT_EQ(controller.tableView()->numberOfRowsInSection(0), c.count) << c.why;
    }
}

TEST(InputSuggestion, RowsShowTheSuggestionsInTheOrderGiven)
{
    // Input already in sorted order would hide a reordering, so the later word comes first.
    Shown shown({ QStringLiteral("#zeta"), QStringLiteral("#alpha") });
    auto *table = shown.controller->tableView();
    ASSERT_NE(table->cellForRowAtIndexPath({ 0, 1 }), nullptr);
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 0 })->textLabel()->text(), QStringLiteral("#zeta"));
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 1 })->textLabel()->text(), QStringLiteral("#alpha"));
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 1 }).height(), 44);
}

TEST(InputSuggestion, APickPostsTheTextAndTheUserInfoOnlyWhenSet)
{
    // Declared before the list, so it hears the first post and is destroyed last.
    Picks picks;
    Shown shown({ QStringLiteral("#one"), QStringLiteral("#two") });
    shown.click(1);
    ASSERT_EQ(picks.infos.size(), 1);
    EXPECT_EQ(picks.senders.first(), shown.controller.get());
    EXPECT_EQ(picks.infos.first(), (QVariantMap { { "text", "#two" } })) << "no userInfo key without one";

    // Set after the list is already shown, so a pick must use the value current at the click; it
    // arrives nested under its own key beside the text.
    shown.controller->setUserInfo(QVariantMap { { "field", 3 } });
    shown.click(0);
    ASSERT_EQ(picks.infos.size(), 2);
    EXPECT_EQ(picks.infos.last().value("text"), QStringLiteral("#one"));
    EXPECT_EQ(picks.infos.last().value("userInfo").toMap().value("field"), 3);
}

TEST(InputSuggestion, ANewListReplacesTheOldRows)
{
    Shown shown({ QStringLiteral("#a"), QStringLiteral("#b"), QStringLiteral("#c") });
    // Appending instead of replacing would give 4 rows and a height of 176.
    shown.controller->setSuggestionList({ QStringLiteral("#d") });
    EXPECT_EQ(shown.controller->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(shown.controller->preferredContentSize(), QSizeF(200, 44));
}

} // namespace
