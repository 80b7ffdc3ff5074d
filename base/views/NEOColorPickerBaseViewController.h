#pragma once
// What every colour picker shares: the weak delegate, the chosen colour with the caller's caption
// for it, the fill style shown, whatever object the caller attaches (read back in the delegate's
// callbacks), the done and cancel actions, and the soft shadow its swatches cast.
// Thread contract: main thread only.
#include "base/views/NEOColorPickerViewControllerDelegate.h"
#include "platform/uikit/ViewController.h"

#include <QColor>
#include <QString>
#include <QVariant>

namespace ui {
class Layer;
}

class NEOColorPickerBaseViewController : public ui::ViewController
{
public:
    NEOColorPickerBaseViewController();
    ~NEOColorPickerBaseViewController() override;

    // Null once the delegate is gone or cleared.
    NEOColorPickerViewControllerDelegate *delegate() const
    {
        return m_delegateLifetime.expired() ? nullptr : m_delegate;
    }
    void setDelegate(NEOColorPickerViewControllerDelegate *delegate);

    // Invalid: none chosen.
    QColor selectedColor() const { return m_selectedColor; }
    void setSelectedColor(const QColor &color) { m_selectedColor = color; }
    QString selectedColorText() const { return m_selectedColorText; }
    void setSelectedColorText(const QString &text) { m_selectedColorText = text; }
    // The fill style shown from the next appearance on: a note style's fill digit + 1, 0 without
    // one (pickers that offer no styles ignore it).
    int selectedStyle() const { return m_selectedStyle; }
    void setSelectedStyle(int style) { m_selectedStyle = style; }
    // The caller's object (the note line keeps the notes being recoloured here).
    QVariant userData() const { return m_userData; }
    void setUserData(const QVariant &data) { m_userData = data; }

    // Reports the chosen colour as the final choice.
    void done();
    // Clears the choice and reports the cancel.
    void cancel();

    // A soft drop shadow under the layer: a swatch lifted off the grid.
    static void setupShadow(ui::Layer *layer);

private:
    NEOColorPickerViewControllerDelegate *m_delegate = nullptr;
    std::weak_ptr<const void> m_delegateLifetime;
    QColor m_selectedColor;
    QString m_selectedColorText;
    int m_selectedStyle = 0;
    QVariant m_userData;
};
