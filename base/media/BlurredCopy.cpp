/*
 * Makes an unreadable but similarly coloured copy of a picture by crushing it through a JPEG and
 * then averaging neighbouring pixels. make() runs the round trip and passes the outcome to
 * boxBlur(), which calls blurPass() once along rows and once along columns. Two one-dimensional
 * passes give the mean over a square at a far lower cost than visiting the square for each pixel.
 */
#include "base/media/BlurredCopy.h"

#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <vector>

namespace {

// One pass of a box blur of `radius` along rows (horizontal) or columns, edges clamped. Works on
// premultiplied ARGB32, so transparent pixels do not darken their neighbours.
void blurPass(const QImage &from, QImage &to, int radius, bool horizontal)
{
    const int w = from.width(), h = from.height();
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    const int window = 2 * radius + 1;
    // Each line is copied out first, so the sums read unblurred values whatever is written to
    // `to`.
    std::vector<QRgb> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = horizontal ? reinterpret_cast<const QRgb *>(from.constScanLine(l))[i]
                                         : reinterpret_cast<const QRgb *>(from.constScanLine(i))[l];
        auto at = [&](int i) { return line[size_t(std::clamp(i, 0, length - 1))]; };
        // The sums start with the window around pixel 0, where clamping repeats the edge pixel.
        // With radius 1 and values 0, 30, 60 the sum is 0 + 0 + 30, giving 10; sliding on gives 90
        // / 3 = 30 and 150 / 3 = 50.
        int a = 0, r = 0, g = 0, b = 0;
        for (int i = -radius; i <= radius; ++i) {
            const QRgb p = at(i);
            a += qAlpha(p), r += qRed(p), g += qGreen(p), b += qBlue(p);
        }
        for (int i = 0; i < length; ++i) {
            const QRgb out = qRgba(r / window, g / window, b / window, a / window);
            if (horizontal)
                reinterpret_cast<QRgb *>(to.scanLine(l))[i] = out;
            else
                reinterpret_cast<QRgb *>(to.scanLine(i))[l] = out;
            // One pixel leaves and one enters, so the cost per pixel does not grow with the
            // radius.
            const QRgb leaving = at(i - radius), entering = at(i + radius + 1);
            a += qAlpha(entering) - qAlpha(leaving);
            r += qRed(entering) - qRed(leaving);
            g += qGreen(entering) - qGreen(leaving);
            b += qBlue(entering) - qBlue(leaving);
        }
    }
}

} // namespace

QImage BlurredCopy::boxBlur(const QImage &image, double strength)
{
    if (image.isNull())
        return {};
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Strength 0.5 gives radius 12, while 0.02 gives 0.48, which rounds to 0 and returns the
    // picture unblurred.
    const int radius = qRound(std::clamp(strength, 0.0, 1.0) * kMaxBlurRadius);
    if (radius == 0)
        return source;
    QImage across(source.size(), QImage::Format_ARGB32_Premultiplied);
    blurPass(source, across, radius, true);
    // `source` may still share its pixels with the caller's image; scanLine() detaches it on the
    // first write, so that image stays unchanged.
    blurPass(across, source, radius, false);
    return source;
}

QImage BlurredCopy::make(const QImage &picture, double strength)
{
    if (picture.isNull())
        return {};
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImage coarse;
    // A picture JPEG cannot hold (alpha) is flattened first; a failed round trip blurs the
    // picture itself.
    if (picture.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", kJpegQuality))
        coarse = QImage::fromData(jpeg, "JPEG");
    if (coarse.isNull())
        coarse = picture;
    QImage cover = boxBlur(coarse, strength);
    // The JPEG does not carry the ratio, and without it a high-density picture would be drawn too
    // large.
    cover.setDevicePixelRatio(picture.devicePixelRatio());
    return cover;
}
