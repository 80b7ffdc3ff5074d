/*
 * Keeps at most one picker popover and forwards the picker's events to the owner's two calls. A
 * new presentation, a choice, a cancel and destruction end in close(), while a dismissal by the
 * popover itself arrives at popoverControllerDidDismissPopover. Both routes hand the popover to
 * releaseLater instead of dropping it on the spot.
 */
#include "drawing/PenColorPicker.h"

#include "base/views/ColorSquarePickerController.h"
#include "base/views/CvUIPopoverController.h"
#include "platform/uikit/PopoverPlacement.h"

namespace {

constexpr QSizeF kPickerSize(320, 480);

} // namespace

PenColorPicker::PenColorPicker(ColorCall changed, ColorCall finished)
    : m_changed(std::move(changed))
    , m_finished(std::move(finished))
{
}

PenColorPicker::~PenColorPicker()
{
    close();
}

void PenColorPicker::present(const QColor &seed, const QRectF &rect, ui::View *view, bool preferDialog)
{
    close();
    auto picker = std::make_shared<ColorSquarePickerController>(seed);
    picker->setDelegate(this);
    m_popover = std::make_shared<CvUIPopoverController>(picker);
    m_popover->setDelegate(this);
    m_popover->setPreferDialogPresent(preferDialog);
    m_popover->setPopoverPreferContentSize(kPickerSize);
    m_popover->presentPopoverFromRect(
        rect, view, ui::PopoverArrowDirectionUp | ui::PopoverArrowDirectionDown, true);
}

void PenColorPicker::close()
{
    if (!m_popover)
        return;
    // Emptying the member first means that a close() reached again during the dismissal returns at
    // once.
    std::shared_ptr<CvUIPopoverController> popover = std::move(m_popover);
    popover->setDelegate(nullptr);
    popover->dismissPopoverAnimated(false);
    // close() can run inside a call from the picker this popover carries, so the popover must
    // outlast that call.
    CvUIPopoverController::releaseLater(std::move(popover));
}

void PenColorPicker::colorPickerViewControllerDidChangeColor(
    NEOColorPickerBaseViewController *, const QColor &color)
{
    m_changed(color);
}

void PenColorPicker::colorPickerViewControllerDidSelectColor(
    NEOColorPickerBaseViewController *, const QColor &color)
{
    // The owner's call must leave this object alive, because close() still follows; if the owner
    // has already closed the picker, that second close() does nothing.
    m_finished(color);
    close();
}

void PenColorPicker::colorPickerViewControllerDidCancel(NEOColorPickerBaseViewController *)
{
    close();
}

void PenColorPicker::popoverControllerDidDismissPopover(CvUIPopoverController &popover)
{
    if (m_popover.get() == &popover)
        CvUIPopoverController::releaseLater(std::move(m_popover));
}
