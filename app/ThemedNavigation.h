#pragma once
// The navigation stacks of the root's dialogs, styled after the theme: bar tint the theme's book
// header colour, title and bar button tint the theme's tint colour, opaque bar. The colours are
// read when the stack is made (a theme change restyles dialogs made afterwards).
// Thread contract: main thread only.
#include <memory>

namespace ui {
class NavigationController;
class ViewController;
}

class ThemedNavigation
{
public:
    static std::shared_ptr<ui::NavigationController> make(const std::shared_ptr<ui::ViewController> &root);
    static void style(ui::NavigationController &navigation);
    // The stack's tool bar in the same colours (bar tint and item tint).
    static void styleToolbar(ui::NavigationController &navigation);
};
