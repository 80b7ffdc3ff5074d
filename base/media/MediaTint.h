#pragma once
// The theme tint of note pictures: the picture multiplied with the theme's highlight blend colour
// over its whole size, so white parts take the colour (the page's paper tone) and transparent parts
// become the colour itself. Shown pictures and exported picture files are tinted alike.
// Thread contract: plain function, any thread.
#include <QColor>
#include <QImage>

class MediaTint
{
public:
    // The tinted picture at the image's size; null for a null image or when no canvas can be made.
    static QImage multiplied(const QImage &image, const QColor &tint);
};
