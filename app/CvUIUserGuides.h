#pragma once
// The controllers of the root's user guides: the guide menu (five coach-mark tours and the video
// guide, in a navigation controller inside a dialog popover) and the video guide (the guide list
// beside the player, each in a navigation controller with the library header's colours). Only
// builds them; the root decides when they show and what their Close buttons do.
// Thread contract: main thread only.
#include <QList>
#include <QSizeF>
#include <QVariant>
#include <functional>
#include <memory>

class CvUIMenuController;
class CvUIPopoverController;
namespace ui {
class NavigationController;
class SplitViewController;
class ViewController;
}

class CvUIUserGuides
{
public:
    static constexpr int kMenuRows = 6;

    // The menu's rows in order: the five tours of the coach task manager, then "Tips" (bold),
    // which runs `videoGuide`. Titles are localised.
    static QVariantList menuCommands(const std::function<void()> &videoGuide);

    struct Menu
    {
        std::shared_ptr<CvUIMenuController> menu;
        std::shared_ptr<ui::NavigationController> navigation;
        std::shared_ptr<CvUIPopoverController> popover;
    };
    // The guide menu titled "UserGuide" with a left "Close" button running `close`, in a popover of
    // the popover package that shows as a centred dialog, sized to its rows.
    static Menu makeMenu(const std::function<void()> &videoGuide, const std::function<void()> &close);

    // A navigation controller over `top` with the video guide's bar colours.
    static std::shared_ptr<ui::NavigationController> videoNavigation(
        const std::shared_ptr<ui::ViewController> &top);
    // The video guide list (with a left "Close" running `close`) beside the player, for a form
    // sheet over a root of `rootSize`.
    static std::shared_ptr<ui::SplitViewController> makeVideoGuide(
        const QSizeF &rootSize, const std::function<void()> &close);
};
