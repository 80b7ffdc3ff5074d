#pragma once
// The colour picker of the pen choosers (the paint pad and the pen palette): a colour square picker
// in a popover, seeded with a colour. Every change the user makes and the final choice (Done) go
// to the owner's two calls; Done, a cancel or an outside click closes the popover, and a new
// presentation drops the one still shown.
// Thread contract: main thread only.
#include "base/views/CvUIPopoverControllerDelegate.h"
#include "base/views/NEOColorPickerViewControllerDelegate.h"

#include <QColor>
#include <QRectF>

#include <functional>
#include <memory>

class CvUIPopoverController;
namespace ui {
class View;
}

class PenColorPicker : public NEOColorPickerViewControllerDelegate, public CvUIPopoverControllerDelegate
{
public:
    using ColorCall = std::function<void(const QColor &)>;
    PenColorPicker(ColorCall changed, ColorCall finished);
    ~PenColorPicker() override;
    PenColorPicker(const PenColorPicker &) = delete;
    PenColorPicker &operator=(const PenColorPicker &) = delete;

    // Shows the picker at `rect` of `view`, arrows up or down; as a centred dialog where the
    // popover can show one when `preferDialog`.
    void present(const QColor &seed, const QRectF &rect, ui::View *view, bool preferDialog);
    // Closes and drops the popover (nothing when none shows).
    void close();
    CvUIPopoverController *popover() const { return m_popover.get(); }

    void colorPickerViewControllerDidChangeColor(
        NEOColorPickerBaseViewController *picker, const QColor &color) override;
    void colorPickerViewControllerDidSelectColor(
        NEOColorPickerBaseViewController *picker, const QColor &color) override;
    void colorPickerViewControllerDidCancel(NEOColorPickerBaseViewController *picker) override;
    void popoverControllerDidDismissPopover(CvUIPopoverController &popover) override;

private:
    ColorCall m_changed, m_finished;
    std::shared_ptr<CvUIPopoverController> m_popover;
};
