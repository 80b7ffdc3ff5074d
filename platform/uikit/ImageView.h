#pragma once
// Shows one image laid out by the view's content mode; template images take the tint colour.
// Thread contract: main thread only.
#include "platform/uikit/Image.h"
#include "platform/uikit/View.h"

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

    QSizeF sizeThatFits(const QSizeF &size) const override;
    void drawRect(QPainter &painter, const QRectF &rect) override;
    void tintColorDidChange() override { setNeedsDisplay(); }

    // Where an image of imageSize lands in bounds under a content mode (also used by buttons).
    static QRectF imageRect(const QSizeF &imageSize, const QRectF &bounds, ContentMode mode);

private:
    const Image &shownImage() const;

    Image m_image;
    Image m_highlightedImage;
    bool m_highlighted = false;
    // A template image tinted once per image and colour: the view draws straight into the
    // window's painter on every paint, which must not tint the pixels again each time.
    Image m_tinted;
    Image m_tintedSource;
    QColor m_tintedColor;
};

} // namespace ui
