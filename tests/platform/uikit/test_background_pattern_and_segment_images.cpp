// Looks the picker screens and alerts need from the view layer: a picture tiled as a view's
// background (from the bounds' top-left, under the rounded corners, on both planes), pictures in
// segments of a segmented control (tinted in the title's colour unless they keep their own), and
// titles too long for their segments kept clear of the dividers.
#include "platform/uikit/Image.h"
#include "platform/uikit/SegmentedControl.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// A 4 x 4 point tile at scale 2: red top-left 2 x 2 point square, blue elsewhere.
Image tile()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, 4, 4, Qt::red);
    return Image(image, 2);
}

} // namespace

TEST(BackgroundPattern, TilesFromTheBoundsTopLeftAtTheImagesScale)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 40, 40));
    window->setBackgroundColor(Qt::white);
    auto view = std::make_shared<View>(QRectF(5, 5, 20, 20));
    view->setBackgroundColor(Qt::green);
    view->setBackgroundPattern(tile());
    window->addSubview(view);
    auto rounded = std::make_shared<View>(QRectF(26, 26, 14, 14));
    rounded->setBackgroundPattern(tile());
    rounded->layer()->setCornerRadius(7);
    window->addSubview(rounded);
    const QImage shot = ViewRenderer(1).renderToImage(*window, 1);
    const struct
    {
        const char *why;
        QPoint at;
        QColor expected;
    } cases[] = {
        { "a tile starts at the view's corner, not the window's", { 5, 5 }, Qt::red },
        { "two points on is the tile's other colour (image scale 2)", { 8, 5 }, Qt::blue },
        { "the next tile starts four points on", { 9, 9 }, Qt::red },
        { "the pattern covers the background colour", { 24, 24 }, Qt::blue },
        { "outside the view", { 2, 2 }, Qt::white },
        { "rounded corners cut the pattern", { 26, 26 }, Qt::white },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(shot.pixelColor(c.at), c.expected) << qPrintable(shot.pixelColor(c.at).name());
    }
}

TEST(SegmentImages, ShownCentredInTheTitlesColourOrTheirOwn)
{
    QImage square(10, 10, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::black);
    auto control = std::make_shared<SegmentedControl>(
        QStringList { QStringLiteral("a"), QString(), QString() }, QRectF(0, 0, 90, 30));
    control->setTintColor(QColor(0, 128, 0));
    control->setImage(Image(square), 1);
    control->setImage(Image(square).imageWithRenderingMode(Image::RenderingMode::AlwaysOriginal), 2);
    control->insertSegmentWithTitle(QStringLiteral("b"), 0);
    EXPECT_TRUE(control->imageForSegmentAtIndex(0).isNull()) << "images move with their segments";
    EXPECT_FALSE(control->imageForSegmentAtIndex(2).isNull());
    control->removeSegmentAtIndex(0);

    const QImage shot = ViewRenderer(1).renderToImage(*control, 1);
    EXPECT_EQ(shot.pixelColor(45, 15), QColor(0, 128, 0)) << "tinted like the title";
    EXPECT_EQ(shot.pixelColor(75, 15), QColor(Qt::black)) << "kept its own colour";
    EXPECT_NE(shot.pixelColor(37, 9), QColor(0, 128, 0)) << "centred: the corner of the segment is empty";
}

TEST(SegmentTitles, TitlesTooLongForTheirSegmentsShrinkClearOfTheDividers)
{
    // Three choices in an alert's width, as the web password question shows them.
    auto control = std::make_shared<SegmentedControl>(
        QStringList {
            QStringLiteral("Don't Save"), QStringLiteral("This Session"), QStringLiteral("Permanently") },
        QRectF(0, 0, 225, 29));
    const QColor tint(0, 0, 255);
    control->setTintColor(tint);
    const QImage shot = ViewRenderer(2).renderToImage(*control, 2);
    // Title pixels: bluish and opaque enough; the outline and dividers are left out by position.
    auto inked = [&](int x0, int x1) {
        int count = 0;
        for (int y = 10; y < 48; ++y)
            for (int x = x0; x <= x1; ++x) {
                const QColor c = shot.pixelColor(x, y);
                count += c.alpha() > 60 && c.blue() > c.red() + 60;
            }
        return count;
    };
    for (int segment = 0; segment < 3; ++segment) {
        SCOPED_TRACE(segment);
        const int left = segment * 150, right = left + 150; // at scale 2
        EXPECT_GT(inked(left + 20, right - 20), 50) << "the title shows";
        if (segment > 0)
            EXPECT_EQ(inked(left + 3, left + 5), 0) << "nothing of a title touches the divider on the left";
        if (segment < 2)
            EXPECT_EQ(inked(right - 5, right - 3), 0) << "nor on the right";
    }
}
