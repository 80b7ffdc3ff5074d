#pragma once
// A view holding a stack of card images ("frames") for a flip: the frames bottom to top, the last
// one the current (visible) frame, and the text settings of frames printed from a text. This base
// makes the frame's picture (the template image); FlipView cuts it into folding halves.
// Animation types: 0 a vertical flip (top and bottom halves turning about the horizontal centre
// line), 1 a horizontal flip (left and right halves turning about the vertical centre line).
// Thread contract: main thread only.
#include "platform/uikit/Layer.h"
#include "platform/uikit/TextLayer.h"
#include "platform/uikit/View.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <memory>

class AnimationFrame;

class GenericAnimationView : public ui::View
{
public:
    // While one lives, layer changes show at once rather than animating (a transaction with
    // actions disabled): the steps of a flip that set up or reset its layers.
    struct StillLayers
    {
        StillLayers();
        ~StillLayers();
        StillLayers(const StillLayers &) = delete;
        StillLayers &operator=(const StillLayers &) = delete;
    };

    GenericAnimationView(int animationType, const QRectF &frame);
    ~GenericAnimationView() override;

    int animationType() const { return m_animationType; }
    const QList<std::shared_ptr<AnimationFrame>> &imageStackArray() const { return m_imageStackArray; }
    QList<std::shared_ptr<AnimationFrame>> &imageStackArray() { return m_imageStackArray; }

    // Text settings of the frames printed from now on: the font by name (the system font when
    // unknown), its size, the alignment ("left", "center", "right", "justified"; else natural),
    // the truncation, the inset of the text area within the frame and the position of its top-left
    // corner.
    QString font() const { return m_font; }
    void setFont(const QString &name) { m_font = name; }
    qreal fontSize() const { return m_fontSize; }
    void setFontSize(qreal size) { m_fontSize = size; }
    QString fontAlignment() const { return m_fontAlignment; }
    void setFontAlignment(const QString &alignment) { m_fontAlignment = alignment; }
    ui::TextLayer::TruncationMode textTruncationMode() const { return m_textTruncationMode; }
    void setTextTruncationMode(ui::TextLayer::TruncationMode mode) { m_textTruncationMode = mode; }
    QPointF textInset() const { return m_textInset; }
    void setTextInset(const QPointF &inset) { m_textInset = inset; }
    QPointF textOffset() const { return m_textOffset; }
    void setTextOffset(const QPointF &offset) { m_textOffset = offset; }

    // Pixels per point of the frames' pictures: the window's screen scale, 1 outside a window,
    // unless set (0 goes back to the window's).
    qreal screenScale() const;
    void setScreenScale(qreal scale) { m_screenScale = scale; }

    // Makes the template image of a new frame: `image` alone without text; with text, the text
    // (emphasised passages blanked) over `image` and `background`. Answers whether there is one;
    // the subclass adds the frame.
    virtual bool printText(
        const QString &text, const QImage &image, const QColor &background, const QColor &textColor);
    // A face of a half: a plain single-sided layer, clipped to its bounds, its contents scaled to
    // fit keeping the aspect ratio (gravity and sidedness arguments as the touch interface takes
    // them, without effect).
    static ui::LayerPtr layerWithFrame(
        const QRectF &frame, ui::Layer::ContentsGravity gravity, qreal cornerRadius, bool doubleSided);
    // Reorders the stack after a flip step (see FlipView); nothing here.
    virtual void rearrangeLayers(int direction, int stage);
    // Shows the frames beneath the current one for a flip (they may rest hidden); nothing here.
    virtual void uncoverFrames() { }

protected:
    int imageUnitQuantity() const { return m_imageUnitQuantity; }
    void setImageUnitQuantity(int n) { m_imageUnitQuantity = n; }
    qreal templateWidth() const { return m_templateWidth; }
    qreal templateHeight() const { return m_templateHeight; }
    // The picture of the frame being built or replaced, at screenScale() pixels per point.
    const QImage &templateImage() const { return m_templateImage; }
    void setTemplateImage(const QImage &image) { m_templateImage = image; }

private:
    QImage renderTemplate(
        const QString &text, const QImage &image, const QColor &background, const QColor &textColor) const;

    int m_animationType;
    int m_imageUnitQuantity = 0;
    qreal m_templateWidth;
    qreal m_templateHeight;
    qreal m_screenScale = 0;
    QImage m_templateImage;
    QList<std::shared_ptr<AnimationFrame>> m_imageStackArray;
    QString m_font;
    qreal m_fontSize = 17;
    QString m_fontAlignment;
    ui::TextLayer::TruncationMode m_textTruncationMode = ui::TextLayer::TruncationMode::None;
    QPointF m_textInset;
    QPointF m_textOffset;
};
