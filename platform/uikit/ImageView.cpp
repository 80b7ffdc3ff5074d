/*
 * Shows a still picture, a highlighted one or a run of frames, placed by the view's content mode.
 * The setters change state and ask for a redraw, and drawRect then asks shownImage which picture
 * counts at that moment. During play a subscription to AnimationClock feeds the time to
 * showFrameAt, which turns it into a frame index. Stopping clears both the subscription and the
 * index, and the view falls back to its still picture.
 */
#include "platform/uikit/ImageView.h"

#include "platform/uikit/AnimationClock.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <cmath>

namespace ui {

ImageView::ImageView(const QRectF &frame)
    : View(frame)
{
    setOpaque(false);
    setUserInteractionEnabled(false);
    // The picture is drawn from its own pixels under the window's transform, never through an
    // image of the bounds, so a zoomed picture stays as sharp as its source.
    setDrawsWithoutBackingImage(true);
}

// The frame starts at the origin with the image's size in points; setImage later changes the
// picture but not the frame.
ImageView::ImageView(const Image &image)
    : ImageView(QRectF(QPointF(0, 0), image.size()))
{
    m_image = image;
}

void ImageView::setImage(const Image &image)
{
    if (m_image == image)
        return;
    m_image = image;
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(const Image &image)
{
    m_highlightedImage = image;
    if (m_highlighted)
        setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    setNeedsDisplay();
}

ImageView::~ImageView()
{
    // The clock's callback captures this object, so the subscription must end before the object
    // does.
    if (m_tick)
        AnimationClock::shared().unsubscribe(m_tick);
}

// A playing frame wins over the highlight, and a highlight without its own picture falls back to
// the normal one. The result refers to a member, so it must not be held across a change of images.
const Image &ImageView::shownImage() const
{
    if (m_currentFrame >= 0 && m_currentFrame < m_frames.size())
        return m_frames[m_currentFrame];
    return m_highlighted && !m_highlightedImage.isNull() ? m_highlightedImage : m_image;
}

void ImageView::setAnimationImages(const QList<Image> &images)
{
    const bool playing = isAnimating();
    // Stopping first resets the frame index, so it cannot point into the new list. Play then
    // restarts from the beginning, with the frames sharing the duration evenly because the old
    // delays are cleared.
    stopAnimating();
    m_frames = images;
    m_frameDelays.clear();
    if (playing)
        startAnimating();
}

// The frames' own delays win over a set duration. With neither, play runs at 30 frames a second,
// so 15 frames last 0.5 s.
double ImageView::animationDuration() const
{
    if (!m_frameDelays.isEmpty()) {
        double sum = 0;
        for (double d : m_frameDelays)
            sum += d;
        return sum;
    }
    return m_duration > 0 ? m_duration : m_frames.size() / 30.0;
}

bool ImageView::setAnimatedImageData(const QByteArray &gif)
{
    QByteArray bytes = gif;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The reader QMovie plays from, read directly: QMovie's own delays shrink by the time it spent
    // decoding, which would make frame times depend on the machine's load.
    QImageReader reader(&buffer);
    if (!reader.canRead() || !reader.supportsAnimation())
        return false;
    // Frames gather in locals, so data that yields no frame returns false and leaves the view as
    // it was. Reading ends at the first frame that fails, and those before it are kept.
    QList<Image> frames;
    QList<double> delays;
    // Frames are read in order: a GIF frame may only be complete on top of the one before it.
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read()) {
        frames.append(Image(frame));
        // Browsers treat a zero delay as 0.1 s; so do we, so such a GIF cannot spin the clock.
        const int ms = reader.nextImageDelay();
        delays.append(ms > 0 ? ms / 1000.0 : 0.1);
    }
    if (frames.isEmpty())
        return false;
    const bool playing = isAnimating();
    stopAnimating();
    m_frames = frames;
    m_frameDelays = delays;
    // -1 loops forever, 0 plays once, n plays n + 1 times.
    const int loops = reader.loopCount();
    // A repeat count of 0 means endless play to showFrameAt, hence the shift: a loop count of 2
    // becomes 3 runs.
    m_repeatCount = loops < 0 ? 0 : loops + 1;
    // The first frame also becomes the still picture, shown before play and after it ends.
    setImage(frames.first());
    if (playing)
        startAnimating();
    return true;
}

// Gives each frame's end as time since the start of a run: delays of 0.1, 0.2 and 0.1 give 0.1,
// 0.3 and 0.4.
QList<double> ImageView::frameEnds() const
{
    QList<double> ends;
    double t = 0;
    const double share = m_frames.isEmpty() ? 0 : animationDuration() / m_frames.size();
    for (int i = 0; i < m_frames.size(); ++i) {
        t += m_frameDelays.isEmpty() ? share : m_frameDelays.value(i);
        ends.append(t);
    }
    return ends;
}

void ImageView::startAnimating()
{
    // A zero duration must not get through, since showFrameAt takes the remainder by it.
    if (isAnimating() || m_frames.isEmpty() || animationDuration() <= 0)
        return;
    m_startTime = AnimationClock::shared().now();
    m_tick = AnimationClock::shared().subscribe([this](double now) { showFrameAt(now); });
    // Shows the first frame at once instead of waiting for the clock's next tick.
    showFrameAt(m_startTime);
}

void ImageView::stopAnimating()
{
    if (!m_tick)
        return;
    AnimationClock::shared().unsubscribe(m_tick);
    m_tick = 0;
    m_currentFrame = -1;
    setNeedsDisplay();
}

void ImageView::showFrameAt(double now)
{
    const double run = animationDuration();
    const double elapsed = std::max(0.0, now - m_startTime);
    // With a run of 0.4 s and a count of 3, play ends at 1.2 s. The tick then unsubscribes from
    // within its own callback, and the return keeps the index that was just reset from being set
    // again.
    if (m_repeatCount > 0 && elapsed >= run * m_repeatCount) {
        stopAnimating();
        return;
    }
    const double within = std::fmod(elapsed, run);
    const QList<double> ends = frameEnds();
    // The last frame is the default, for a time that rounding puts at or past the final end.
    int frame = int(ends.size()) - 1;
    for (int i = 0; i < ends.size(); ++i) {
        // The small tolerance counts a time just short of a boundary as past it: with ends of 0.1
        // and 0.3, a time of 0.1 shows the second frame.
        if (within < ends[i] - 1e-9) {
            frame = i;
            break;
        }
    }
    // Ticks that fall within the same frame cause no redraw.
    if (frame == m_currentFrame)
        return;
    m_currentFrame = frame;
    setNeedsDisplay();
}

bool ImageView::drawLayerInContext(QPainter &painter)
{
    drawRect(painter, bounds());
    return true;
}

QSizeF ImageView::sizeThatFits(const QSizeF &) const
{
    // The proposed size is ignored, and the answer follows the shown picture, so it can change
    // with highlight or frame.
    return shownImage().isNull() ? QSizeF(0, 0) : shownImage().size();
}

QRectF ImageView::imageRect(const QSizeF &s, const QRectF &b, ContentMode mode)
{
    if (s.isEmpty())
        return b;
    const qreal w = s.width(), h = s.height();
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        const qreal kx = b.width() / w, ky = b.height() / h;
        // A 100 by 50 picture in a 200 by 200 box has factors 2 and 4. Fit takes 2 and gives 200
        // by 100 at (0, 50); fill takes 4 and gives 400 by 200 at (-100, 0).
        const qreal k = mode == ContentMode::ScaleAspectFit ? qMin(kx, ky) : qMax(kx, ky);
        const QSizeF d(w * k, h * k);
        return QRectF(b.center().x() - d.width() / 2, b.center().y() - d.height() / 2, d.width(), d.height());
    }
    case ContentMode::Center:
        return QRectF(b.center().x() - w / 2, b.center().y() - h / 2, w, h);
    case ContentMode::Top:
        return QRectF(b.center().x() - w / 2, b.top(), w, h);
    case ContentMode::Bottom:
        return QRectF(b.center().x() - w / 2, b.bottom() - h, w, h);
    case ContentMode::Left:
        return QRectF(b.left(), b.center().y() - h / 2, w, h);
    case ContentMode::Right:
        return QRectF(b.right() - w, b.center().y() - h / 2, w, h);
    case ContentMode::TopLeft:
        return QRectF(b.left(), b.top(), w, h);
    case ContentMode::TopRight:
        return QRectF(b.right() - w, b.top(), w, h);
    case ContentMode::BottomLeft:
        return QRectF(b.left(), b.bottom() - h, w, h);
    case ContentMode::BottomRight:
        return QRectF(b.right() - w, b.bottom() - h, w, h);
    }
    return b;
}

void ImageView::drawRect(QPainter &painter, const QRectF &)
{
    const Image &shown = shownImage();
    if (shown.isNull())
        return;
    const QColor tint = tintColor();
    const bool tinted = shown.renderingMode() == Image::RenderingMode::AlwaysTemplate && tint.isValid();
    // Tinting repaints the whole picture, so the result is kept until the colour or the shown
    // picture changes. There is one slot, so an animated template is tinted anew at each change of
    // frame.
    if (tinted && (m_tintedColor != tint || !(m_tintedSource == shown))) {
        m_tinted = shown.imageWithTintColor(tint);
        m_tintedSource = shown;
        m_tintedColor = tint;
    }
    const Image &img = tinted ? m_tinted : shown;
    painter.save();
    // Fill normally reaches past the bounds on one axis, so the overflow is cut off here; the
    // other modes are not clipped by this method.
    if (contentMode() == ContentMode::ScaleAspectFill)
        painter.setClipRect(bounds(), Qt::IntersectClip);
    img.drawInRect(painter, imageRect(img.size(), bounds(), contentMode()), tint);
    painter.restore();
}

} // namespace ui
