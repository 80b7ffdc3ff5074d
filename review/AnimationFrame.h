#pragma once
// One card image ("frame") of a flip view, cut into two halves that can fold: its root layer (a
// sublayer of the view's layer, above the frames printed before it), the two half layers and the
// image faces of the halves.
// Each half is a transform layer holding four faces, as large as the half: 0 the image face, 1 its
// shade (black), 2 the back face (turned by pi about the flip axis), 3 the back face's shade.
// Thread contract: main thread only.
#include "platform/uikit/Layer.h"

#include <QList>
#include <memory>

class AnimationFrame
{
public:
    AnimationFrame();

    // Number of sublayers of the root layer when the halves were added.
    int lastIndex() const { return m_lastIndex; }
    const ui::LayerPtr &rootAnimationLayer() const { return m_rootAnimationLayer; }
    // The image faces of the first half (top or left) and of the second half (bottom or right).
    const ui::LayerPtr &backLayer1() const { return m_backLayer1; }
    const ui::LayerPtr &backLayer2() const { return m_backLayer2; }
    void setBackLayers(ui::LayerPtr first, ui::LayerPtr second);
    // The half layers: [0] the second half (bottom or right), [1] the first half (top or left).
    const QList<ui::LayerPtr> &animationImages() const { return m_animationImages; }
    // Appends the halves and records how many sublayers their superlayer holds.
    void addLayers(const QList<ui::LayerPtr> &layers);

    // Moves the root layer just below (or above) the other frame's root layer.
    void sendFrameToBack(const AnimationFrame &other);
    void sendFrameToFront(const AnimationFrame &other);

private:
    int m_lastIndex = 0;
    ui::LayerPtr m_rootAnimationLayer;
    ui::LayerPtr m_backLayer1;
    ui::LayerPtr m_backLayer2;
    QList<ui::LayerPtr> m_animationImages;
};
