/*
 * Keeps the layers of one frame and moves its root layer among the siblings of another frame's
 * root; if that root has no superlayer, nothing moves.
 */
#include "review/AnimationFrame.h"

AnimationFrame::AnimationFrame()
    : m_rootAnimationLayer(std::make_shared<ui::Layer>())
{
}

void AnimationFrame::setBackLayers(ui::LayerPtr first, ui::LayerPtr second)
{
    m_backLayer1 = std::move(first);
    m_backLayer2 = std::move(second);
}

void AnimationFrame::addLayers(const QList<ui::LayerPtr> &layers)
{
    m_animationImages.append(layers);
    // The halves must already sit in their superlayer, or the count stays as it was.
    if (!layers.isEmpty() && layers.first()->superlayer())
        m_lastIndex = int(layers.first()->superlayer()->sublayers().size());
}

void AnimationFrame::sendFrameToBack(const AnimationFrame &other)
{
    if (ui::Layer *super = other.m_rootAnimationLayer->superlayer())
        super->insertSublayerBelow(m_rootAnimationLayer, other.m_rootAnimationLayer.get());
}

void AnimationFrame::sendFrameToFront(const AnimationFrame &other)
{
    ui::Layer *super = other.m_rootAnimationLayer->superlayer();
    if (!super || &other == this)
        return;
    const ui::LayerPtr keep = m_rootAnimationLayer;
    keep->removeFromSuperlayer();
    const QList<ui::LayerPtr> &siblings = super->sublayers();
    // Looked up after the removal, which shifts the indexes: in [this, other, third] other is then
    // at 0 and this goes in at 1.
    const auto at = std::find(siblings.cbegin(), siblings.cend(), other.m_rootAnimationLayer);
    super->insertSublayer(keep, int(at - siblings.cbegin()) + 1);
}
