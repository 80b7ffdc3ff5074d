/*
 * Fills a complete style first, with the theme's colours read at the time of the call, and gives
 * it to a new badge together with the text; the caller shares ownership of the result.
 */
#include "library/NotebookBadge.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"

std::shared_ptr<ui::BadgeView> notebookBadge(const QString &text, qreal scale)
{
    ui::BadgeViewStyle style;
    style.text = toQColor(InterfaceTheme::defaultTintColor());
    style.inset = toQColor(InterfaceTheme::defaultNotebookColor());
    style.framed = false;
    style.frame = Qt::white;
    style.shining = false;
    style.scale = scale;
    auto badge = std::make_shared<ui::BadgeView>();
    badge->setStyle(style);
    badge->setText(text);
    badge->setUserInteractionEnabled(false);
    return badge;
}
