#pragma once
// Shows one image laid out by the view's content mode; template images take the tint colour.
// It can also play a sequence of frames on the animation clock: animation images shown for equal
// shares of the animation duration, or the frames of a GIF with their own delays. While playing,
// the frame due at the clock's time is shown instead of the image; when the repetitions are over
// (or it is stopped) the image shows again.
// Thread contract: main thread only.
#include "platform/uikit/Image.h"
#include "platform/uikit/View.h"

#include <QList>

namespace ui {

class ImageView : public View
{
public:
    explicit ImageView(const QRectF &frame = {});
    explicit ImageView(const Image &image);

    const Image &image() const { return m_image; }
    void setImage(const Image &image);
    const Image &highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(const Image &image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    // ---- Frame animation ----------------------------------------------------------------
    const QList<Image> &animationImages() const { return m_frames; }
    // Equal shares of animationDuration (default: a thirtieth of a second per frame).
    void setAnimationImages(const QList<Image> &images);
    double animationDuration() const;
    void setAnimationDuration(double seconds) { m_duration = seconds; }
    // 0 repeats until stopped.
    int animationRepeatCount() const { return m_repeatCount; }
    void setAnimationRepeatCount(int count) { m_repeatCount = count; }
    // Decodes a GIF (through the image reader QMovie plays from): its frames become the animation images with
    // the GIF's own delays and loop count, the first frame becomes the image. False, nothing changed, when
    // the data is no readable animation.
    bool setAnimatedImageData(const QByteArray &gif);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_tick != 0; }
    // The frame shown now, -1 when not playing.
    int currentFrameIndex() const { return m_currentFrame; }

    QSizeF sizeThatFits(const QSizeF &size) const override;
    void drawRect(QPainter &painter, const QRectF &rect) override;
    // Into a PDF the picture goes as itself, at its own resolution.
    bool drawLayerInContext(QPainter &painter) override;
    void tintColorDidChange() override { setNeedsDisplay(); }

    // Where an image of imageSize lands in bounds under a content mode (also used by buttons).
    static QRectF imageRect(const QSizeF &imageSize, const QRectF &bounds, ContentMode mode);

    ~ImageView() override;

private:
    const Image &shownImage() const;
    void showFrameAt(double now);
    // The moment each frame ends, from the start of one run, in seconds.
    QList<double> frameEnds() const;

    Image m_image;
    Image m_highlightedImage;
    bool m_highlighted = false;
    // A template image tinted once per image and colour: the view draws straight into the
    // window's painter on every paint, which must not tint the pixels again each time.
    Image m_tinted;
    Image m_tintedSource;
    QColor m_tintedColor;

    QList<Image> m_frames;
    QList<double> m_frameDelays; // per frame, seconds; empty: equal shares of the duration
    double m_duration = 0;
    int m_repeatCount = 0;
    double m_startTime = 0;
    int m_currentFrame = -1;
    int m_tick = 0;
};

} // namespace ui
