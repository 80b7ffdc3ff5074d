// How a rendered rich comment's page becomes its picture: the crop to the visible pixels and the
// fit into the output box, top left on a transparent ground.
#include "notes/comments/RichViewController.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage clearImage(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

TEST(RichViewPicture, TheCropHoldsEveryVisiblePixelAndNothingElse)
{
    struct Case
    {
        const char *why;
        QList<QPoint> dots;
        QRect crop;
    };
    const Case cases[] = {
        { "all transparent keeps the whole picture", {}, QRect(0, 0, 40, 30) },
        { "one dot gives a 1 x 1 crop", { QPoint(7, 9) }, QRect(7, 9, 1, 1) },
        { "two dots span their box", { QPoint(3, 20), QPoint(30, 4) }, QRect(3, 4, 28, 17) },
        { "corners give the whole picture", { QPoint(0, 0), QPoint(39, 29) }, QRect(0, 0, 40, 30) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        QImage image = clearImage(QSize(40, 30));
        for (const QPoint &p : c.dots)
            image.setPixelColor(p, QColor(0, 0, 0, 1)); // any alpha above 0 counts
        EXPECT_EQ(RichViewController::cropRectForImage(image), c.crop);
    }
    EXPECT_TRUE(RichViewController::cropRectForImage(QImage()).isEmpty());
}

TEST(RichViewPicture, ContentIsScaledIntoTheBoxTopLeftOnTransparentGround)
{
    // A page of the box's size with a 40 x 20 block at (200, 100): cropped to the block, scaled up
    // until it fills the box of the same aspect.
    QImage page = clearImage(QSize(400, 200));
    {
        QPainter p(&page);
        p.fillRect(QRect(200, 100, 40, 20), Qt::blue);
    }
    const QImage fitted = RichViewController::fitIntoBox(page, QSize(400, 200));
    ASSERT_EQ(fitted.size(), QSize(400, 200)) << "the output box at the screen scale";
    EXPECT_EQ(fitted.pixelColor(3, 3), QColor(Qt::blue)) << "content from the top left";
    EXPECT_EQ(fitted.pixelColor(396, 196), QColor(Qt::blue)) << "the block fills the box: same aspect";
    // A page of another size is stretched to the box first.
    EXPECT_EQ(RichViewController::fitIntoBox(page, QSize(40, 20)).size(), QSize(40, 20));

    // A tall block in a wide box fills the height and leaves the right transparent.
    QImage tall = clearImage(QSize(100, 100));
    {
        QPainter p(&tall);
        p.fillRect(QRect(10, 10, 10, 40), Qt::red);
    }
    const QImage narrow = RichViewController::fitIntoBox(tall, QSize(100, 100));
    EXPECT_EQ(narrow.pixelColor(5, 95), QColor(Qt::red));
    EXPECT_EQ(narrow.pixelColor(50, 50).alpha(), 0) << "transparent beside the content";
    EXPECT_TRUE(RichViewController::fitIntoBox(QImage(), QSize(10, 10)).isNull());
}

} // namespace
