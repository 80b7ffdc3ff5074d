/*
 * Settles the slot's pointer before it calls into the popover, so callbacks fired by showing or
 * dismissing find a consistent slot. Showing runs through the same dismissal as an explicit one;
 * hiding alone leaves the pointer in place.
 */
#include "app/RootPopoverSlot.h"

#include "base/views/CvUIPopoverController.h"
#include "base/views/CvUIPopoverControllerDelegate.h"

#include <QTimer>
#include <utility>

RootPopoverSlot::~RootPopoverSlot()
{
    if (m_popover)
        m_popover->setDelegate(nullptr);
}

bool RootPopoverSlot::isShowing() const
{
    return m_popover && m_popover->isPopoverVisible();
}

void RootPopoverSlot::present(
    std::shared_ptr<CvUIPopoverController> popover, const QRectF &rect, ui::View *view, unsigned arrows)
{
    dismiss(Animation::None);
    m_popover = std::move(popover);
    if (m_popover)
        m_popover->presentPopoverFromRect(rect, view, arrows, true);
}

void RootPopoverSlot::dismiss(Animation animation)
{
    if (!m_popover)
        return;
    // The local copy keeps the popover alive through its dismissal, although the slot no longer
    // does.
    const std::shared_ptr<CvUIPopoverController> popover = std::exchange(m_popover, {});
    popover->setDelegate(nullptr);
    popover->dismissPopoverAnimated(animation == Animation::Animated);
}

void RootPopoverSlot::hide(Animation animation)
{
    if (m_popover)
        m_popover->dismissPopoverAnimated(animation == Animation::Animated);
}

void RootPopoverSlot::forgetDismissed(CvUIPopoverController &popover)
{
    if (m_popover.get() != &popover)
        return;
    // The capture empties the slot now and holds the popover until the event loop runs the zero
    // timer.
    QTimer::singleShot(0, [keep = std::exchange(m_popover, {})] {});
}

void RootPopoverSlot::forgetDelegate(const CvUIPopoverControllerDelegate *delegate)
{
    if (m_popover && m_popover->delegate() == delegate)
        m_popover->setDelegate(nullptr);
}
