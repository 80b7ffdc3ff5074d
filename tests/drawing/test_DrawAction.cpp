// Draw-action records in their stored form: the JSON conversion gives JSON that jq reads,
// colours travel as "r g b a" strings, an empty moved list is left out and comes back empty, and
// any non-zero flag reads as YES.
#include "base/JSONExtended.h"
#include "drawing/DrawAction.h"

#include <QProcess>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

// A sample action goes through DrawAction::storedForm and JSONExtended::jsonData, and the tests
// check the resulting text from outside with jq and then read it back through arrayFromJSONData
// and fromStoredForm. The action comes with two moved points or with none, since an empty list is
// stored differently from a filled one. Flags and colour strings are also read directly, without
// going through JSON.
QVariantMap sampleAction(bool withMoves)
{
    const QRectF bounds(0, 0, 400, 300);
    QVariantList moved;
    if (withMoves)
        moved = { DrawAction::point({ 12, 20 }, 1.5, 0, bounds, 3.5f),
            DrawAction::point({ 30, 22 }, 1.6, 0, bounds, 3) };
    return { { DrawAction::kStartPoint, DrawAction::point({ 10, 20 }, 1.4, 0, bounds, 4) },
        { DrawAction::kMovedPoints, moved },
        { DrawAction::kEndPoint, DrawAction::point({ 31, 22 }, 1.7, 0, bounds, 2) },
        { DrawAction::kLineWidth, 6.0 }, { DrawAction::kEraserWidth, 20.0 },
        { DrawAction::kEraserMode, false }, { DrawAction::kInvarWidth, true },
        { DrawAction::kStraightMode, false }, { DrawAction::kBrushColor, QColor::fromRgbF(1, 0, 0, 0.5) },
        { DrawAction::kBackColor, QColor(Qt::white) } };
}

TEST(DrawAction, StoredActionsBecomeJsonThatJqReads)
{
    const QVariantList list
        = { DrawAction::storedForm(sampleAction(true)), DrawAction::storedForm(sampleAction(false)) };
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(JSONExtended::jsonData(list));
    // Closing flushes the text to disk; the file itself remains until the QTemporaryFile is
    // destroyed, so jq can open it by name.
    file.close();
    QProcess jq;
    // With -c jq prints the array on one line, which can be compared as text. Its four values are
    // the colour string, the x of the second moved point, and whether the action without moves has
    // a moved list and the start point has bounds.
    jq.start("jq",
        { "-c",
            "[.[0].brushColor, .[0].movedPoints[1].touchPoint.x, (.[1] | has(\"movedPoints\")), "
            "(.[0].startPoint | has(\"bounds\"))]",
            file.fileName() });
    ASSERT_TRUE(jq.waitForFinished(10000)) << "jq runs (scripts/install-deps installs it)";
    EXPECT_EQ(jq.exitCode(), 0) << jq.readAllStandardError().toStdString();
    EXPECT_EQ(jq.readAllStandardOutput().trimmed().toStdString(), R"(["1 0 0 0.5",30,false,false])");

    const auto back = JSONExtended::arrayFromJSONData(JSONExtended::jsonData(list));
    ASSERT_TRUE(back && back->size() == 2);
    const QVariantMap first = DrawAction::fromStoredForm(back->at(0).toMap());
    EXPECT_EQ(first.value(DrawAction::kBrushColor).value<QColor>(), QColor::fromRgbF(1, 0, 0, 0.5));
    EXPECT_EQ(first.value(DrawAction::kMovedPoints)
                  .toList()
                  .at(1)
                  .toMap()
                  .value(DrawAction::kTouchPoint)
                  .toPointF(),
        QPointF(30, 22));
    EXPECT_TRUE(first.value(DrawAction::kInvarWidth).toBool());
    const QVariantMap second = DrawAction::fromStoredForm(back->at(1).toMap());
    // The key itself must be back, not just a default from value().
    EXPECT_TRUE(second.contains(DrawAction::kMovedPoints));
    EXPECT_TRUE(second.value(DrawAction::kMovedPoints).toList().isEmpty());
}

TEST(DrawAction, StoredFlagsReadAnyNonZeroNumberAsYes)
{
    struct Case
    {
        QVariant stored;
        bool expected;
    };
    // 0.25 would read as NO if it were cut to an integer first, and -2 shows that the sign does
    // not matter.
    for (const Case &c : { Case { 0.0, false }, Case { 1, true }, Case { 0.25, true }, Case { -2, true } }) {
        const QVariantMap action = DrawAction::fromStoredForm({ { DrawAction::kInvarWidth, c.stored } });
        EXPECT_EQ(action.value(DrawAction::kInvarWidth).toBool(), c.expected)
            << c.stored.toString().toStdString();
    }
    // A colour needs four parts, all of them numbers; otherwise the result is an invalid QColor.
    EXPECT_FALSE(DrawAction::colorFromString("1 0 0").isValid());
    EXPECT_FALSE(DrawAction::colorFromString("1 0 x 1").isValid());
}

} // namespace
