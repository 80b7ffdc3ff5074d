/*
 * Wraps a root controller in a navigation stack and paints its bars in the current theme's
 * colours. make() runs style() itself, while the tool bar is coloured only through a separate call
 * to styleToolbar().
 */
#include "app/ThemedNavigation.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/Toolbar.h"

std::shared_ptr<ui::NavigationController> ThemedNavigation::make(
    const std::shared_ptr<ui::ViewController> &root)
{
    auto navigation = std::make_shared<ui::NavigationController>(root);
    style(*navigation);
    return navigation;
}

void ThemedNavigation::style(ui::NavigationController &navigation)
{
    const QColor header = toQColor(InterfaceTheme::defaultBookHeaderColor());
    const QColor tint = toQColor(InterfaceTheme::defaultTintColorForDarkBackground());
    ui::NavigationBar *bar = navigation.navigationBar();
    // Starts from the bar's present style and replaces just two fields, so the others keep their
    // values.
    ui::NavigationBarStyle style = bar->style();
    style.background = header;
    style.title = tint;
    bar->setStyle(style);
    bar->setTranslucent(false);
    bar->setTintColor(tint);
}

void ThemedNavigation::styleToolbar(ui::NavigationController &navigation)
{
    ui::Toolbar *toolbar = navigation.toolbar();
    ui::ToolbarStyle style = toolbar->style();
    // Only the background belongs to the style changed here; the item tint is set on the tool bar
    // itself.
    style.background = toQColor(InterfaceTheme::defaultBookHeaderColor());
    toolbar->setStyle(style);
    toolbar->setTintColor(toQColor(InterfaceTheme::defaultTintColorForDarkBackground()));
}
