#pragma once
// A paint drawn over a region of a PDF page, composed over that page region as one picture: the
// paint at its own pixel size with a margin of a tenth of its width left and right and of a tenth
// of its height (at least 25 pixels) above and below, the page showing through around it.
//
// The paint item is a "PaintNote" comment item: "paint" (media md5 of the paint picture), "size"
// (QSizeF, its display size), "pdf_rect" (QRectF, the page region it covers, in PDF page units),
// "pdf_page" (one-based page) and optionally "paintPdfAll" (media md5 of the whole composition).
//
// Rendered clips are cached in the media cache folder as "<8 characters of the book md5><paint
// md5>_<x>_<y>_<w>_<h>_<page>.12.png" and never invalidated; a cache file that does not decode is
// ignored and rendered again.
// Thread contract: any thread; each call opens its own PDF document.
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

// The size of a clip image for a paint of w x h.
QSizeF PaintClipPaddedSize(double width, double height);
// The cache file of a clip; "" when the book md5 or the paint md5 is not a hex key (nothing from
// outside ever builds another file name).
QString PaintClipCachePath(const QVariantMap &item, const QString &bookMd5);
// The clip image at the padded size; null when the book is unknown or the item has no size.
QImage LoadPaintClipImage(const QVariantMap &item, const QString &bookMd5);
