#pragma once
// The interface's pictures: our image names ("plus50", "trash50", "play60.png") mapped to the
// monochrome ("symbolic") icons of the Adwaita icon theme, which Debian ships as scalable SVG, and
// drawn at the size the name asks for. A name ends in its pixel size at scale 2 ("plus50" is 25
// points wide); a name without a number takes the size its table row gives.
//
// Pictures the theme has no fitting icon for are our own SVG drawings in the image folder
// ("note-tag.svg"), named in the same table.
//
// Failure modes: a theme folder that is missing (the package not installed) or an SVG that does
// not parse (the SVG image plugin missing) gives a null image, as an unknown name does.
// Thread contract: main thread (the images are cached by Image::imageNamed).
#include "platform/uikit/Image.h"

#include <QString>
#include <QStringList>

namespace ui {

class ImageTheme
{
public:
    // The picture for an image name at `scale` pixels per point, or a null image when the name has
    // no row (or the theme is not installed).
    static Image imageNamed(const QString &name, qreal scale);
    // An SVG file drawn at the point size the image name asks for.
    static Image svgImage(const QString &path, const QString &name, qreal scale);
    // The icon a name is drawn from ("list-add-symbolic"), empty for a name without a row.
    static QString themeIconName(const QString &name);
    // The side in points an image name is drawn at.
    static qreal pointSize(const QString &name);
    // Every image name of the table.
    static QStringList imageNames();

    // The theme's folder: $VL_ICON_THEME_DIR, else /usr/share/icons/Adwaita.
    static QString themeDirectory();
    // The SVG file of an icon: our own drawing of that name, else the theme's; empty when neither
    // has it.
    static QString iconFile(const QString &iconName);
};

} // namespace ui
