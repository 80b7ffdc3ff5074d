/*
 * Stores the picker's colour and passes the outcome to a delegate it does not own, or to nobody
 * once that delegate is gone.
 */
#include "base/views/NEOColorPickerBaseViewController.h"

#include "platform/uikit/Layer.h"

NEOColorPickerBaseViewController::NEOColorPickerBaseViewController() = default;

NEOColorPickerBaseViewController::~NEOColorPickerBaseViewController() = default;

void NEOColorPickerBaseViewController::setDelegate(NEOColorPickerViewControllerDelegate *delegate)
{
    m_delegate = delegate;
    // The token tells delegate() whether the plain pointer may still be used, so both must change
    // together.
    m_delegateLifetime = delegate ? delegate->lifetime() : std::weak_ptr<const void>();
}

void NEOColorPickerBaseViewController::done()
{
    if (NEOColorPickerViewControllerDelegate *d = delegate())
        d->colorPickerViewControllerDidSelectColor(this, m_selectedColor);
}

void NEOColorPickerBaseViewController::cancel()
{
    // Cleared before the callback, so a delegate that reads selectedColor() there gets an invalid
    // colour.
    m_selectedColor = QColor();
    if (NEOColorPickerViewControllerDelegate *d = delegate())
        d->colorPickerViewControllerDidCancel(this);
}

void NEOColorPickerBaseViewController::setupShadow(ui::Layer *layer)
{
    layer->setShadowColor(Qt::black);
    layer->setShadowOpacity(0.25);
    layer->setShadowOffset(QSizeF(0, 1));
    layer->setShadowRadius(2);
}
