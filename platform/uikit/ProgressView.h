#pragma once
// A thin horizontal bar filled from the left to show progress from 0 to 1. A progress or track
// image, when set, is stretched over its part instead of the flat colour. An animated change moves
// the fill on the animation clock.
// Thread contract: main thread only.
#include "platform/uikit/Image.h"
#include "platform/uikit/ProgressViewStyle.h"
#include "platform/uikit/View.h"

namespace ui {

class ProgressView : public View
{
public:
    explicit ProgressView(const QRectF &frame = {});
    ~ProgressView() override;

    float progress() const { return m_progress; }
    // Clamped to [0, 1].
    void setProgress(float progress, bool animated = false);
    // The fraction drawn now (differs from progress() while an animated change runs).
    qreal shownProgress() const { return m_shown; }

    const ProgressViewStyle &style() const { return m_style; }
    void setStyle(const ProgressViewStyle &style);
    Image progressImage() const { return m_progressImage; }
    void setProgressImage(const Image &image);
    Image trackImage() const { return m_trackImage; }
    void setTrackImage(const Image &image);

    QSizeF sizeThatFits(const QSizeF &size) const override;
    void drawRect(QPainter &painter, const QRectF &rect) override;
    void tintColorDidChange() override { setNeedsDisplay(); }

private:
    void stopAnimation();

    float m_progress = 0;
    qreal m_shown = 0;
    ProgressViewStyle m_style;
    Image m_progressImage;
    Image m_trackImage;
    int m_tick = 0;
};

} // namespace ui
