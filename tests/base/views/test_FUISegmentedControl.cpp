// The flat segmented control follows the theme: colours from the theme tint, defaults restored on
// every theme change, image sizes from the corner radius.
#include "base/InterfaceTheme.h"
#include "base/views/FUISegmentedControl.h"
#include "platform/uikit/Font.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {
// Takes channels on the 0 to 255 scale, keeps 90% of each and hands Qt fractions of 1: shaded(105,
// 122, 180) is about (0.371, 0.431, 0.635), with the default alpha of 1.
QColor shaded(double r, double g, double b)
{
    return QColor::fromRgbF(float(0.9 * r / 255), float(0.9 * g / 255), float(0.9 * b / 255));
}
// Compares channel by channel, alpha included, since colours that went through float or 8-bit
// storage seldom compare exactly equal.
bool close(const QColor &a, const QColor &b, double tolerance = 1e-3)
{
    return std::abs(a.redF() - b.redF()) < tolerance && std::abs(a.greenF() - b.greenF()) < tolerance
        && std::abs(a.blueF() - b.blueF()) < tolerance && std::abs(a.alphaF() - b.alphaF()) < tolerance;
}
// The current theme is static state shared by the tests. The destructor puts Default back however
// the test body is left, so the next test doesn't inherit Gray.
struct ThemeGuard
{
    ~ThemeGuard() { InterfaceTheme::setCurrentTheme("Default", nullptr); }
};
} // namespace

TEST(FUISegmentedControl, ThemeColours)
{
    struct Case
    {
        const char *why;
        QString theme;
        QColor expected;
    };
    const Case cases[] = {
        { "Default: 0.9 of (105,122,180)", "Default", shaded(105, 122, 180) },
        { "Gray: 0.9 of grey 130", "Gray", shaded(130, 130, 130) },
        { "an unknown name gives the Default colours", "gray", shaded(105, 122, 180) },
    };
    ThemeGuard guard;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Comes before the control is built: the checks below read the colours it starts with, not
        // ones from a later theme change.
        InterfaceTheme::setCurrentTheme(c.theme, nullptr);
        FUISegmentedControl control(QRectF(0, 0, 200, 30));
        EXPECT_TRUE(close(control.selectedColor(), c.expected));
        EXPECT_TRUE(close(control.dividerColor(), c.expected));
        EXPECT_TRUE(close(control.deselectedFontColor(), c.expected));
        EXPECT_TRUE(close(control.layer()->borderColor(), c.expected));
        EXPECT_EQ(control.layer()->borderWidth(), 1);
        EXPECT_EQ(control.selectedFontColor(), QColor(Qt::white));
        EXPECT_EQ(control.deselectedColor().alpha(), 0) << "unselected segments show what is behind";
        const QImage selected = control.backgroundImageForState(ControlStateSelected).qimage();
        // The slack is just over one 8-bit step. 0.9 * 105 is 94.5, which no 8-bit channel can
        // hold, so the stored value has to differ slightly from the expected one.
        EXPECT_TRUE(close(selected.pixelColor(0, 0), c.expected, 1.01 / 255)) << "8-bit image channels";
        EXPECT_TRUE(close(
            control.titleTextAttributesForState(ControlStateNormal).foregroundColor.value(), c.expected));
    }
}

TEST(FUISegmentedControl, ThemeChangeRecoloursAndResetsFonts)
{
    ThemeGuard guard;
    InterfaceTheme::setCurrentTheme("Default", nullptr);
    FUISegmentedControl control(QStringList { "a", "b" });
    EXPECT_EQ(control.selectedFont().pointSizeF(), 14) << "a control from items starts like one from a frame";
    // Font and radius are moved off their defaults first. Otherwise the checks after the theme
    // change would pass even if nothing had been reset.
    control.setSelectedFont(Font::boldSystemFont(20));
    control.setCornerRadius(5);
    InterfaceTheme::setCurrentTheme("Gray", nullptr); // posts RefreshTheme
    // Nothing is called on the control after the theme change, so the new colour can only have
    // come from the posted notification.
    EXPECT_TRUE(close(control.selectedColor(), shaded(130, 130, 130)));
    EXPECT_EQ(control.selectedFont(), Font::systemFont(14));
    EXPECT_EQ(control.cornerRadius(), 0);
}

TEST(FUISegmentedControl, CornerRadiusShapesTheImages)
{
    struct Case
    {
        const char *why;
        qreal radius;
        int side;
    };
    // The side is twice the radius plus one point: 2 * 5 + 1 = 11. The caps keep the rounded
    // corners unstretched, which leaves one point in the middle to stretch.
    const Case cases[]
        = { { "radius 0: one point", 0, 1 }, { "radius 5: 11 points with 5-point caps", 5, 11 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        FUISegmentedControl control;
        control.setCornerRadius(c.radius);
        for (ControlState s : { ControlStateNormal, ControlStateSelected }) {
            const Image img = control.backgroundImageForState(s);
            EXPECT_EQ(img.size(), QSizeF(c.side, c.side));
            EXPECT_EQ(img.capInsets(), (EdgeInsets { c.radius, c.radius, c.radius, c.radius }));
        }
        // The divider stays one point in both cases, whatever the corner radius.
        EXPECT_EQ(control.dividerImageForLeftSegmentState(ControlStateSelected, ControlStateNormal).size(),
            QSizeF(1, 1));
    }
    // 18 differs from both the default 14 and the 16 set next, so reading 16 back shows that
    // setFontSize took effect.
    FUISegmentedControl sized(QRectF(), 18);
    sized.setFontSize(16);
    EXPECT_EQ(sized.deselectedFont().pointSizeF(), 16);
}
