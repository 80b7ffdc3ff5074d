/*
 * Loads pictures from a file, from bytes or by name, derives variants of them and paints them.
 * Pixel sizes divided by the scale give points, and the methods that return a variant alter a
 * copy, so the source image stays as it was. A name goes first to a process-wide cache, then to
 * the image folder, then to the icon table. Drawing tints a template image first, then stretches
 * it whole or cuts it into nine parts along the cap insets, reading source pixels and writing
 * target points.
 */
#include "platform/uikit/Image.h"

#include "platform/uikit/ImageTheme.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPainter>

namespace ui {

namespace {
constexpr qreal kDrawnScale = 2;
// A function-local static is built on first use, so callers do not depend on the order in which
// globals are initialised. An empty string means that no override is set.
QString &overrideDirectory()
{
    static QString dir;
    return dir;
}
QHash<QString, Image> &namedCache()
{
    static QHash<QString, Image> cache;
    return cache;
}
// One positive side is enough: drawNineSlice skips the empty parts that the zero sides produce.
bool hasCaps(const EdgeInsets &i)
{
    return i.top > 0 || i.left > 0 || i.bottom > 0 || i.right > 0;
}
} // namespace

// size() divides by the scale, so zero or a negative value becomes 1.
Image::Image(const QImage &image, qreal scale)
    : m_image(image)
    , m_scale(scale > 0 ? scale : 1)
{
}

void Image::setImageDirectory(const QString &path)
{
    overrideDirectory() = path;
    // Entries may come from the previous folder, so they are dropped with it; images already
    // handed out keep their pixels.
    namedCache().clear();
}

QString Image::imageDirectory()
{
    if (!overrideDirectory().isEmpty())
        return overrideDirectory();
    const QByteArray env = qgetenv("VL_RESOURCES_DIR");
    if (!env.isEmpty())
        return QDir(QString::fromLocal8Bit(env)).filePath(QStringLiteral("images"));
    QDir dir(QCoreApplication::applicationDirPath());
    // Tries the executable's folder and up to three parents, stopping early if there is no parent
    // to go to.
    for (int up = 0; up < 4; ++up) {
        const QString candidate = dir.filePath(QStringLiteral("resources/images"));
        if (QFileInfo(candidate).isDir())
            return candidate;
        if (!dir.cdUp())
            break;
    }
    return {};
}

Image Image::imageNamed(const QString &name)
{
    if (name.isEmpty())
        return {};
    auto it = namedCache().constFind(name);
    if (it != namedCache().constEnd())
        return *it;
    const QDir dir(imageDirectory());
    Image found;
    const QString base = QFileInfo(name).suffix().isEmpty() ? name : QFileInfo(name).completeBaseName();
    const QStringList exts = QFileInfo(name).suffix().isEmpty()
        ? QStringList { QStringLiteral("png"), QStringLiteral("jpg") }
        : QStringList { QFileInfo(name).suffix() };
    // Prefer the sharpest variant; a plain name counts as scale 1.
    for (int scale : { 3, 2, 1 }) {
        for (const QString &ext : exts) {
            const QString file
                = scale == 1 ? base + u'.' + ext : base + QStringLiteral("@%1x.").arg(scale) + ext;
            // A missing file is skipped before QImage: probing it would load every image plugin.
            if (!QFileInfo::exists(dir.filePath(file)))
                continue;
            QImage img(dir.filePath(file));
            // A file that exists but does not decode is passed over, and the search goes on with
            // the next candidate.
            if (!img.isNull()) {
                found = Image(img, scale);
                break;
            }
        }
        // The break above leaves only the extension loop; this one keeps a lower scale from
        // replacing the picture already found.
        if (!found.isNull())
            break;
    }
    // The loop used the base name alone, without any folder part, so the name is now tried exactly
    // as given.
    if (found.isNull()) {
        QImage img(dir.filePath(name));
        if (!img.isNull())
            found = Image(img, 1);
    }
    // The pictures table: drawn at scale 2, sharp on high-density screens and smoothly scaled
    // down elsewhere.
    if (found.isNull())
        found = ImageTheme::imageNamed(name, kDrawnScale);
    // Only hits are stored, so a name that was not found is searched for again on the next call.
    if (!found.isNull())
        namedCache().insert(name, found);
    return found;
}

Image Image::imageWithContentsOfFile(const QString &path)
{
    QImage img(path);
    if (img.isNull())
        return {};
    const QString stem = QFileInfo(path).completeBaseName();
    qreal scale = 1;
    if (stem.endsWith(QLatin1String("@2x")))
        scale = 2;
    else if (stem.endsWith(QLatin1String("@3x")))
        scale = 3;
    return Image(img, scale);
}

Image Image::imageWithData(const QByteArray &data, qreal scale)
{
    QImage img;
    if (!img.loadFromData(data))
        return {};
    return Image(img, scale);
}

QSizeF Image::size() const
{
    return QSizeF(m_image.width() / m_scale, m_image.height() / m_scale);
}

Image Image::resizableImageWithCapInsets(const EdgeInsets &insets, ResizingMode mode) const
{
    Image copy = *this;
    copy.m_capInsets = insets;
    copy.m_resizingMode = mode;
    return copy;
}

Image Image::stretchableImageWithLeftCapWidth(int leftCap, int topCap) const
{
    const QSizeF s = size();
    EdgeInsets i;
    i.left = leftCap;
    i.top = topCap;
    // The middle is what the two caps leave, one point: a width of 21 with a left cap of 10 gives
    // a right cap of 10. A cap of 0 leaves that axis without caps, so it stretches whole, and a
    // cap wider than the image clamps the opposite one to 0.
    i.right = leftCap > 0 ? qMax<qreal>(0, s.width() - leftCap - 1) : 0;
    i.bottom = topCap > 0 ? qMax<qreal>(0, s.height() - topCap - 1) : 0;
    return resizableImageWithCapInsets(i, ResizingMode::Stretch);
}

Image Image::imageWithRenderingMode(RenderingMode mode) const
{
    Image copy = *this;
    copy.m_renderingMode = mode;
    return copy;
}

Image Image::imageWithTintColor(const QColor &color) const
{
    if (isNull())
        return {};
    // SourceIn multiplies the fill by the alpha already in the image, so the pixels need a format
    // with an alpha channel first. A picture without transparency becomes a plain block of the
    // colour.
    QImage out = m_image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    p.end();
    Image copy = *this;
    copy.m_image = out;
    // The colour is now in the pixels; this mode keeps drawInRect from tinting the copy again.
    copy.m_renderingMode = RenderingMode::AlwaysOriginal;
    return copy;
}

QByteArray Image::pngData() const
{
    if (isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Only pixels are written: scale, cap insets and modes are not, so a reader must pass the
    // scale to imageWithData again.
    m_image.save(&buffer, "PNG");
    return bytes;
}

void Image::drawInRect(QPainter &painter, const QRectF &rect, const QColor &tint, qreal alpha) const
{
    if (isNull() || rect.isEmpty())
        return;
    // A template image without a valid tint is drawn in its own colours.
    const bool templ = m_renderingMode == RenderingMode::AlwaysTemplate && tint.isValid();
    const QImage source = templ ? imageWithTintColor(tint).m_image : m_image;
    const qreal oldOpacity = painter.opacity();
    // Alpha multiplies the opacity already set, so 0.5 within 0.5 paints at 0.25; the old value is
    // put back at the end.
    painter.setOpacity(oldOpacity * alpha);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (hasCaps(m_capInsets))
        drawNineSlice(painter, rect, source);
    else
        painter.drawImage(rect, source, QRectF(source.rect()));
    painter.setOpacity(oldOpacity);
}

void Image::drawAtPoint(QPainter &painter, const QPointF &point) const
{
    drawInRect(painter, QRectF(point, size()));
}

void Image::drawNineSlice(QPainter &painter, const QRectF &rect, const QImage &source) const
{
    // Cap sizes in points, shrunk proportionally when the target is smaller than both caps.
    const QSizeF s = size();
    qreal l = m_capInsets.left, r = m_capInsets.right, t = m_capInsets.top, b = m_capInsets.bottom;
    if (l + r > rect.width() && l + r > 0) {
        const qreal k = rect.width() / (l + r);
        l *= k;
        r *= k;
    }
    if (t + b > rect.height() && t + b > 0) {
        const qreal k = rect.height() / (t + b);
        t *= k;
        b *= k;
    }
    // The source cuts use the unshrunk insets, so a squeezed cap still shows its whole corner.
    // With a 20 point image at scale 2 and side caps of 8, xs is 0, 16, 24, 40; in a target from 0
    // to 100, xd is 0, 8, 92, 100.
    const qreal sl = m_capInsets.left * m_scale, sr = m_capInsets.right * m_scale;
    const qreal st = m_capInsets.top * m_scale, sb = m_capInsets.bottom * m_scale;
    const qreal sw = s.width() * m_scale, sh = s.height() * m_scale;
    const qreal xs[] = { 0, sl, sw - sr, sw };
    const qreal ys[] = { 0, st, sh - sb, sh };
    const qreal xd[] = { rect.left(), rect.left() + l, rect.right() - r, rect.right() };
    const qreal yd[] = { rect.top(), rect.top() + t, rect.bottom() - b, rect.bottom() };
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRectF src(QPointF(xs[col], ys[row]), QPointF(xs[col + 1], ys[row + 1]));
            const QRectF dst(QPointF(xd[col], yd[row]), QPointF(xd[col + 1], yd[row + 1]));
            // Parts vanish where a cap is zero or the caps use up the whole target.
            if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0)
                continue;
            const bool stretchPart = row == 1 || col == 1;
            if (stretchPart && m_resizingMode == ResizingMode::Tile) {
                // The tile is reduced from pixels to points so that it repeats at its natural
                // size: 20 pixels at scale 2 repeat every 10 points. The minimum of 1 matters
                // because scaling to a zero side gives a null image.
                const QImage tile
                    = source.copy(src.toAlignedRect())
                          .scaled(qMax(1, int(src.width() / m_scale)), qMax(1, int(src.height() / m_scale)));
                painter.save();
                painter.setClipRect(dst, Qt::IntersectClip);
                painter.drawTiledPixmap(dst, QPixmap::fromImage(tile));
                painter.restore();
            } else {
                painter.drawImage(dst, source, src);
            }
        }
    }
}

bool Image::operator==(const Image &other) const
{
    // QImage compares contents, which is quick when both share the same data but may otherwise
    // walk the pixels.
    return m_image == other.m_image && m_scale == other.m_scale && m_capInsets == other.m_capInsets
        && m_resizingMode == other.m_resizingMode && m_renderingMode == other.m_renderingMode;
}

} // namespace ui
