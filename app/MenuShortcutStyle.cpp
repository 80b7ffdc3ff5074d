/*
 * Sizes and paints menu items whose text holds a tab, the part after it being the shortcut. Sizing
 * reserves extra width for such an item and drawing relies on it to keep label and shortcut apart,
 * so both test for the same tab. Everything else passes to the Fusion base style unchanged.
 */
#include "app/MenuShortcutStyle.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

MenuShortcutStyle::MenuShortcutStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

QSize MenuShortcutStyle::sizeFromContents(
    ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const
{
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    // An item with a shortcut grows by 32 + 12 = 44 pixels.
    if (type == CT_MenuItem && item && item->text.contains(u'\t'))
        s.rwidth() += kShortcutGap + kRightMargin;
    return s;
}

void MenuShortcutStyle::drawControl(
    ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    const qsizetype tab = item ? item->text.indexOf(u'\t') : -1;
    if (element != CE_MenuItem || tab < 0) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The item as the style draws it without its shortcut, then the shortcut flush right.
    QStyleOptionMenuItem label = *item;
    // The copy ends before the tab, so the base style paints the background and label but no
    // second shortcut.
    label.text = item->text.left(tab);
    QProxyStyle::drawControl(element, &label, painter, widget);
    const bool enabled = item->state & State_Enabled;
    const bool selected = item->state & State_Selected;
    // A disabled item keeps the plain text role even while selected.
    QColor color = item->palette.color(enabled ? QPalette::Active : QPalette::Disabled,
        selected && enabled ? QPalette::HighlightedText : QPalette::Text);
    // The caller's painter gets its own font and pen back at restore().
    painter->save();
    painter->setFont(item->font);
    painter->setPen(color);
    const QRect column = item->rect.adjusted(0, 0, -kRightMargin, 0);
    painter->drawText(
        column, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, item->text.mid(tab + 1));
    painter->restore();
}
