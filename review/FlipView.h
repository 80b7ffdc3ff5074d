#pragma once
// The folding flip view: every printed frame is cut into two halves along its centre line, each
// half a transform layer of four single-sided faces (see AnimationFrame), so that a driver
// (AnimationDelegate) can fold one half over in perspective and uncover the frame beneath.
// Frames stay in the stack for the view's life; flips only reorder them and replace their images.
// Thread contract: main thread only.
#include "review/GenericAnimationView.h"

class FlipView : public GenericAnimationView
{
public:
    // What a frame was printed from: its text (may be empty) or picture (may be null), on its
    // colours. The card editor reads the question side back from it.
    struct Frame
    {
        QString text;
        QImage image;
        QColor background;
        QColor textColor;
    };

    FlipView(int animationType, const QRectF &frame);

    // Corner radius of every face printed from now on.
    qreal sublayerCornerRadius() const { return m_sublayerCornerRadius; }
    void setSublayerCornerRadius(qreal radius) { m_sublayerCornerRadius = radius; }

    // Builds a frame from the template image and pushes it on the stack, where it is the current
    // frame. False when there is no template image or the type is neither vertical nor horizontal.
    bool printText(
        const QString &text, const QImage &image, const QColor &background, const QColor &textColor) override;
    // Gives `frame` a new picture (at screenScale() pixels per point): its top and bottom halves
    // become the contents of the frame's image faces (a vertical cut whatever the type).
    void replaceFrame(AnimationFrame &frame, const QImage &image);
    // The last frame of the stack (null while empty).
    AnimationFrame *currentFrame() const;
    std::shared_ptr<AnimationFrame> sharedCurrentFrame() const;
    void rearrangeLayers(int direction, int stage) override;
    // A flip shows the current frame and the one its turning half uncovers (the frame under it
    // forward, the bottom one backward); at rest only the current one is drawn. Frames further
    // down are covered by the uncovered one, as they are by the current one at rest.
    void uncoverFrames() override;
    void addOverlay() { }

    // The printed frames in the order they were printed.
    const QList<Frame> &frames() const { return m_frames; }

private:
    void reorderFrames(int direction, int stage);
    void coverFrames();
    void showOnly(const AnimationFrame *current, const AnimationFrame *uncovered);
    std::shared_ptr<ui::Layer> makeHalf(const QRectF &frame, const QPointF &anchor, ui::LayerPtr *imageFace);

    qreal m_sublayerCornerRadius = 0;
    QList<Frame> m_frames;
};
