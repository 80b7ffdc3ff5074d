/*
 * Builds the user guide's menu and video screens and returns them unshown, keeping no state of its
 * own. Each menu entry is a variant map holding a title, a receiver and a callable, and the
 * callable is what starts a coach tour or the caller's video guide. The menu is put together from
 * the inside out: the table is filled first, then wrapped in a navigation controller and a
 * popover, whose size is computed from the number of rows. The video guide pairs a list and a
 * player, each under its own bar. The callbacks passed in are copied into the buttons and rows, so
 * whatever they capture must live as long as those controllers.
 */
#include "app/CvUIUserGuides.h"

#include "app/CvRootLayout.h"
#include "app/ThemedNavigation.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "guides/CvCoachTaskManager.h"
#include "guides/CvUIVideoGuideController.h"
#include "guides/CvUIVideoPlayerController.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/SplitViewController.h"

namespace {

using Selector = CvUIMenuController::Selector;

// `titleKey` is the untranslated key and is looked up here, so the title is fixed in the language
// current when the menu is built. The receiver is stored as a bare pointer that the row does not
// own.
QVariantMap row(const char *titleKey, void *receiver, Selector selector)
{
    return { { QStringLiteral("title"), localized(titleKey) },
        { QStringLiteral("object"), QVariant::fromValue(receiver) },
        { QStringLiteral("selector"), QVariant::fromValue(std::move(selector)) } };
}

// The callback is captured by copy, since the button outlives this call. An empty callback leaves
// a button that does nothing when pressed.
std::shared_ptr<ui::BarButtonItem> closeItem(const std::function<void()> &close)
{
    return ui::BarButtonItem::withTitle(
        localized("Close"), ui::BarButtonItem::Style::Plain, [close](ui::BarButtonItem &) {
            if (close)
                close();
        });
}

} // namespace

QVariantList CvUIUserGuides::menuCommands(const std::function<void()> &videoGuide)
{
    // The coach manager is a shared instance, so the rows can hold a plain pointer to it without
    // owning it.
    CvCoachTaskManager *coach = &CvCoachTaskManager::sharedInstance();
    using Tour = void (CvCoachTaskManager::*)();
    // Turns a tour method without parameters into the two-argument callable a row stores. Both
    // arguments are ignored, because the manager and the method are already bound in the capture.
    auto tour = [coach](Tour play) -> Selector {
        return [coach, play](const QVariant &, const QVariant &) { (coach->*play)(); };
    };
    // QT_TRANSLATE_NOOP only marks each literal for the translation tools and yields it unchanged;
    // row() does the actual lookup. A title changed here needs its translation entry changed too.
    QVariantList rows {
        row(QT_TRANSLATE_NOOP("Localizable", "Import book and Open"), coach,
            tour(&CvCoachTaskManager::showCoachMarkImportBookAndOpen)),
        row(QT_TRANSLATE_NOOP("Localizable", "Make highlights and Notaking on margin"), coach,
            tour(&CvCoachTaskManager::showCoachMarkHighlightAndVellorance)),
        row(QT_TRANSLATE_NOOP("Localizable", "Edit note as Flashcard"), coach,
            tour(&CvCoachTaskManager::showCoachMarkEditCard)),
        row(QT_TRANSLATE_NOOP("Localizable", "Organize in Outline and Mindmap"), coach,
            tour(&CvCoachTaskManager::showCoachMarkOutlineAndMindmap)),
        row(QT_TRANSLATE_NOOP("Localizable", "Review via Flashcards"), coach,
            tour(&CvCoachTaskManager::showCoachMarkFlashcards)),
    };
    // This row has no receiver, as its callable needs only the captured callback, and an empty
    // callback makes the row do nothing.
    QVariantMap tips = row(
        QT_TRANSLATE_NOOP("Localizable", "Tips"), nullptr, [videoGuide](const QVariant &, const QVariant &) {
            if (videoGuide)
                videoGuide();
        });
    tips.insert(QStringLiteral("bold"), true);
    // The map is appended as a single entry, which brings the five tours to the six rows that
    // kMenuRows states. Adding or removing a row means changing that constant as well.
    rows << tips;
    return rows;
}

CvUIUserGuides::Menu CvUIUserGuides::makeMenu(
    const std::function<void()> &videoGuide, const std::function<void()> &close)
{
    Menu m;
    m.menu = std::make_shared<CvUIMenuController>();
    m.menu->setTitle(localized("UserGuide"));
    const CvRootLayout::GuideMenu size = CvRootLayout::guideMenu();
    m.menu->fontSize = size.fontSize;
    m.menu->rowHeight = size.rowHeight;
    // The table has to be set before the popover is sized below, because the size is taken from
    // its row count.
    m.menu->commandTable = menuCommands(videoGuide);
    m.menu->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    m.navigation = std::make_shared<ui::NavigationController>(m.menu);
    // The menu's rows start under the bar: the popover is exactly the bar and the six rows high.
    m.navigation->navigationBar()->setTranslucent(false);
    // The button goes on the menu's own navigation item, since a navigation bar shows the item of
    // the controller on top.
    m.menu->navigationItem()->setLeftBarButtonItem(closeItem(close));
    m.popover = std::make_shared<CvUIPopoverController>(m.navigation, CvUIPopoverController::Mode::Package);
    m.popover->setPreferDialogPresent(true);
    // The height follows the actual table, not kMenuRows: six entries give guideMenuSize(6).
    m.popover->setPopoverPreferContentSize(CvRootLayout::guideMenuSize(int(m.menu->commandTable.size())));
    return m;
}

std::shared_ptr<ui::NavigationController> CvUIUserGuides::videoNavigation(
    const std::shared_ptr<ui::ViewController> &top)
{
    // The list's first row and the player's top stay visible under the opaque bar.
    return ThemedNavigation::make(top);
}

std::shared_ptr<ui::SplitViewController> CvUIUserGuides::makeVideoGuide(
    const QSizeF &rootSize, const std::function<void()> &close)
{
    auto list = std::make_shared<CvUIVideoGuideController>();
    list->navigationItem()->setLeftBarButtonItem(closeItem(close));
    auto split = std::make_shared<ui::SplitViewController>();
    // The list goes in first and the player second, each in its own navigation controller, so the
    // Close button set above appears only over the list.
    split->setViewControllers(
        videoNavigation(list), videoNavigation(std::make_shared<CvUIVideoPlayerController>()));
    split->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    split->setPreferredContentSize(CvRootLayout::videoGuideSize(rootSize.width(), rootSize.height()));
    return split;
}
