// The overlay that draws a highlight while it is dragged out, painted into an image and read pixel
// by pixel: fills and underlines by the new-highlight style's fill digit, in its colour.
#include "base/views/CvThemeColors.h"
#include "epub/EPubWebView.h"
#include "epub/EUIHighlightingView.h"
#include "model/HighlightStyle.h"
#include "platform/foundation/UserDefaults.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

constexpr QRectF kDragged(20, 20, 100, 20); // its bottom edge lies at y 40

// Paints the overlay for one style without showing a window. The style is stored before the view
// is made, and an empty one removes the setting so that the default applies.
QImage overlayOf(const QString &style)
{
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    if (style.isEmpty())
        defaults.removeObjectForKey(QStringLiteral("default_highlightStyle"));
    else
        defaults.setObject(style, QStringLiteral("default_highlightStyle"));
    EPubWebView page(QRectF(0, 0, 200, 100));
    page.setHighlightingRects({ kDragged });
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red); // what the overlay clears first
    QPainter painter(&image);
    page.highlightingView()->drawRect(painter, QRectF(0, 0, 200, 100));
    // Painting must be finished before the image is converted.
    painter.end();
    // Removes the setting again so that it does not carry over into other tests.
    defaults.removeObjectForKey(QStringLiteral("default_highlightStyle"));
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Adds up the differences of red, green and blue and leaves alpha out, so a translucent fill can
// be compared with its solid colour. Differences of 10, 10 and 9 pass; 10, 10 and 10 do not.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 30;
}

} // namespace

TEST(EUIHighlightingView, FillsAndUnderlinesFollowTheNewHighlightsFillDigit)
{
    // The first of two digits selects the fill: 0 draws fill and line, 1 the fill, 2 the line, and
    // 3 and 9 neither. The second is the colour, so 25 is a line in colour 5. A lone 0 gives fill
    // 0 and colour 0, and a letter in the colour's place gives colour 0.
    const struct
    {
        const char *style; // "" unset: "tarnel-annotation0"
        bool filled;
        bool underlined;
        int colour;
    } cases[] = {
        { "tarnel-annotation25", false, true, 5 },
        { "tarnel-annotation15", true, false, 5 },
        { "", true, true, 0 },
        { "tarnel-annotation0", true, true, 0 },
        { "tarnel-annotation03", true, true, 3 },
        { "tarnel-annotation35", false, false, 5 },
        { "tarnel-annotation98", false, false, 8 },
        { "tarnel-annotation1z", true, false, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        const QImage image = overlayOf(QString::fromLatin1(c.style));
        // Halfway along the highlight and well above its bottom edge, so the line cannot reach
        // this pixel.
        const QColor inside = image.pixelColor(70, 28);
        const QColor edge = image.pixelColor(70, 40);
        const QColor outside = image.pixelColor(170, 80);
        EXPECT_EQ(outside.alpha(), 0) << "the overlay is cleared around the highlight";
        EXPECT_EQ(inside.alpha() > 0, c.filled);
        if (c.filled) {
            EXPECT_NEAR(inside.alphaF(), EUIHighlightingView::kFillAlpha, 0.02);
            EXPECT_TRUE(near(inside, toQColor(HighlightStyle::colorFromIndex(c.colour))))
                << inside.name().toStdString();
        }
        // Compared with 0.6 and not with 0, so that a translucent fill reaching this row would not
        // pass for the line.
        EXPECT_EQ(edge.alphaF() > 0.6, c.underlined) << edge.alphaF();
        if (c.underlined) {
            EXPECT_TRUE(near(edge, toQColor(HighlightStyle::colorFromIndex(c.colour))));
        }
        // Four points below the bottom edge, where a thicker line would show.
        EXPECT_EQ(image.pixelColor(70, 44).alpha(), 0) << "the line is 2 points thick";
    }
}

TEST(EUIHighlightingView, PaintsAboveTheWebWidgetAndTakesNoTouches)
{
    EPubWebView page(QRectF(0, 0, 200, 100));
    EUIHighlightingView *overlay = page.highlightingView();
    EXPECT_TRUE(overlay->paintsAboveNativeWidgets());
    EXPECT_FALSE(overlay->isUserInteractionEnabled());
    // A new view has no highlighting rectangles yet, so its overlay starts hidden; the painting
    // test above calls drawRect directly.
    EXPECT_TRUE(overlay->isHidden());
}
