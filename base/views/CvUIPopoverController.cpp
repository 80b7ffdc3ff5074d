/*
 * Forwards each operation to the wrapped popover and passes that popover's callbacks on to the
 * delegate. The mode is fixed at construction and matters only when presenting. The callbacks
 * capture the wrapper's address, so they are installed in every constructor and removed in the
 * destructor before the popover is let go.
 */
#include "base/views/CvUIPopoverController.h"

#include "base/views/CvUIPopoverControllerDelegate.h"
#include "platform/foundation/MainThread.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

namespace {

// Gives no width when there is no key window, no root controller, or a root whose view has not
// loaded yet.
std::optional<qreal> keyRootWidth()
{
    ui::Window *window = ui::Application::shared().keyWindow();
    ui::ViewController *root = window ? window->rootViewController() : nullptr;
    if (!root || !root->isViewLoaded())
        return std::nullopt;
    return root->view()->bounds().width();
}

} // namespace

// The limit itself belongs to System: 639 gives Package, 640 gives System.
CvUIPopoverController::Mode CvUIPopoverController::modeForRootWidth(std::optional<qreal> width)
{
    return !width || *width < kPackageModeMaxWidth ? Mode::Package : Mode::System;
}

void CvUIPopoverController::releaseLater(std::shared_ptr<CvUIPopoverController> popover)
{
    if (!popover)
        return;
    popover->setDelegate(nullptr);
    // The empty task holds a share of the wrapper until the main loop has run it, so the
    // destructor cannot run inside the current call on account of this share. The delegate is
    // cleared first, so it hears nothing more in the meantime.
    fnd::MainThread::async([keep = std::move(popover)] {});
}

CvUIPopoverController::CvUIPopoverController(const std::shared_ptr<ui::ViewController> &content)
    : CvUIPopoverController(content, modeForRootWidth(keyRootWidth()))
{
}

CvUIPopoverController::CvUIPopoverController(const std::shared_ptr<ui::ViewController> &content, Mode mode)
    : m_mode(mode)
    , m_contentController(content)
    , m_popover(std::make_shared<ui::Popover>(content))
{
    wireCallbacks();
}

// The content controller stays null here, and the preferred size methods then rely on the popover
// alone.
CvUIPopoverController::CvUIPopoverController(const std::shared_ptr<ui::View> &content, Mode mode)
    : m_mode(mode)
    , m_popover(std::make_shared<ui::Popover>(content))
{
    wireCallbacks();
}

CvUIPopoverController::~CvUIPopoverController()
{
    // The popover may outlive the wrapper on screen for a moment: it must not call back into it.
    m_popover->setShouldDismissHandler({});
    m_popover->setDidDismissHandler({});
    m_popover->setDidPresentHandler({});
    // Dismissed only after the handlers are cleared, so the delegate is neither asked nor told
    // about this dismissal.
    m_popover->dismissPopoverAnimated(false);
}

// The handlers look up the delegate when they run, so it can be set, replaced or cleared at any
// time without wiring again.
void CvUIPopoverController::wireCallbacks()
{
    m_popover->setShouldDismissHandler([this] {
        if (!m_delegate)
            return true;
        // Without a delegate, or when it gives no answer, the popover may close.
        return m_delegate->popoverControllerShouldDismissPopover(*this).value_or(true);
    });
    m_popover->setDidDismissHandler([this] {
        if (m_delegate)
            m_delegate->popoverControllerDidDismissPopover(*this);
    });
    m_popover->setDidPresentHandler([this] {
        if (m_delegate)
            m_delegate->popoverControllerDidPresentPopover(*this);
    });
}

ui::ViewController *CvUIPopoverController::contentViewController() const
{
    return m_contentController.get();
}

QList<ui::View *> CvUIPopoverController::passthroughViews() const
{
    return m_popover->passthroughViews();
}

void CvUIPopoverController::setPassthroughViews(const QList<std::shared_ptr<ui::View>> &views)
{
    m_popover->setPassthroughViews(views);
}

QSizeF CvUIPopoverController::popoverContentSize() const
{
    return m_popover->popoverContentSize();
}

void CvUIPopoverController::setPopoverContentSize(const QSizeF &size)
{
    m_popover->setPopoverContentSize(size);
}

bool CvUIPopoverController::isPopoverVisible() const
{
    return m_popover->isPopoverVisible();
}

void CvUIPopoverController::dismissPopoverAnimated(bool animated)
{
    m_popover->dismissPopoverAnimated(animated);
}

void CvUIPopoverController::presentPopoverFromRect(
    const QRectF &rect, ui::View *view, unsigned arrows, bool animated)
{
    // Both conditions are needed; in System mode the dialog preference is ignored.
    if (m_mode == Mode::Package && m_preferDialog) {
        // The centred dialog has no use for the rectangle and arrows, and it is animated whatever
        // the caller asked for.
        m_popover->presentCentered(view, true);
        return;
    }
    m_popover->presentFromRect(rect, view, ui::PopoverArrowDirections(arrows), animated);
}

void CvUIPopoverController::presentPopoverFromBarButtonItem(
    ui::BarButtonItem *item, unsigned arrows, bool animated)
{
    // Without an item, or while the item has no view, nothing is presented. Otherwise the item's
    // view is both the anchor and the coordinate space, and the dialog rule above still applies.
    ui::View *view = item ? item->view() : nullptr;
    if (view)
        presentPopoverFromRect(view->bounds(), view, arrows, animated);
}

void CvUIPopoverController::setPopoverPreferContentSize(const QSizeF &size)
{
    // The controller's preferred size is written as well, because popoverPreferContentSize reads
    // it back from there when a controller exists.
    if (m_contentController)
        m_contentController->setPreferredContentSize(size);
    m_popover->setPopoverContentSize(size);
}

QSizeF CvUIPopoverController::popoverPreferContentSize() const
{
    return m_contentController ? m_contentController->preferredContentSize()
                               : m_popover->popoverContentSize();
}

void CvUIPopoverController::configureFlatPopoverWithBackgroundColor(const QColor &, qreal) { }
