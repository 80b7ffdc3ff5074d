// The history half of the stroke engine on a canvas that keeps the strokes fed to it: recording
// and the redo tail, undo and redo redrawing from the base image with the recorded widths, and
// the timed replay on the replaceable clock.
#include "drawing/DrawAction.h"
#include "drawing/DrawActionHistory.h"
#include "drawing/LineDrawer.h"
#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

namespace {

// A canvas standing in for the engine: what it shows is the base image's name and the strokes
// fed since, each the list of (timestamp, penSize) of its samples.
struct Canvas : DrawActionHistory::Performer
{
    // The tools in use, set by a test as the user's choice and replaced through applyTools while
    // recorded actions are redrawn.
    StrokeTools tools;
    QString base;
    std::vector<std::vector<std::pair<double, double>>> strokes;
    // Runs parallel to `strokes`: the line width in force when the stroke at the same index began.
    std::vector<double> strokeLineWidths;

    StrokeTools currentTools() const override { return tools; }
    void applyTools(const StrokeTools &t) override { tools = t; }
    void add(const QVariantMap &p)
    {
        // Needs a stroke begun earlier, since back() on an empty vector is undefined.
        strokes.back().emplace_back(p.value("timestamp").toDouble(), p.value("penSize").toDouble());
    }
    void performBegan(const QVariantMap &p) override
    {
        // The new stroke must exist before add() appends the first sample to it. The width is read
        // here, so an action's tools have to be applied before its start is performed.
        strokes.emplace_back();
        strokeLineWidths.push_back(tools.lineWidth);
        add(p);
    }
    void performMoved(const QVariantMap &p) override { add(p); }
    void performEnded(const QVariantMap &p) override { add(p); }
    void settle() override { }
    void showBaseImage(const QImage &image) override
    {
        // Showing a base image starts the picture afresh, so after an undo `strokes` holds what
        // was redrawn and nothing from before.
        base = image.text("name");
        strokes.clear();
        strokeLineWidths.clear();
    }
    void clearTranslucentLayer() override { }
};

QVariantMap stroke(double start, int moves, double lineWidth, double penSize = 3)
{
    // The moves follow the start at intervals of 0.1 s and the end comes 0.05 s after the last:
    // stroke(0, 2, 5) has samples at 0, 0.1, 0.2 and 0.25 s, with x at 0, 10, 20 and 25. With no
    // moves, the end comes 0.05 s after the start.
    QVariantList moved;
    for (int i = 1; i <= moves; ++i)
        moved.append(
            DrawAction::point({ 10.0 * i, 5 }, start + 0.1 * i, 0, { 0, 0, 100, 100 }, float(penSize)));
    return { { DrawAction::kStartPoint,
                 DrawAction::point({ 0, 5 }, start, 0, { 0, 0, 100, 100 }, float(penSize)) },
        { DrawAction::kMovedPoints, moved },
        { DrawAction::kEndPoint,
            DrawAction::point(
                { 10.0 * moves + 5, 5 }, start + 0.1 * moves + 0.05, 0, { 0, 0, 100, 100 }, float(penSize)) },
        { DrawAction::kLineWidth, lineWidth }, { DrawAction::kInvarWidth, 0.0 } };
}

void record(DrawActionHistory &h, const QVariantMap &action)
{
    // Feeds the action to the history in the order of a live touch: start, moves, end.
    h.beginAction(action.value(DrawAction::kStartPoint).toMap(), DrawActionHistory::toolsOf(action, {}));
    for (const QVariant &p : action.value(DrawAction::kMovedPoints).toList())
        h.addMovedPoint(p.toMap());
    h.endAction(action.value(DrawAction::kEndPoint).toMap());
}

class DrawActionHistoryTest : public testing::Test
{
public:
    // Time stands still until a test calls advance(), so what is due in a replay can be worked out
    // exactly.
    void SetUp() override { fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)); }
    void TearDown() override { fnd::Clock::setSystem(); }
    // Declared before the history, which works on it by reference, so it is built first and
    // destroyed last.
    Canvas canvas;
    DrawActionHistory history { canvas };
};

TEST_F(DrawActionHistoryTest, UndoRedoAndANewStrokeDropTheRedoTail)
{
    QImage base(4, 4, QImage::Format_ARGB32);
    base.setText("name", "base");
    history.restartWithBaseImage(base);
    // The strokes have line widths 6, 7 and 8; after the two undos below, the first alone is
    // applied.
    for (int i = 0; i < 3; ++i)
        record(history, stroke(i, 2, 6 + i));
    history.undo();
    history.undo();
    EXPECT_EQ(canvas.base, "base");
    ASSERT_EQ(canvas.strokes.size(), 1u) << "undo redraws the applied action over the base image";
    EXPECT_TRUE(history.canRedo());
    // The new stroke replaces the two undone ones, which leaves 1 + 1 = 2 actions and nothing to
    // redo.
    record(history, stroke(5, 1, 9));
    EXPECT_EQ(history.drawActionList().size(), 2);
    EXPECT_FALSE(history.canRedo());
    EXPECT_TRUE(history.canUndo());
}

TEST_F(DrawActionHistoryTest, UndoAndRedoRedrawWithRecordedWidthsAndKeepTheTools)
{
    record(history, stroke(0, 3, 12, 7.5));
    // Tools unlike the recorded ones, so a redo that drew with the current tools, or failed to put
    // them back, would show.
    canvas.tools.lineWidth = 2;
    canvas.tools.brushColor = Qt::green;
    history.undo();
    EXPECT_TRUE(canvas.strokes.empty()) << "one stroke undone: only the base image";
    EXPECT_FALSE(history.canUndo());
    history.redo();
    ASSERT_EQ(canvas.strokes.size(), 1u);
    for (const auto &[t, penSize] : canvas.strokes[0])
        EXPECT_EQ(penSize, 7.5) << "the recorded width, whatever the tools";
    EXPECT_EQ(canvas.strokeLineWidths[0], 12) << "drawn with the action's tools";
    EXPECT_EQ(canvas.tools.lineWidth, 2) << "and the tools come back";
    EXPECT_EQ(canvas.tools.brushColor, QColor(Qt::green));
}

TEST_F(DrawActionHistoryTest, ATimedReplayDrawsThePastAtOnceAndTheRestOnTheClock)
{
    canvas.tools.lineWidth = 4;
    // Stroke A from 0 to 0.25 s, stroke B from 1 to 1.25 s, one sample before 0 in C.
    QVariantMap c = stroke(-0.5, 1, 3);
    const QVariantList list = { c, stroke(0, 2, 5), stroke(1, 2, 6) };
    // At 0.5 s stroke A, from 0 to 0.25 s, is past and drawn whole with its 4 samples. C's
    // samples, at -0.5, -0.4 and -0.35 s, are left out, so the canvas holds one stroke and not
    // two.
    history.playDrawActionList(list, 0.5);
    EXPECT_TRUE(history.isDrawActionPlaying());
    ASSERT_EQ(canvas.strokes.size(), 1u) << "what lies before t0 shows at once";
    EXPECT_EQ(canvas.strokes[0].size(), 4u);
    EXPECT_FALSE(history.runDrawActionList()) << "no time passed";
    EXPECT_EQ(canvas.strokes.size(), 1u);
    // The replay stands at 0.5 + 0.55 = 1.05 s: B's start at 1.0 is due, its next sample at 1.1 is
    // not.
    fnd::Clock::advance(550);
    EXPECT_FALSE(history.runDrawActionList());
    ASSERT_EQ(canvas.strokes.size(), 2u) << "B's start at 1.0 s is due at 1.05 s";
    EXPECT_EQ(canvas.strokes[1].size(), 1u);
    // Now at 1.35 s, past B's end at 1.25, so its three remaining samples follow in a single step.
    fnd::Clock::advance(300);
    history.runDrawActionList();
    EXPECT_EQ(canvas.strokes[1].size(), 4u);
    for (const auto &s : canvas.strokes)
        for (const auto &[t, penSize] : s)
            EXPECT_GE(t, 0) << "samples before 0 never replay";

    history.stopPlayDrawActionList();
    EXPECT_FALSE(history.isDrawActionPlaying());
    EXPECT_TRUE(history.drawActionList().isEmpty()) << "stopping empties the list";
    EXPECT_EQ(canvas.tools.lineWidth, 4) << "and restores the tools";
    EXPECT_FALSE(history.isInUndoRedo());
}

TEST_F(DrawActionHistoryTest, AListThatEndedLongBeforeTheStartIsOverAtTheFirstStep)
{
    // Both strokes end by 1.25 s, far before the start at 60, so they are drawn at once.
    history.playDrawActionList({ stroke(0, 2, 5), stroke(1, 2, 5) }, 60);
    EXPECT_EQ(canvas.strokes.size(), 2u);
    // True means the replay is over. It still has to be stopped by the caller, and after that a
    // step returns false, the same answer as for a replay still under way.
    EXPECT_TRUE(history.runDrawActionList());
    history.stopPlayDrawActionList();
    EXPECT_FALSE(history.runDrawActionList()) << "no replay: a step does nothing";
}

TEST_F(DrawActionHistoryTest, StoredActionsReplayWithTheirFlagsAndTheZeroRectangle)
{
    QVariantMap stored = DrawAction::storedForm(stroke(0, 0, 5));
    // The flag is put in as a number, the form in which fromStoredForm has to read it.
    stored.insert(DrawAction::kInvarWidth, 0.0);
    const QVariantMap varying = DrawAction::fromStoredForm(stored);
    EXPECT_FALSE(DrawActionHistory::toolsOf(varying, {}).invarWidth) << "0.0 replays varying";
    EXPECT_TRUE(varying.value(DrawAction::kMovedPoints).toList().isEmpty());
    stored.insert(DrawAction::kInvarWidth, 2.0);
    const StrokeTools constant = DrawActionHistory::toolsOf(DrawAction::fromStoredForm(stored), {});
    EXPECT_TRUE(constant.invarWidth) << "any other number replays constant";
    EXPECT_EQ(constant.overdraw, 3.0f);

    // A stored point has no "bounds": the engine converts it with the zero rectangle.
    LineDrawer engine;
    engine.setLineWidth(6);
    // The start at 10 s lies past the action's end at 0.35 s, so the whole stroke is drawn during
    // this call, without moving the clock.
    engine.playDrawActionList({ DrawAction::fromStoredForm(DrawAction::storedForm(stroke(0, 3, 6))) }, 10);
    ASSERT_FALSE(engine.input().points().empty());
    // The engine flips y against the height of the bounds: with the stroke's original height of
    // 100 it would be 95, with the zero rectangle it is -5.
    EXPECT_EQ(engine.input().points().back().pos(), QPointF(35, -5)) << "y = 0 - 5";
    EXPECT_TRUE(engine.drawActionList().size() == 1) << "the replayed list; nothing recorded";
}

TEST(LineDrawer, RecordsRealSamplesWithTheOffsetAndNothingOfACancelledStroke)
{
    LineDrawer engine;
    engine.setLineWidth(6);
    const QRectF bounds(0, 0, 200, 100);
    engine.ccTouchesBegan({ 10, 10 }, 1.0, 0, bounds);
    engine.ccTouchesMoved({ 20, 10 }, 1.1, 0, bounds);
    // The last argument marks a predicted sample: it is passed to the engine but left out of the
    // recorded action.
    engine.ccTouchesMoved({ 60, 10 }, 1.15, 0, bounds, 0, true);
    // Set in the middle of the stroke: the sample at 1.1 keeps its time, and the one at 1.2 is
    // recorded as 101.2.
    engine.setTimestampAdjust(100);
    engine.ccTouchesMoved({ 30, 10 }, 1.2, 0, bounds);
    engine.ccTouchesEnded({ 40, 10 }, 1.3, 0, bounds);
    ASSERT_EQ(engine.drawActionList().size(), 1);
    const QVariantMap action = engine.drawActionList().front().toMap();
    const QVariantList moved = action.value(DrawAction::kMovedPoints).toList();
    ASSERT_EQ(moved.size(), 2) << "the predicted sample is not recorded";
    EXPECT_EQ(moved[0].toMap().value(DrawAction::kTimestamp).toDouble(), 1.1);
    EXPECT_DOUBLE_EQ(moved[1].toMap().value(DrawAction::kTimestamp).toDouble(), 101.2)
        << "the offset from its change on";
    // The point is recorded as the view gave it, with y = 10 not flipped; the bounds are stored
    // next to it for the conversion at replay.
    EXPECT_EQ(moved[1].toMap().value(DrawAction::kTouchPoint).toPointF(), QPointF(30, 10)) << "view points";
    EXPECT_EQ(moved[1].toMap().value(DrawAction::kBounds).toRectF(), bounds);
    EXPECT_EQ(action.value(DrawAction::kLineWidth).toDouble(), 6);

    engine.ccTouchesBegan({ 10, 10 }, 2.0, 0, bounds);
    engine.ccTouchesMoved({ 20, 10 }, 2.1, 0, bounds);
    // Drops the open stroke before its end. The next touch then starts a new action, so the list
    // holds the first stroke and the last one.
    engine.cancelTempDraw();
    engine.ccTouchesBegan({ 10, 10 }, 3.0, 0, bounds);
    engine.ccTouchesEnded({ 10, 10 }, 3.1, 0, bounds);
    ASSERT_EQ(engine.drawActionList().size(), 2) << "the cancelled stroke is not recorded";
    EXPECT_TRUE(engine.drawActionList().back().toMap().value(DrawAction::kMovedPoints).toList().isEmpty())
        << "a stroke without moves has an empty moved list";
}

} // namespace
