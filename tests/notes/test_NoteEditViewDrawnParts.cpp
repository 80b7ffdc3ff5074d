// The note arrow of the card editor, checked at its pixels: where its base sits on the card's edge
// and the wedge it draws towards its tip.
#include "NoteEditFixture.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "notes/comments/NoteArrow.h"

#include <QImage>
#include <QPainter>

#include <cmath>

using vltest::NoteEditTest;

namespace {
constexpr qreal kScale = 4;

// Colours equal but for the rounding of blending.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
        && std::abs(a.blue() - b.blue()) <= 3 && std::abs(a.alpha() - b.alpha()) <= 3;
}

QImage render(ui::View &view)
{
    QImage image((view.bounds().size() * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(kScale, kScale);
    view.drawRect(painter, view.bounds());
    return image;
}

QColor pixelAt(const QImage &image, QPointF point)
{
    return image.pixelColor(QPoint(int(point.x() * kScale), int(point.y() * kScale)));
}

} // namespace

TEST_F(NoteEditTest, TheArrowsBaseSlidesInProportionToTheTipsDistanceFromTheCardsCentre)
{
    // An editor 800 points high beside the column: the card is 600 high, its centre at 400.
    auto editor = std::make_shared<NoteEditView>(QRectF(0, 0, 1124, 800),
        NoteEditView::Placement::BesideNoteLine, NoteEditView::FlipStart::None, line);
    NoteArrow &arrow = *editor->editFrameArrow();
    const QColor page = toQColor(InterfaceTheme::defaultBookPageColor());
    struct Case
    {
        const char *why;
        float tip;
        qreal base;
    };
    const Case cases[] = {
        { "a tip at the card's centre", 400, 400 },
        { "a tip 100 above it: 500 * -100 / 800", 300, 337.5 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        editor->setYOff(c.tip);
        EXPECT_DOUBLE_EQ(arrow.baseCentreY(), c.base);
        const QImage image = render(arrow);
        EXPECT_TRUE(near(pixelAt(image, QPointF(0.5, c.base - 25)), page)) << "inside the base";
        EXPECT_TRUE(near(pixelAt(image, QPointF(0.5, c.base + 25)), page));
        EXPECT_EQ(pixelAt(image, QPointF(0.5, c.base - 33)).alpha(), 0) << "above the base";
        EXPECT_EQ(pixelAt(image, QPointF(0.5, c.base + 33)).alpha(), 0);
        // Three fifths of the way to the tip the wedge is 24 points high about its middle line.
        const qreal middle = c.base + (c.tip - c.base) * 15 / 25;
        EXPECT_TRUE(near(pixelAt(image, QPointF(15, middle)), page)) << "towards the tip";
        EXPECT_EQ(pixelAt(image, QPointF(15, middle - 14)).alpha(), 0);
    }
}
