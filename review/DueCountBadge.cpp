/*
 * Builds a finished badge view for a given number: style first, then text, then a frame cut to
 * fit, placed at the origin for the caller to move.
 */
#include "review/DueCountBadge.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"
#include "base/views/FlatUIKit.h"
#include "platform/uikit/BadgeView.h"

namespace {

constexpr qreal kTintShare = 0.85;
constexpr qreal kScale = 0.8;

} // namespace

std::shared_ptr<ui::BadgeView> makeDueCountBadge(int count)
{
    ui::BadgeViewStyle style;
    style.text = Qt::white;
    style.inset = FlatUIKit::mix(toQColor(InterfaceTheme::defaultTintColor()), QColor(Qt::black), kTintShare);
    style.framed = false;
    style.shining = false;
    style.scale = kScale;
    auto badge = std::make_shared<ui::BadgeView>();
    badge->setStyle(style);
    badge->setHidesWhenZero(false);
    badge->setText(QString::number(count));
    badge->setUserInteractionEnabled(false);
    badge->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    // Measured last, because the size depends on the text and the scaled style set above; a caller
    // that only moves the frame keeps this size.
    badge->setFrame(QRectF(QPointF(), badge->sizeThatFits(QSizeF())));
    return badge;
}
