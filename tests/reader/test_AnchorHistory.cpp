// The back and forward positions: what each step keeps and hands back.
#include "reader/AnchorHistory.h"

#include <gtest/gtest.h>

namespace {

using Direction = AnchorHistory::Direction;

QVariantMap at(int page)
{
    return { { QStringLiteral("page"), page }, { QStringLiteral("bookmd5"), QStringLiteral("B") } };
}

// Turns a way's records into bare page numbers, so one comparison checks both content and order.
// Records run from oldest to newest: jumps at 1 and then 5 read as {1, 5}.
QList<int> pagesOf(const QVariantList &records)
{
    QList<int> pages;
    for (const QVariant &record : records)
        pages << record.toMap().value(QStringLiteral("page")).toInt();
    return pages;
}

// One step back or forward as the reader takes it: `here` joins the other way, the newest record
// of this way is where it turns, and that record leaves.
std::optional<QVariantMap> step(AnchorHistory &history, Direction direction, int here)
{
    // The place being left is kept first, on the opposite way. This uses keep and not recordJump,
    // because a jump also empties the forward way. With back {1, 5} and `here` 9, forward becomes
    // {9} while back is untouched.
    history.keep(direction == Direction::Back ? Direction::Forward : Direction::Back, at(here));
    const std::optional<QVariantMap> to = history.newest(direction);
    // The record has to be read before it is dropped. Dropping first would remove 5 from back {1,
    // 5} and hand out 1 as the place to go to.
    history.dropNewest(direction);
    return to;
}

} // namespace

TEST(AnchorHistory, JumpsKeepTheWayBackAndStepsWalkItBothWays)
{
    AnchorHistory history;
    history.recordJump(at(1));
    history.recordJump(at(5));
    EXPECT_EQ(pagesOf(history.back()), (QList<int> { 1, 5 }));

    const auto back = step(history, Direction::Back, 9);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value(QStringLiteral("page")).toInt(), 5) << "back goes to the newest place";
    EXPECT_EQ(pagesOf(history.back()), QList<int> { 1 });
    EXPECT_EQ(pagesOf(history.forward()), QList<int> { 9 }) << "the place left is kept for forward";

    const auto forward = step(history, Direction::Forward, 5);
    ASSERT_TRUE(forward);
    EXPECT_EQ(forward->value(QStringLiteral("page")).toInt(), 9);
    EXPECT_EQ(pagesOf(history.back()), (QList<int> { 1, 5 }));
    EXPECT_TRUE(history.forward().isEmpty());

    // Puts 9 on the forward way again, so that the jump below has something to forget. It also
    // takes 5 off the back way, which is why the jump to 2 leaves {1, 2} and not {1, 5, 2}.
    step(history, Direction::Back, 9);
    history.recordJump(at(2));
    EXPECT_TRUE(history.forward().isEmpty()) << "a new jump forgets the way forward";
    EXPECT_EQ(pagesOf(history.back()), (QList<int> { 1, 2 }));
}

TEST(AnchorHistory, NothingToKeepOrToTakeChangesNothing)
{
    struct Case
    {
        const char *why;
        std::function<void(AnchorHistory &)> act;
        // What both ways must hold after `act`, starting from back {1} and forward {4}.
        QList<int> back, forward;
    };
    const Case cases[] = {
        { "a jump with no book open keeps nothing but still forgets the way forward",
            [](AnchorHistory &h) { h.recordJump(std::nullopt); }, { 1 }, {} },
        { "keeping no place keeps nothing", [](AnchorHistory &h) { h.keep(Direction::Back, std::nullopt); },
            { 1 }, { 4 } },
        { "dropping from an empty way is harmless",
            [](AnchorHistory &h) {
                // The first drop removes the 4 kept below; the second meets the empty way that
                // this case is about.
                h.dropNewest(Direction::Forward);
                h.dropNewest(Direction::Forward);
            },
            { 1 }, {} },
        { "clearing empties both ways", [](AnchorHistory &h) { h.clear(); }, {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        AnchorHistory history;
        // The jump has to come before the keep: recording it afterwards would clear the forward
        // record, and every case would start with an empty forward way.
        history.recordJump(at(1));
        history.keep(Direction::Forward, at(4));
        c.act(history);
        EXPECT_EQ(pagesOf(history.back()), c.back);
        EXPECT_EQ(pagesOf(history.forward()), c.forward);
    }
    EXPECT_FALSE(AnchorHistory().newest(Direction::Back)) << "an empty way has no newest place";
}
