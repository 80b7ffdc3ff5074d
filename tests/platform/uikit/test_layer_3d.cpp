// Layers in 3-D: projection of turned layers through a perspectiveOf, culling of single-sided
// faces, depth order inside transform layers against flattening in plain ones, faces reaching
// behind the eye, and corner radius, opacity and aspect-fit contents under projection. Checked
// on what the renderer draws.
#include "platform/uikit/Layer.h"
#include "platform/uikit/LayerProjection.h"
#include "platform/uikit/TransformLayer.h"
#include "platform/uikit/ViewRenderer.h"

#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Builds small layer trees, renders them into an image and judges the result by its pixels. The
// helpers make a perspective matrix, a plain coloured layer and a transparent canvas of the root's
// size; others compare colours or look for ink in an area. The first test also checks projected
// corners against arithmetic written out separately from the matrix code. Perspective is set as a
// parent's sublayer transform or built into a layer's own transform, and it shrinks or enlarges
// about the anchor of the layer that carries it.
QMatrix4x4 perspectiveOf(qreal depth)
{
    QMatrix4x4 m;
    // Puts -z / depth into w, so a point nearer the viewer grows: z 100 at depth 500 gives w 0.8
    // and a scale of 1.25.
    m(3, 2) = float(-1 / depth);
    return m;
}

QImage renderLayers3D(Layer &root)
{
    // The canvas is as large as the root's bounds, so pixel coordinates are root coordinates as
    // long as those bounds start at (0, 0). It starts out transparent, and any alpha found later
    // was drawn.
    QImage image(root.bounds().size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    ViewRenderer().renderLayerTree(root, p);
    return image;
}

// An invalid QColor gives a layer with no fill, used for parents that must leave no ink of their
// own.
LayerPtr solidLayer(const QRectF &bounds, const QColor &color)
{
    auto l = std::make_shared<Layer>();
    l->setBounds(bounds);
    l->setBackgroundColor(color);
    return l;
}

// Allows 2 steps of 255 per channel, alpha included, for rounding in blending and resampling.
bool colourNear3D(const QColor &got, const QColor &want)
{
    return std::abs(got.red() - want.red()) <= 2 && std::abs(got.green() - want.green()) <= 2
        && std::abs(got.blue() - want.blue()) <= 2 && std::abs(got.alpha() - want.alpha()) <= 2;
}

bool anyInked(const QImage &image, const QRect &area)
{
    // Clipping to the image keeps pixel() within range. An area wholly outside counts as empty.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

// The touch interface's own arithmetic, written out: a point of a 200 x 100 layer turned about x
// or y through its anchor, placed on the anchor of a parent whose sublayers see a perspectiveOf of
// `depth`, then divided by w.
QPointF expectedCorner(
    QPointF corner, QPointF anchor, bool aboutX, qreal degrees, qreal depth, QPointF centre)
{
    const qreal a = degrees * M_PI / 180;
    // Offsets from the anchor, with the 200 x 100 size built in: the face under test must have
    // that size.
    const qreal x = corner.x() - anchor.x() * 200, y = corner.y() - anchor.y() * 100;
    qreal rx = x, ry = y, rz = 0;
    if (aboutX) {
        ry = y * std::cos(a);
        rz = y * std::sin(a);
    } else {
        rx = x * std::cos(a);
        rz = -x * std::sin(a);
    }
    // Anchor (0, 0.5), corner (200, 0), 45 degrees about y, depth 500: rx is 141.42, rz is -141.42
    // and w is 1.283, so the corner lands 110.24 right of the centre and 38.98 above it.
    const qreal w = 1 - rz / depth;
    return centre + QPointF(rx / w, ry / w);
}

} // namespace

TEST(Layer3D, TurnedLayersProjectTheirCornersAndCullTheirBacks)
{
    const QPointF anchors[] = { { 0.5, 1 }, { 0.5, 0 }, { 1, 0.5 }, { 0, 0.5 } };
    // 89 and 91 lie just either side of edge-on, where a wrong choice of front or back shows
    // first. At 90 the face has no area, so it is not listed.
    const qreal angles[] = { 0, 45, 89, 91, 135, 180 };
    // No corner is more than 200 points from the turning axis, so w stays at 0.6 or more and none
    // reaches the eye.
    const qreal depths[] = { 500, 2000 };
    const QPointF centre(300, 300);
    for (const QPointF anchor : anchors)
        for (const bool aboutX : { true, false })
            for (const qreal angle : angles)
                for (const qreal depth : depths) {
                    SCOPED_TRACE(QStringLiteral("anchor (%1, %2) about %3 by %4 at depth %5")
                                     .arg(anchor.x())
                                     .arg(anchor.y())
                                     .arg(aboutX ? "x" : "y")
                                     .arg(angle)
                                     .arg(depth)
                                     .toStdString());
                    auto parent = solidLayer(QRectF(0, 0, 600, 600), QColor());
                    parent->setSublayerTransform(perspectiveOf(depth));
                    auto face = solidLayer(QRectF(0, 0, 200, 100), Qt::red);
                    face->setAnchorPoint(anchor);
                    // The centre of the parent, right below the eye. The turning axis passes
                    // through it, so the face is edge-on at exactly 90 degrees even with
                    // perspective.
                    face->setPosition(centre);
                    QMatrix4x4 turn;
                    turn.rotate(float(angle), aboutX ? 1 : 0, aboutX ? 0 : 1, 0);
                    face->setTransform3D(turn);
                    face->setDoubleSided(false);
                    parent->addSublayer(face);

                    // The right-hand matrix applies first: from the face into its parent, then
                    // through the parent's perspective.
                    const QMatrix4x4 m = parent->sublayerMatrix() * face->matrixToParent();
                    for (const QPointF corner :
                        { QPointF(0, 0), QPointF(200, 0), QPointF(200, 100), QPointF(0, 100) }) {
                        const QPointF got = LayerProjection::project(corner, m);
                        const QPointF want = expectedCorner(corner, anchor, aboutX, angle, depth, centre);
                        // The matrices hold floats, so the match is to a hundredth of a point.
                        EXPECT_NEAR(got.x(), want.x(), 0.01);
                        EXPECT_NEAR(got.y(), want.y(), 0.01);
                    }
                    const bool front = angle < 90;
                    EXPECT_EQ(anyInked(renderLayers3D(*parent), QRect(0, 0, 600, 600)), front)
                        << "a single-sided face shows only its front";
                    face->setDoubleSided(true);
                    EXPECT_TRUE(anyInked(renderLayers3D(*parent), QRect(0, 0, 600, 600)))
                        << "a double-sided face shows from both sides";
                }
}

TEST(Layer3D, ADoubleSidedFaceTurnedOverShowsItsPictureMirrored)
{
    QImage picture(200, 100, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    // The temporary painter ends with the statement, so the picture is free to be used as contents
    // afterwards.
    QPainter(&picture).fillRect(100, 0, 100, 100, Qt::blue);
    auto parent = solidLayer(QRectF(0, 0, 400, 200), QColor());
    parent->setSublayerTransform(perspectiveOf(500));
    auto face = std::make_shared<Layer>();
    face->setBounds(QRectF(0, 0, 200, 100));
    // The face covers x 100 to 300, so 130 and 270 are mirror places, 70 points either side of its
    // middle.
    face->setPosition(QPointF(200, 100));
    face->setContents(picture);
    parent->addSublayer(face);

    QImage flat = renderLayers3D(*parent);
    EXPECT_TRUE(colourNear3D(flat.pixelColor(130, 100), Qt::red));
    EXPECT_TRUE(colourNear3D(flat.pixelColor(270, 100), Qt::blue));
    QMatrix4x4 over;
    // A half turn leaves the face in the plane z 0, so perspective does not change its size and
    // the same two pixels can be compared.
    over.rotate(180, 0, 1, 0);
    face->setTransform3D(over);
    QImage turned = renderLayers3D(*parent);
    EXPECT_TRUE(colourNear3D(turned.pixelColor(130, 100), Qt::blue)) << "the right half now lies on the left";
    EXPECT_TRUE(colourNear3D(turned.pixelColor(270, 100), Qt::red));
}

TEST(Layer3D, ATransformLayerDrawsFarToNearWhereAPlainLayerFlattensInOrder)
{
    struct Case
    {
        const char *why;
        bool keepsDepth;
        QColor atCentre;
    };
    const Case cases[] = {
        { "a transform layer draws the far blue layer first, the near red one over it", true, Qt::red },
        { "a plain layer flattens both and draws them in sublayer order", false, Qt::blue },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto root = solidLayer(QRectF(0, 0, 300, 300), QColor());
        root->setSublayerTransform(perspectiveOf(500));
        LayerPtr holder = c.keepsDepth ? std::make_shared<TransformLayer>() : std::make_shared<Layer>();
        holder->setBounds(QRectF(0, 0, 300, 300));
        holder->setPosition(QPointF(150, 150));
        QMatrix4x4 tilt;
        tilt.rotate(20, 0, 1, 0);
        // The tilt applies to the holder, so depth must be judged after it and not from the
        // sublayers' own z.
        holder->setTransform3D(tilt);
        root->addSublayer(holder);
        auto nearLayer = solidLayer(QRectF(0, 0, 100, 100), Qt::red);
        nearLayer->setPosition(QPointF(150, 150));
        auto farLayer = solidLayer(QRectF(0, 0, 100, 100), Qt::blue);
        farLayer->setPosition(QPointF(150, 150));
        QMatrix4x4 back;
        // After the tilt the far layer's middle lies about 18 points left of the near one's, so
        // both still cover the pixel that is read.
        back.translate(0, 0, -60);
        farLayer->setTransform3D(back);
        // The near layer is added first. Sublayer order alone would leave blue on top, and red can
        // win only by sorting on depth.
        holder->addSublayer(nearLayer);
        holder->addSublayer(farLayer);
        EXPECT_TRUE(colourNear3D(renderLayers3D(*root).pixelColor(150, 150), c.atCentre));
    }
}

TEST(Layer3D, EqualDepthsKeepSublayerOrderAndTheBackFaceTakesOverPastAQuarterTurn)
{
    // The flip's half: an image face, a shade over it, and a back face turned by pi; all single
    // sided, all in one plane.
    auto root = solidLayer(QRectF(0, 0, 200, 200), QColor());
    auto half = std::make_shared<TransformLayer>();
    half->setBounds(QRectF(0, 0, 200, 100));
    // Hinged at its bottom edge, which lies at y 100 of the root; unturned, the half fills the
    // rows above.
    half->setAnchorPoint(QPointF(0.5, 1));
    half->setPosition(QPointF(100, 100));
    half->setSublayerTransform(perspectiveOf(500));
    root->addSublayer(half);
    auto image = solidLayer(QRectF(0, 0, 200, 100), Qt::red);
    auto shade = solidLayer(QRectF(0, 0, 200, 100), Qt::black);
    shade->setOpacity(0.5);
    auto back = solidLayer(QRectF(0, 0, 200, 100), Qt::blue);
    QMatrix4x4 pi;
    // Turned about its own middle, the back face stays in the same plane but looks away, so it is
    // culled until the half itself turns past a quarter.
    pi.rotate(180, 1, 0, 0);
    back->setTransform3D(pi);
    for (const LayerPtr &face : { image, shade, back }) {
        face->setPosition(QPointF(100, 50));
        face->setDoubleSided(false);
        half->addSublayer(face);
    }
    // Black at half opacity over red leaves half of 255, about 128. The order of image and shade
    // must hold although their depths are equal.
    EXPECT_TRUE(colourNear3D(renderLayers3D(*root).pixelColor(100, 50), QColor(128, 0, 0)))
        << "the shade darkens the image";
    // The faces lie at z 0 inside the half, where its sublayer perspective has no effect, so the
    // turn needs a perspective of its own.
    QMatrix4x4 turn = perspectiveOf(500);
    // A point 50 above the hinge comes out about 43 below it and 25 towards the viewer, so it is
    // drawn near y 146. The half now spans roughly y 100 to 196.
    turn.rotate(-150, 1, 0, 0);
    half->setTransform3D(turn);
    const QImage turned = renderLayers3D(*root);
    EXPECT_TRUE(colourNear3D(turned.pixelColor(100, 150), Qt::blue)) << "folded down, the back face shows";
    EXPECT_FALSE(anyInked(turned, QRect(0, 0, 200, 95))) << "nothing is left above the hinge";
}

TEST(Layer3D, AFaceReachingBehindTheEyeDrawsOnlyInFrontOfIt)
{
    // A half 1200 points tall, hinged at its bottom edge and tipped towards a viewer 500 points
    // away: its top passes behind the eye. What lies in front climbs off the top of the clip;
    // nothing of it may come back mirrored below the hinge or outside the clip.
    auto root = solidLayer(QRectF(0, 0, 1200, 1200), QColor());
    auto clip = solidLayer(QRectF(0, 0, 400, 400), QColor());
    clip->setPosition(QPointF(600, 600));
    clip->setMasksToBounds(true);
    clip->setSublayerTransform(perspectiveOf(500));
    root->addSublayer(clip);
    auto tall = solidLayer(QRectF(0, 0, 200, 1200), Qt::red);
    tall->setAnchorPoint(QPointF(0.5, 1));
    tall->setPosition(QPointF(200, 300));
    QMatrix4x4 tip;
    // The top edge comes 1039 points forward (1200 x sin 60), past the eye at 500. The layer
    // crosses the eye's plane about 577 points up from the hinge.
    tip.rotate(-60, 1, 0, 0);
    tall->setTransform3D(tip);
    clip->addSublayer(tall);

    const QImage image = renderLayers3D(*root);
    // The 400 x 400 clip centred on (600, 600). The hinge, at y 300 inside it, is row 700 of the
    // root, so the checks stop ten rows above it and resume two rows below.
    const QRect clipRect(400, 400, 400, 400);
    EXPECT_TRUE(anyInked(image, QRect(clipRect.left(), clipRect.top(), 400, 290))) << "the front part shows";
    EXPECT_FALSE(anyInked(image, QRect(clipRect.left(), clipRect.top() + 302, 400, 98)))
        << "nothing mirrored below the hinge";
    // Four bands that together cover the whole image around the clip.
    for (const QRect &outside : { QRect(0, 0, 1200, 400), QRect(0, 800, 1200, 400), QRect(0, 400, 400, 400),
             QRect(800, 400, 400, 400) })
        EXPECT_FALSE(anyInked(image, outside)) << "nothing outside the clip";
}

TEST(Layer3D, CornerRadiusOpacityAndAspectFitHoldUnderProjection)
{
    QImage square(50, 50, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::green);
    auto parent = solidLayer(QRectF(0, 0, 400, 300), QColor());
    parent->setSublayerTransform(perspectiveOf(500));
    auto face = solidLayer(QRectF(0, 0, 200, 100), Qt::red);
    face->setPosition(QPointF(200, 150));
    face->setCornerRadius(30);
    face->setMasksToBounds(true);
    face->setOpacity(0.5);
    QMatrix4x4 turn;
    turn.rotate(40, 0, 1, 0);
    face->setTransform3D(turn);
    parent->addSublayer(face);
    // Holds while the face's geometry stays as it is. Later steps change its fill and contents
    // alone, so both images can be read through it.
    const QMatrix4x4 m = parent->sublayerMatrix() * face->matrixToParent();
    const auto at = [&](const QImage &image, QPointF local) {
        // Takes a point of the face to the pixel it is drawn on, so the checks can be written in
        // flat 200 x 100 coordinates.
        const QPointF p = LayerProjection::project(local, m);
        return image.pixelColor(int(p.x()), int(p.y()));
    };

    const QImage rounded = renderLayers3D(*parent);
    EXPECT_NEAR(at(rounded, QPointF(100, 50)).alphaF(), 0.5, 2 / 255.0) << "half opaque";
    // pixelColor undoes the premultiplied alpha, so a half opaque red still reads close to 255.
    EXPECT_GT(at(rounded, QPointF(100, 50)).red(), 240);
    // At mid height the left edge is straight, since the radius of 30 rounds just the top and
    // bottom 30 points.
    EXPECT_NEAR(at(rounded, QPointF(15, 50)).alphaF(), 0.5, 2 / 255.0) << "the straight edge stays";
    // (3, 3) is about 38 points from the corner circle's centre at (30, 30), outside the radius of
    // 30. (197, 97) is the same case in the opposite corner.
    EXPECT_EQ(at(rounded, QPointF(3, 3)).alpha(), 0) << "the rounded corner is cut away";
    EXPECT_EQ(at(rounded, QPointF(197, 97)).alpha(), 0);

    // Without the red fill, alpha in the sides could come only from the picture.
    face->setBackgroundColor(QColor());
    face->setContents(square);
    // The 50 x 50 square grows to the face's height, 100 x 100, and is centred over x 50 to 150.
    // The points at x 25 and 175 therefore fall in the empty sides.
    face->setContentsGravity(Layer::ContentsGravity::ResizeAspect);
    const QImage fitted = renderLayers3D(*parent);
    EXPECT_GT(at(fitted, QPointF(100, 50)).green(), 240) << "the picture sits in the middle";
    EXPECT_NEAR(at(fitted, QPointF(100, 50)).alphaF(), 0.5, 2 / 255.0);
    EXPECT_EQ(at(fitted, QPointF(25, 50)).alpha(), 0) << "fitted, the square picture leaves the sides empty";
    EXPECT_EQ(at(fitted, QPointF(175, 50)).alpha(), 0);
}
