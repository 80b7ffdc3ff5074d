// A button's content alignment: the title (and its image) against the left or right edge of the
// content rectangle, or centred in it; a title wider than the content starts at its left edge.
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"

#include <gtest/gtest.h>

using ui::Button;

TEST(ButtonContentAlignment, TheTitleSitsWhereTheAlignmentPutsItInsideTheInsets)
{
    using A = Button::ContentHorizontalAlignment;
    struct Case
    {
        const char *why;
        A alignment;
        QString title;
        qreal left; // expected, or -1: check the right edge instead
        qreal right;
    };
    Button probe;
    probe.setTitle(QStringLiteral("Edit"), ui::ControlStateNormal);
    const qreal titleWidth = probe.sizeThatFits({}).width();
    ASSERT_GT(titleWidth, 10);
    ASSERT_LT(titleWidth, 80);
    const Case cases[] = {
        { "right: against the right inset", A::Right, QStringLiteral("Edit"), -1, 95 },
        { "left: against the left inset", A::Left, QStringLiteral("Edit"), 3, -1 },
        { "centred between the insets", A::Center, QStringLiteral("Edit"), 3 + (92 - titleWidth) / 2, -1 },
        { "too wide for the content: from its left edge", A::Right, QString(40, QLatin1Char('W')), 3, -1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Button button(Button::ButtonType::Custom, QRectF(0, 0, 100, 40));
        button.setTitle(c.title, ui::ControlStateNormal);
        button.setContentEdgeInsets({ 0, 3, 0, 5 });
        button.setContentHorizontalAlignment(c.alignment);
        button.layoutSubviews();
        const QRectF title = button.titleLabel()->frame();
        if (c.left >= 0)
            EXPECT_NEAR(title.left(), c.left, 0.5);
        if (c.right >= 0)
            EXPECT_NEAR(title.right(), c.right, 0.5);
    }
}
