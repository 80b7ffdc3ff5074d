#pragma once
// What a search or skim of an EPUB book shows of each result: the crop around a hit (M points
// wide, M x 44 / 200 high, M the larger of half the view's width and its width up to 500, centred
// on the hit's box on its screen page) drawn at 700 x 154, or a whole screen page 400 high; and
// the skim entries, a 10-point box at the centre of each screen page with its share of the file.
// Pure functions: the search renderer feeds them the page view's settled picture.
// Thread contract: any thread.
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QVariantList>

namespace EpubSearchPictures {

inline constexpr QSize kHitPictureSize(700, 154);
constexpr int kSkimHeight = 400;

// The screen page a content x lies on, for a view `viewWidth` wide.
int screenPage(qreal left, qreal viewWidth);
// The crop box of a hit in view coordinates, the view scrolled to `scrollX`.
QRectF hitCrop(const QRectF &hit, qreal scrollX, qreal viewWidth);
// The size of a skim picture of a view of `viewSize`.
QSize skimSize(const QSizeF &viewSize);
// `rect` of `picture` (one pixel a point) drawn into a transparent image of `size`.
QImage render(const QImage &picture, const QSize &size, const QRectF &rect);
// The skim entries of a file of `pages` screen pages in a view of `viewSize`.
QVariantList skimEntries(int pages, const QSizeF &viewSize);
QByteArray png(const QImage &image);

} // namespace EpubSearchPictures
