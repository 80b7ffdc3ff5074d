/*
 * Each setter reads its theme colours, derives tinted copies of one named image and stores them on
 * the button by control state. The first three differ only in the colours they pass to a shared
 * helper. The select variant works alone because it also sets backgrounds and the selected state.
 */
#include "base/views/UIButtonUIEx.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"

using ui::ControlStateDisabled;
using ui::ControlStateHighlighted;
using ui::ControlStateNormal;
using ui::ControlStateSelected;

namespace {

QColor theme(RgbaColor c)
{
    return toQColor(c);
}

// Looks the image up once and tints it per state. A null image gives null images for the states,
// which clears what an earlier call set there.
void setTinted(ui::Button &button, const QString &name, const QColor &normal, const QColor &highlighted,
    const QColor &disabled)
{
    const ui::Image img = name.isNull() ? ui::Image() : ui::Image::imageNamed(name);
    auto tinted
        = [&](const QColor &c) { return img.isNull() ? ui::Image() : FlatUIKit::tintedImage(img, c); };
    button.setImage(tinted(normal), ControlStateNormal);
    button.setImage(tinted(highlighted), ControlStateHighlighted);
    // An invalid colour means the caller leaves the disabled image alone, as the inverse variant
    // does by passing QColor().
    if (disabled.isValid())
        button.setImage(tinted(disabled), ControlStateDisabled);
}

} // namespace

void setSimpleImage(ui::Button &button, const QString &name)
{
    const QColor tint = theme(InterfaceTheme::defaultTintColor());
    setTinted(button, name, tint, FlatUIKit::mix(tint, Qt::white, 0.3),
        theme(InterfaceTheme::defaultDisableColor()));
}

void setSimpleImageForDarkBackground(ui::Button &button, const QString &name)
{
    const QColor tint = theme(InterfaceTheme::defaultTintColorForDarkBackground());
    setTinted(button, name, tint, FlatUIKit::mix(tint, Qt::white, 0.3),
        theme(InterfaceTheme::defaultDisableColor()));
}

void setSimpleImageInverse(ui::Button &button, const QString &name)
{
    const QColor tint = theme(InterfaceTheme::defaultTintColor());
    setTinted(button, name, Qt::white, FlatUIKit::mix(Qt::white, tint, 0.3), QColor());
}

void setSimpleImageForSelect(ui::Button &button, const QString &name)
{
    const QColor tint = theme(InterfaceTheme::defaultTintColor());
    const ui::Image img = name.isNull() ? ui::Image() : ui::Image::imageNamed(name);
    if (img.isNull()) {
        button.setImage({}, ControlStateNormal);
        button.setImage({}, ControlStateHighlighted);
        button.setImage({}, ControlStateSelected);
        return;
    }
    // The background is made at the button's present size, so give the button its frame before
    // calling this, and call again after a resize.
    const ui::Image background = FlatUIKit::imageWithColor(tint, button.frame().size());
    button.setImage(FlatUIKit::tintedImage(img, tint), ControlStateNormal);
    // The negative is taken from the image itself, not from the tinted copy used for the normal
    // state.
    button.setImage(FlatUIKit::negativeImage(img), ControlStateHighlighted);
    button.setBackgroundImage(background, ControlStateHighlighted);
    button.setImage(
        FlatUIKit::tintedImage(img, theme(InterfaceTheme::defaultNotebookColor())), ControlStateSelected);
    button.setBackgroundImage(background, ControlStateSelected);
}
