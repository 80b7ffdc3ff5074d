// When a reader stores its place while the user reads: once, the quiet time after the page last
// changed; a scroll inside a page or a return to the stored page writes nothing; a closed book
// stores nothing; a store refused is tried again a quiet time later. Time is the manual clock.
#include "platform/foundation/Clock.h"
#include "reader/ReadingPlaceTimer.h"

#include <gtest/gtest.h>

#include <QList>
#include <variant>

namespace {

constexpr int kQuiet = ReadingPlaceTimer::kQuietMs;

struct Show
{
    int page;
};
struct Wait
{
    int ms;
};
struct Close
{
};
using Step = std::variant<Show, Wait, Close>;

TEST(ReadingPlaceTimer, StoresOnceThePagesStopChanging)
{
    struct Case
    {
        const char *why;
        QList<Step> steps;
        QList<int> stored; // the page shown at each store, in order
        int refusals = 0; // stores refused first (the book was being drawn into a PDF)
    };
    const Case cases[] = {
        { "a page shown for the quiet time is stored", { Show { 5 }, Wait { kQuiet } }, { 5 } },
        { "not before the quiet time has passed", { Show { 5 }, Wait { kQuiet - 1 } }, {} },
        { "a run of turns is stored once, after its last turn",
            { Show { 5 }, Wait { kQuiet - 1 }, Show { 6 }, Wait { kQuiet - 1 }, Show { 7 }, Wait { kQuiet } },
            { 7 } },
        { "scrolling inside the page does not put the store off",
            { Show { 5 }, Wait { kQuiet - 1 }, Show { 5 }, Wait { 1 } }, { 5 } },
        { "back at the stored page before the quiet time: nothing to store",
            { Show { 5 }, Wait { 100 }, Show { 3 }, Wait { kQuiet } }, {} },
        { "reading on after a store stores again",
            { Show { 5 }, Wait { kQuiet }, Show { 9 }, Wait { kQuiet } }, { 5, 9 } },
        { "a closed book stores nothing", { Show { 5 }, Close {}, Wait { kQuiet } }, {} },
        { "a store refused is tried again a quiet time later",
            { Show { 5 }, Wait { kQuiet }, Wait { kQuiet - 1 } }, {}, 1 },
        { "and then stores", { Show { 5 }, Wait { kQuiet }, Wait { kQuiet } }, { 5 }, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        const int owner = 0;
        QList<int> stored;
        int shown = 0;
        int refusals = c.refusals;
        {
            ReadingPlaceTimer timer(&owner, [&] {
                if (refusals > 0) {
                    --refusals;
                    return false;
                }
                stored << shown;
                return true;
            });
            timer.settle(3); // the book opened at page 3
            for (const Step &step : c.steps) {
                if (const Show *show = std::get_if<Show>(&step)) {
                    shown = show->page;
                    timer.pageShown(show->page);
                } else if (const Wait *wait = std::get_if<Wait>(&step)) {
                    fnd::Clock::advance(wait->ms);
                } else {
                    timer.forget();
                }
            }
        }
        EXPECT_EQ(stored, c.stored);
        fnd::Clock::setSystem();
    }
}

} // namespace
