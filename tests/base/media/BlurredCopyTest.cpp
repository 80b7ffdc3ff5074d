// The blurred copy: how far an edge spreads with the strength, and that a copy keeps the picture's
// size and colours.
#include "base/media/BlurredCopy.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

TEST(BlurredCopy, AnEdgeSpreadsOverTheRadiusOfItsStrength)
{
    QImage edge(100, 40, QImage::Format_RGB32);
    edge.fill(Qt::white);
    QPainter(&edge).fillRect(0, 0, 50, 40, Qt::black);
    const QImage blurred = BlurredCopy::boxBlur(edge, 0.5);
    // Column 37 lies 13 pixels left of the edge at 50, one past the radius, so no white may reach
    // it and it stays exactly black. Columns 45 and 55 lie five pixels either side of the edge,
    // where both colours must have mixed.
    EXPECT_EQ(qGray(blurred.pixel(50 - 13, 20)), 0) << "beyond the radius of 12";
    EXPECT_GT(qGray(blurred.pixel(45, 20)), 20);
    EXPECT_LT(qGray(blurred.pixel(55, 20)), 235);
    EXPECT_EQ(BlurredCopy::boxBlur(edge, 0).pixel(49, 20), edge.pixel(49, 20))
        << "strength 0 changes nothing";
}

TEST(BlurredCopy, ACopyKeepsSizeScaleAndColour)
{
    struct Case
    {
        double strength;
        const char *why;
    };
    const Case cases[] = { { 0.5, "the study cover's strength" }, { 0.7, "the flashcard masks' strength" } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        QImage plain(30, 30, QImage::Format_RGB32);
        plain.fill(QColor(40, 120, 200));
        plain.setDevicePixelRatio(2);
        const QImage copy = BlurredCopy::make(plain, c.strength);
        // QImage::size() counts device pixels and takes no account of the ratio, so 30 x 30 at
        // ratio 2 needs both checks to show that the copy is drawn at the same scale.
        EXPECT_EQ(copy.size(), plain.size());
        EXPECT_EQ(copy.devicePixelRatio(), 2);
        const QColor got = copy.pixelColor(15, 15);
        EXPECT_LE(
            std::max({ std::abs(got.red() - 40), std::abs(got.green() - 120), std::abs(got.blue() - 200) }),
            30)
            << "the colour roughly survives, channel by channel";
    }
    // A null picture has nothing to blur and must come back null, not as an empty canvas.
    EXPECT_TRUE(BlurredCopy::make(QImage(), 0.7).isNull());
}
