/*
 * Loads three icons by name and saves them into a page's folder through one helper; only the trash
 * icon is tinted.
 */
#include "base/views/NotePageIcons.h"

#include "base/InterfaceTheme.h"
#include "base/RgbaColor.h"
#include "platform/uikit/Image.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>

namespace {

void writeIcon(const QString &path, const QImage &image)
{
    // An existing file stays even if the theme's text colour has changed since. Naming the format
    // matters: without it Qt would choose one from the suffix, and ".gif" would not get PNG bytes.
    if (!QFileInfo::exists(path) && !image.isNull())
        image.save(path, "PNG");
}

} // namespace

void NotePageIcons::writeInto(const QString &folder)
{
    if (folder.isEmpty())
        return;
    const RgbaColor t = InterfaceTheme::defaultTextColor();
    const QColor text = QColor::fromRgbF(t.red, t.green, t.blue, t.alpha);
    const QString dir = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    writeIcon(dir + QStringLiteral("trash50@2x.png"),
        ui::Image::imageNamed(QStringLiteral("trash50")).imageWithTintColor(text).qimage());
    writeIcon(dir + QStringLiteral("loudspeaker-symbol.png"),
        ui::Image::imageNamed(QStringLiteral("loudspeaker-symbol.png")).qimage());
    writeIcon(dir + QStringLiteral("loudspeaker-symbol-active.gif"),
        ui::Image::imageNamed(QStringLiteral("loudspeaker3.png")).qimage());
}
