#pragma once
// Image helpers the panes share: archiving an image as PNG under one key, and cutting a rectangle
// out of an image.
// Thread contract: reentrant.
#include "platform/uikit/Image.h"

#include <QVariantMap>
#include <optional>

// The one archive key of an image.
inline const QString kImageArchiveKey = QStringLiteral("PNGRepresentation");

// {"PNGRepresentation": PNG bytes}; an empty map for a null image.
QVariantMap encodeImage(const ui::Image &image);
// The image of an archive; nothing when the key is missing or its bytes are no image.
std::optional<ui::Image> decodeImage(const QVariantMap &archive);

// A new image of the rectangle's size (points, scale 1, not opaque) holding the part of the image
// inside the rectangle; transparent where the rectangle lies outside the image.
ui::Image clipToRect(const ui::Image &image, const QRectF &rect);
