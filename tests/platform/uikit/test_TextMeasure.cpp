// Text measured without views agrees with what a label of the same font and width shows, and the
// picture context's y-up flip and shadow draw where drawing code written for them expects.
#include "platform/uikit/Font.h"
#include "platform/uikit/GraphicsContext.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TextMeasure.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace ui;

TEST(TextMeasure, AStringMeasuresAsAWrappingLabelShowsIt)
{
    const QFont font = Font::fontWithNameOrSystem(QStringLiteral("Helvetica"), 14);
    const QString text = QStringLiteral("one two three four five six seven eight nine ten eleven");
    Label label;
    label.setFont(font);
    label.setNumberOfLines(0);
    label.setText(text);
    // One label serves the three widths, since sizeThatFits takes the width as an argument and the
    // label needs no frame.
    for (const qreal width : { 60.0, 120.0, 400.0 }) {
        SCOPED_TRACE(width);
        const QSizeF measured = TextMeasure::sizeOfString(text, font, width);
        EXPECT_EQ(measured, label.sizeThatFits({ width, 0 }));
        EXPECT_LE(measured.width(), width);
    }
    // The width comes back as the full 80 asked for, with only the height at 0.
    EXPECT_EQ(TextMeasure::sizeOfString(QStringLiteral("  \n\t"), font, 80), QSizeF(80, 0))
        << "white space alone measures as no text";
    EXPECT_EQ(TextMeasure::sizeOfString(QStringLiteral("\n word \n"), font, 300),
        TextMeasure::sizeOfString(QStringLiteral("word"), font, 300))
        << "line breaks at the ends take no lines";
    EXPECT_LE(TextMeasure::sizeOfString(QString(20000, QLatin1Char('x')), font, 50).height(), 1000)
        << "a string's height stops at its box";
}

TEST(TextMeasure, AttributedTextGetsAnEvenHeightPlusFour)
{
    TextAttributes a;
    a.font = Font::fontWithNameOrSystem(QStringLiteral("Georgia"), 16);
    const AttributedString text(QStringLiteral("an excerpt long enough to wrap over a few lines here"), a);
    // The counter is static and other tests may have measured already, so only its growth by one
    // is compared.
    const int before = TextMeasure::measuresMade();
    const QSizeF size = TextMeasure::boundingSizeForWidth(120, text);
    EXPECT_EQ(TextMeasure::measuresMade(), before + 1);
    EXPECT_EQ(size.width(), 120);
    EXPECT_EQ(int(size.height()) % 2, 0);
    Label label;
    label.setNumberOfLines(0);
    label.setAttributedText(text);
    const qreal shown = label.sizeThatFits({ 120, 0 }).height();
    // Four is added after rounding up to an even number, which adds less than 2. A label height of
    // 57 gives 58, then 62, inside the bounds 61 and 63.
    EXPECT_GE(size.height(), shown + 4);
    EXPECT_LE(size.height(), shown + 6);
}

namespace {
QImage solid(const QSize &size, const QColor &top, const QColor &bottom)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.fillRect(0, 0, size.width(), size.height() / 2, top);
    // The lower part takes the remainder, so an odd height is covered too: 21 rows split into 10
    // and 11. Uncovered pixels would hold whatever the new image's memory held.
    p.fillRect(0, size.height() / 2, size.width(), size.height() - size.height() / 2, bottom);
    return image;
}
} // namespace

TEST(ImageContextFlip, YGrowsUpwardsAndPicturesStayUpright)
{
    GraphicsContext::ImageContext context(QSizeF(40, 40), false, 1);
    context.flipVertically();
    // With a height of 40, y 0 to 10 counted from the bottom lands on image rows 30 to 39, hence
    // the check at row 35.
    context.painter().fillRect(QRectF(0, 0, 10, 10), Qt::blue); // the bottom left corner
    // y 20 to 40 becomes rows 0 to 19, red in rows 0 to 9 and green in 10 to 19. A picture
    // mirrored by the flip would swap the colours at rows 3 and 17.
    context.drawImage(QRectF(20, 20, 20, 20), solid({ 20, 20 }, Qt::red, Qt::green));
    const QImage out = context.image();
    EXPECT_EQ(out.pixelColor(5, 35), QColor(Qt::blue)) << "y 0 is the bottom edge";
    EXPECT_EQ(out.pixelColor(5, 5).alpha(), 0);
    EXPECT_EQ(out.pixelColor(30, 3), QColor(Qt::red)) << "the picture's top stays on top";
    EXPECT_EQ(out.pixelColor(30, 17), QColor(Qt::green));
}

TEST(ImageContextShadow, TheShadowStaysForLaterPicturesUntilCleared)
{
    GraphicsContext::ImageContext context(QSizeF(60, 20), false, 1);
    const QImage square = solid({ 10, 10 }, Qt::white, Qt::white);
    // The pictures stand 10 pixels apart, so the pixel just left of each one, at x 4, 24 and 44,
    // is clear of its neighbour's small shadow.
    context.drawImage(QRectF(5, 5, 10, 10), square);
    context.setShadow(QPointF(0, 0), 1.5);
    context.drawImage(QRectF(25, 5, 10, 10), square);
    context.drawImage(QRectF(45, 5, 10, 10), square);
    const QImage out = context.image();
    EXPECT_EQ(out.pixelColor(4, 10).alpha(), 0) << "no shadow before it was set";
    EXPECT_GT(out.pixelColor(24, 10).alpha(), 0) << "the shadow reaches past the picture";
    EXPECT_GT(out.pixelColor(44, 10).alpha(), 0) << "and stays for the next one";
    EXPECT_EQ(out.pixelColor(30, 10), QColor(Qt::white)) << "the picture lies over its shadow";
    context.clearShadow();
    EXPECT_FALSE(context.hasShadow());
}
