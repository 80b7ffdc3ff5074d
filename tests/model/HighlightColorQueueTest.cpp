// The colour queue of recent highlight colours: reading its slots and seeding it.
#include "model/HighlightColorQueue.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// Both keys are removed before as well as after a test, because a queue left in the standard
// defaults would count as stored and keep seedIfMissing from writing.
class HighlightColors : public ::testing::Test
{
protected:
    void SetUp() override { clearDefaults(); }
    void TearDown() override { clearDefaults(); }
    static void clearDefaults()
    {
        defaults().removeObjectForKey(HighlightColorQueue::kQueueKey);
        defaults().removeObjectForKey(HighlightColorQueue::kDefaultStyleKey);
    }
};

TEST_F(HighlightColors, TheQueueReadsItsSlotsAndIsSeededOnlyWhenMissing)
{
    // This read has to come before the seeding: it shows that colours 0 to 3 are answered while
    // nothing is stored.
    EXPECT_EQ(HighlightColorQueue::colors(), (QList<int> { 0, 1, 2, 3 }));
    EXPECT_FALSE(defaults().objectForKey(HighlightColorQueue::kQueueKey).isValid())
        << "reading writes nothing";
    HighlightColorQueue::seedIfMissing();
    EXPECT_EQ(defaults().arrayForKey(HighlightColorQueue::kQueueKey), (QVariantList { 0, 1, 2, 3 }));

    struct Case
    {
        const char *why;
        QVariantList stored;
        QList<int> colours;
    } const cases[] = {
        { "a stored queue answers its own colours", { 5, 0, 2, 9 }, { 5, 0, 2, 9 } },
        { "a short queue: the missing colours answer the seeded colours", { 7 }, { 7, 1, 2, 3 } },
        { "no colour index: the seeded colour of that slot", { 16, -1, "red", 4 }, { 0, 1, 2, 4 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        defaults().setObject(c.stored, HighlightColorQueue::kQueueKey);
        // Seeding leaves even a short or unusable queue alone, so the replacement has to happen
        // slot by slot on reading. In { 16, -1, "red", 4 }, 16 and -1 lie just outside the indices
        // 0 to 15 and "red" is no number, so slots 0 to 2 answer 0, 1, 2 and slot 3 its own 4.
        HighlightColorQueue::seedIfMissing();
        EXPECT_EQ(defaults().arrayForKey(HighlightColorQueue::kQueueKey), c.stored) << "a stored queue stays";
        QList<int> colours;
        for (int s = 0; s < HighlightColorQueue::kSlots; ++s)
            colours.append(HighlightColorQueue::colorOfSlot(s));
        EXPECT_EQ(colours, c.colours);
    }
}

} // namespace
