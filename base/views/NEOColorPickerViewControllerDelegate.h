#pragma once
// What a colour picker tells its delegate: every colour the user taps and every style change at
// once, the final choice, and a cancel. Held weakly: every delegate carries a lifetime token that
// dies with it, so a picker left in a popover never calls a delegate that is gone.
// Thread contract: main thread only.
#include <QColor>

#include <memory>

class NEOColorPickerBaseViewController;

class NEOColorPickerViewControllerDelegate
{
public:
    NEOColorPickerViewControllerDelegate() = default;
    // A copy is another delegate with its own lifetime.
    NEOColorPickerViewControllerDelegate(const NEOColorPickerViewControllerDelegate &) { }
    NEOColorPickerViewControllerDelegate &operator=(const NEOColorPickerViewControllerDelegate &)
    {
        return *this;
    }
    virtual ~NEOColorPickerViewControllerDelegate() = default;
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

    virtual void colorPickerViewControllerDidChangeColor(
        NEOColorPickerBaseViewController *picker, const QColor &color)
        = 0;
    // Delegates that offer no styles need not answer.
    virtual void colorPickerViewControllerDidChangeStyle(NEOColorPickerBaseViewController *picker, int style)
    {
    }
    virtual void colorPickerViewControllerDidSelectColor(
        NEOColorPickerBaseViewController *picker, const QColor &color)
        = 0;
    virtual void colorPickerViewControllerDidCancel(NEOColorPickerBaseViewController *picker) = 0;

private:
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};
