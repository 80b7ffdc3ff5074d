// The outline's fold zoom over the fixture store: the snippet switch (Ctrl+L) stepping the rows
// between full and one-line height, a two-finger pinch through the window folding around the
// pinched row, the snap to an end and the scale each notebook remembers.
#include "OutlineFixture.h"

#include "platform/uikit/Window.h"
#include "support/FakeCoachingCounters.h"

#include <cmath>

using namespace outlinetest;

namespace {

class OutlineFoldZoomTest : public OutlineTest
{
protected:
    void SetUp() override
    {
        OutlineTest::SetUp();
        fill();
        window = std::make_shared<ui::Window>(QRectF(0, 0, 500, 900));
        table = make("T1");
    }
    void TearDown() override
    {
        table.reset();
        window.reset();
        OutlineTest::TearDown();
    }
    std::shared_ptr<DigestTableView> make(const QString &topicid)
    {
        auto t = outline(topicid);
        t->setFrame(QRectF(0, 0, 500, 900));
        window->addSubview(t);
        t->initTemplate();
        t->layoutIfNeeded();
        return t;
    }
    // The stored scale of a notebook (an invalid value when none is stored).
    QVariant storedScale(const QString &topicid)
    {
        const QVariantMap status = tool()->getUiStatus().value_or(QVariantMap());
        if (topicid.isEmpty())
            return status.value("HomeFoldScale2");
        return status.value("FoldScaleMap").toMap().value(topicid);
    }
    // Two fingers `from` points apart around `centre` (window) move until `to` apart; released
    // unless `release` is false. Answers the touch ids.
    QPair<int, int> pinch(const QPointF &centre, qreal from, qreal to, bool release = true)
    {
        time += 1;
        const int a = window->beginTouch(centre - QPointF(from / 2, 0), time);
        const int b = window->beginTouch(centre + QPointF(from / 2, 0), time);
        for (int step = 1; step <= 4; ++step) {
            const qreal spread = from + (to - from) * step / 4;
            time += 0.02;
            window->moveTouch(a, centre - QPointF(spread / 2, 0), time);
            window->moveTouch(b, centre + QPointF(spread / 2, 0), time);
        }
        if (release)
            endPinch({ a, b }, centre, to);
        return { a, b };
    }
    void endPinch(QPair<int, int> touches, const QPointF &centre, qreal spread)
    {
        time += 0.02;
        window->endTouch(touches.first, centre - QPointF(spread / 2, 0), time);
        window->endTouch(touches.second, centre + QPointF(spread / 2, 0), time);
    }

    // Snippet steps, each on a clock step of its own (a step arms the next from its own time).
    static void steps(int count)
    {
        for (int i = 0; i < count; ++i)
            fnd::Clock::advance(DigestTableView::kSnippetStepMs);
    }

    vltest::FakeCoachingCounters coach;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<DigestTableView> table;
    double time = 100;
};

} // namespace

TEST_F(OutlineFoldZoomTest, TheSnippetSwitchStepsToOneLineRowsAndBackAndTheMenuCheckFollows)
{
    bool checked = true;
    ASSERT_TRUE(table->canProcessKeyDown("SnippetMode", 0, &checked));
    EXPECT_FALSE(checked) << "full rows";
    ASSERT_EQ(table->foldScale(), 1.5);

    table->keyDown("SnippetMode", 0);
    // 1.5 x 0.693 = 1.04, x 0.693 = 0.72, x 0.693 reaches 0.5 (in float a hair above), then the end.
    fnd::Clock::advance(DigestTableView::kSnippetStepMs);
    EXPECT_NEAR(table->foldScale(), 1.5 * 0.69336128, 1e-4);
    EXPECT_TRUE(table->pinchedIndexPath().has_value()) << "under way";
    fnd::Clock::advance(DigestTableView::kSnippetStepMs);
    EXPECT_NEAR(table->foldScale(), 1.5 * 0.69336128 * 0.69336128, 1e-4);
    steps(2);
    EXPECT_EQ(table->foldScale(), 0.5);
    EXPECT_FALSE(table->pinchedIndexPath().has_value()) << "done";
    for (const auto &row : table->infoLst())
        EXPECT_EQ(row->currHeight, row->minHeight) << row->note->noteid().toStdString();
    EXPECT_EQ(storedScale("T1").toDouble(), 0.5);
    EXPECT_EQ(coach.count(CoachingTask::OutlinePinch), 0) << "nothing was stored before";
    ASSERT_TRUE(table->canProcessKeyDown("SnippetMode", 0, &checked));
    EXPECT_TRUE(checked) << "one-line rows";

    table->keyDown("SnippetMode", 0);
    steps(4);
    EXPECT_EQ(table->foldScale(), 1.5) << "a second switch goes back";
    EXPECT_EQ(storedScale("T1").toDouble(), 1.5);
    EXPECT_EQ(coach.count(CoachingTask::OutlinePinch), 1);

    // From a scale a pinch left between the ends, towards full rows.
    table->setFoldScale(0.7);
    table->keyDown("SnippetMode", 0);
    steps(5);
    EXPECT_EQ(table->foldScale(), 1.5);
    EXPECT_EQ(coach.count(CoachingTask::OutlinePinch), 1) << "1.5 again: no change";
}

TEST_F(OutlineFoldZoomTest, WithoutANotebookTheScaleIsTheHomeOne)
{
    auto all = make(QString());
    all->keyDown("SnippetMode", 0);
    steps(5);
    EXPECT_EQ(storedScale(QString()).toDouble(), 0.5);
}
