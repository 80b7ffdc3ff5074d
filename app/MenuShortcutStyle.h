#pragma once
// The menu bar's menus with their shortcuts in a column of their own: the widget style draws a
// shortcut right after the widest label (so "Research on the Web Ctrl+R" reads as one text); this
// style keeps a gap before the column and sets each shortcut flush right, as desktop menus do.
// The shortcut text itself is Qt's native form of the key sequence ("Ctrl+Shift+L").
// Thread contract: main thread only (a widget style).
#include <QProxyStyle>

class MenuShortcutStyle : public QProxyStyle
{
    Q_OBJECT
public:
    static constexpr int kShortcutGap = 32; // between the widest label and the shortcut column
    static constexpr int kRightMargin = 12; // between a shortcut and the menu's right edge

    MenuShortcutStyle();

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
        const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override;
};
