#pragma once
// The pictures node drawing decodes (excerpt pictures at their drawn pixel size), shared by every
// draw of one map or render and owned by its caller: a bounded cache whose cost is the bitmap's
// bytes (width x height x 4), keyed by the media key and the pixel size.
// Thread contract: any thread (the bounded cache locks itself); the pictures are implicitly shared
// values.
#include "platform/foundation/BoundedCache.h"

#include <QImage>
#include <QSize>
#include <QString>

using MindMapImageCache = fnd::BoundedCache<QString, QImage>;

// "<media key>|<width>x<height>": one entry per picture and pixel size.
inline QString MindMapImageCacheKey(const QString &md5, const QSize &pixels)
{
    return QStringLiteral("%1|%2x%3").arg(md5).arg(pixels.width()).arg(pixels.height());
}
