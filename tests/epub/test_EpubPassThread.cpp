// The thread of a pass over a book's files, driven by a fake page view that reports each load a
// few event-loop turns later: every file is asked for once and in order, the pass finishes once,
// and a stopped pass's late requests never reach its owner or a later pass (run under
// ThreadSanitizer by the tsan build).
#include "epub/EpubPassThread.h"
#include "support/WaitUntil.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Stands in for the hidden page view: a load ends `delayMs` later (never when `stuck`).
class FakePassView : public EpubPassSteps
{
public:
    FakePassView()
        : pass(*this)
    {
    }
    void passLoadPage(int number) override
    {
        requested.push_back(number);
        if (stuck)
            return;
        QTimer::singleShot(delayMs, [this, alive = std::weak_ptr<bool>(m_alive)] {
            if (alive.expired())
                return;
            pass.setFilesDone(++done);
        });
    }
    void passOver() override
    {
        ++overs;
        pass.overDone();
    }
    std::vector<int> requested;
    int done = 0;
    int overs = 0;
    int delayMs = 1;
    bool stuck = false;
    EpubPassThread pass;

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace

TEST(EpubPassThread, EveryFileIsAskedForOnceInOrderAndThePassFinishesOnce)
{
    for (int delay : { 0, 3 }) {
        SCOPED_TRACE(delay);
        FakePassView view;
        view.delayMs = delay;
        view.pass.start(6, 40);
        ASSERT_TRUE(vltest::waitUntil([&] { return view.overs == 1; }, 30000));
        EXPECT_EQ(view.requested, (std::vector<int> { 40, 41, 42, 43, 44, 45 }));
        EXPECT_TRUE(view.pass.stop()) << "the thread confirms its end";
        EXPECT_EQ(view.overs, 1);
    }
}

TEST(EpubPassThread, AStoppedPassReachesNeitherItsOwnerNorTheNextPass)
{
    FakePassView view;
    view.stuck = true;
    view.pass.start(5, 0);
    ASSERT_TRUE(vltest::waitUntil([&] { return view.requested.size() == 1; }, 30000));
    EXPECT_TRUE(view.pass.stop());
    EXPECT_FALSE(view.pass.running());

    // The next pass starts its counters at 0 and hears only its own requests.
    view.stuck = false;
    view.done = 0;
    view.requested.clear();
    view.pass.start(3, 5);
    ASSERT_TRUE(vltest::waitUntil([&] { return view.overs == 1; }, 30000));
    EXPECT_EQ(view.requested, (std::vector<int> { 5, 6, 7 }));
}

TEST(EpubPassThread, AnOwnerGoneMidPassLeavesNoStepBehind)
{
    std::vector<int> requested;
    {
        FakePassView view;
        view.delayMs = 2;
        view.pass.start(50, 0);
        ASSERT_TRUE(vltest::waitUntil([&] { return view.requested.size() >= 3; }, 30000));
        requested = view.requested;
    } // stops the pass
    bool later = false;
    QTimer::singleShot(200, [&] { later = true; });
    EXPECT_TRUE(vltest::waitUntil([&] { return later; }, 5000)) << "queued steps of the pass are dropped";
    EXPECT_GE(requested.size(), 3u);
}
