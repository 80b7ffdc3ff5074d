/*
 * Builds each printed frame as two half-size transform layers hinged on the centre line, and keeps
 * the frames in a stack whose last entry is the current one. printText takes the template image
 * made by the base class, cuts it in two, hangs the halves under a frame root and appends the
 * frame. During a flip, rearrangeLayers changes the order by direction and stage, moving layers
 * and stack entries together. Visibility is then set from the stack, so reordering has to come
 * first. Layer changes are made inside StillLayers, so that they take effect without implicit
 * animation.
 */
#include "review/FlipView.h"

#include "platform/uikit/TransformLayer.h"
#include "review/AnimationFrame.h"

namespace {

// The order in which makeHalf adds the sublayers, so each value is also an index into a half's
// sublayers.
enum Face { kImageFace, kImageShade, kBackFace, kBackShade };

// The halves of a frame of size (w, h), in pixels of its picture: vertical cuts give top and
// bottom, horizontal cuts left and right.
std::pair<QImage, QImage> halvesOf(const QImage &picture, qreal w, qreal h, qreal s, bool vertical)
{
    if (vertical) {
        // Both halves get the same whole number of pixels. A height of 101 at scale 1 cuts at 50:
        // rows 0 to 49 go to the top, 50 to 99 to the bottom, and row 100 is left out.
        const int cut = int(h * s / 2);
        return { picture.copy(0, 0, int(w * s), cut), picture.copy(0, cut, int(w * s), cut) };
    }
    const int cut = int(w * s / 2);
    return { picture.copy(0, 0, cut, int(h * s)), picture.copy(cut, 0, cut, int(h * s)) };
}

} // namespace

FlipView::FlipView(int animationType, const QRectF &frame)
    : GenericAnimationView(animationType, frame)
{
    // reorderFrames does nothing unless this quantity is 2, so flips reorder frames only for the
    // two folding types.
    if (animationType == 0 || animationType == 1)
        setImageUnitQuantity(2);
}

std::shared_ptr<ui::Layer> FlipView::makeHalf(
    const QRectF &frame, const QPointF &anchor, ui::LayerPtr *imageFace)
{
    auto half = std::make_shared<ui::TransformLayer>();
    half->setBounds(QRectF(QPointF(0, 0), frame.size()));
    half->setAnchorPoint(anchor);
    // The position is the anchor's place in the parent, so the half stays where its frame says
    // while turning about the anchor. In a 200 by 100 view cut vertically, the top half (anchor
    // 0.5, 1) and the bottom half (anchor 0.5, 0) both get position (100, 50), a point on the
    // fold.
    half->setPosition(
        QPointF(frame.x() + anchor.x() * frame.width(), frame.y() + anchor.y() * frame.height()));
    const QRectF local(QPointF(0, 0), frame.size());
    // The back faces turn by pi about the flip axis, so that they face the other way.
    QMatrix4x4 turned;
    turned.rotate(180, animationType() == 0 ? 1 : 0, animationType() == 0 ? 0 : 1, 0);
    for (const int index : { kImageFace, kImageShade, kBackFace, kBackShade }) {
        ui::LayerPtr face
            = layerWithFrame(local, ui::Layer::ContentsGravity::ResizeAspect, m_sublayerCornerRadius, false);
        // The shades start fully transparent and show only once something raises their opacity.
        if (index == kImageShade || index == kBackShade) {
            face->setBackgroundColor(Qt::black);
            face->setOpacity(0);
        }
        if (index == kBackFace || index == kBackShade)
            face->setTransform3D(turned);
        half->addSublayer(face);
    }
    *imageFace = half->sublayers().at(kImageFace);
    return half;
}

bool FlipView::printText(
    const QString &text, const QImage &image, const QColor &background, const QColor &textColor)
{
    // The base call comes first because it makes the template image that is cut below. On a false
    // return no frame has been added.
    if (!GenericAnimationView::printText(text, image, background, textColor)
        || (animationType() != 0 && animationType() != 1))
        return false;
    // Lives until the function returns, so the new layers appear at once instead of fading or
    // sliding in.
    const GenericAnimationView::StillLayers still;
    const bool vertical = animationType() == 0;
    const qreal w = templateWidth(), h = templateHeight();
    const QRectF first = vertical ? QRectF(0, 0, w, h / 2) : QRectF(0, 0, w / 2, h);
    const QRectF second = vertical ? QRectF(0, h / 2, w, h / 2) : QRectF(w / 2, 0, w / 2, h);
    ui::LayerPtr firstFace, secondFace;
    const auto firstHalf = makeHalf(first, vertical ? QPointF(0.5, 1) : QPointF(1, 0.5), &firstFace);
    const auto secondHalf = makeHalf(second, vertical ? QPointF(0.5, 0) : QPointF(0, 0.5), &secondFace);
    const auto [firstImage, secondImage] = halvesOf(templateImage(), w, h, screenScale(), vertical);
    firstFace->setContents(firstImage);
    secondFace->setContents(secondImage);

    auto frame = std::make_shared<AnimationFrame>();
    // These are the two image faces whose contents replaceFrame swaps later.
    frame->setBackLayers(firstFace, secondFace);
    const ui::LayerPtr &root = frame->rootAnimationLayer();
    root->setBounds(QRectF(0, 0, w, h));
    root->setPosition(QPointF(w / 2, h / 2));
    layer()->addSublayer(root);
    root->addSublayer(firstHalf);
    root->addSublayer(secondHalf);
    frame->addLayers({ secondHalf, firstHalf });
    imageStackArray().append(frame);
    // Kept in printing order; flips reorder the stack but not this list, so an index here does not
    // match a stack index after a flip.
    m_frames.append({ text, image, background, textColor });
    // The halves now hold their own pictures, so the whole one can be let go.
    setTemplateImage(QImage());
    // The new frame is now the last in the stack, which hides the one that was current before.
    coverFrames();
    return true;
}

void FlipView::replaceFrame(AnimationFrame &frame, const QImage &image)
{
    setTemplateImage(image);
    const auto [top, bottom] = halvesOf(image, templateWidth(), templateHeight(), screenScale(), true);
    const GenericAnimationView::StillLayers still;
    if (frame.backLayer1())
        frame.backLayer1()->setContents(top);
    if (frame.backLayer2())
        frame.backLayer2()->setContents(bottom);
    setTemplateImage(QImage());
}

AnimationFrame *FlipView::currentFrame() const
{
    return imageStackArray().isEmpty() ? nullptr : imageStackArray().last().get();
}

std::shared_ptr<AnimationFrame> FlipView::sharedCurrentFrame() const
{
    return imageStackArray().isEmpty() ? nullptr : imageStackArray().last();
}

void FlipView::rearrangeLayers(int direction, int stage)
{
    reorderFrames(direction, stage);
    QList<std::shared_ptr<AnimationFrame>> &stack = imageStackArray();
    if (stage != 1)
        coverFrames();
    else if (direction == 2 && stack.size() >= 2)
        showOnly(stack.last().get(), stack.first().get()); // the bottom frame now waits under it
}

void FlipView::coverFrames()
{
    // At rest only the current frame shows: the card pictures beneath it are covered, and drawing
    // them would double the cost of every frame painted over the view.
    showOnly(currentFrame(), nullptr);
}

void FlipView::uncoverFrames()
{
    // A flip starts forward; a backward one moves the bottom frame up and shows it instead.
    const QList<std::shared_ptr<AnimationFrame>> &stack = imageStackArray();
    // With a single frame there is nothing beneath, and null uncovers nothing.
    showOnly(currentFrame(), stack.size() >= 2 ? stack.at(stack.size() - 2).get() : nullptr);
}

void FlipView::showOnly(const AnimationFrame *current, const AnimationFrame *uncovered)
{
    const GenericAnimationView::StillLayers still;
    // Frames are compared by address, and a null argument matches none of them.
    for (const std::shared_ptr<AnimationFrame> &frame : imageStackArray())
        frame->rootAnimationLayer()->setHidden(frame.get() != current && frame.get() != uncovered);
}

void FlipView::reorderFrames(int direction, int stage)
{
    QList<std::shared_ptr<AnimationFrame>> &stack = imageStackArray();
    const int n = int(stack.size());
    if (imageUnitQuantity() != 2 || n < 2)
        return;
    const GenericAnimationView::StillLayers still;
    // Held as shared pointers of their own, so a frame stays alive while it is taken out of the
    // stack and put in at the other end.
    const std::shared_ptr<AnimationFrame> current = stack.last(), bottom = stack.first();
    if (direction == 2 && stage == 1) {
        // The backward flip uncovers the bottom frame: it waits just under the current one.
        if (n > 2)
            bottom->sendFrameToFront(*stack.at(n - 2));
    } else if (direction == 2 && stage == 2) {
        // Takes back stage 1: the bottom frame returns beneath the second one. With two frames it
        // never left its place, so nothing is done.
        if (n > 2)
            bottom->sendFrameToBack(*stack.at(1));
    } else if (direction == 2 && stage == 3) {
        // The backward flip is complete: a stack of A, B, C becomes B, C, A, and A is current.
        // Layer and list have to move together, since visibility and currentFrame() go by the
        // list.
        bottom->sendFrameToFront(*current);
        stack.removeFirst();
        stack.append(bottom);
    } else if (direction == 1 && stage == 3) {
        // The forward flip is complete: A, B, C becomes C, A, B, and B, the frame that was
        // uncovered, is current.
        current->sendFrameToBack(*bottom);
        stack.removeLast();
        stack.prepend(current);
    }
}
