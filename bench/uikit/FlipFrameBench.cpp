// One frame of the card flip: a 768 x 1024 card cut into its top and bottom halves, each half a
// transform layer with the flip engine's four single-sided faces (image, shade, back turned by pi,
// shade on the back), the top half folding about the centre line in perspective (depth 500, so
// near the upright position its far edge reaches behind the eye and is cut there). Each iteration
// draws the card at ten angles from flat to turned over, the shades following the fold, into a
// 768 x 1024 image. The reference in the same run draws the card flat with one drawImage at each
// of the ten steps, the least any flip frame costs. The goal: within 3x of it.
#include "bench/AgainstReference.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/TransformLayer.h"
#include "platform/uikit/ViewRenderer.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

constexpr int kWidth = 768, kHeight = 1024, kHalf = kHeight / 2;
constexpr int kAngles = 10;
constexpr float kDepth = 500;

void ensureApp()
{
    static QGuiApplication *app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "bench_uikit_flip";
        static char *argv[] = { name, nullptr };
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

QImage cardPicture(const QColor &top, const QColor &bottom, const QString &text)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient ground(0, 0, 0, kHeight);
    ground.setColorAt(0, top);
    ground.setColorAt(1, bottom);
    p.fillRect(image.rect(), ground);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(64);
    p.setFont(font);
    p.drawText(image.rect().adjusted(40, 40, -40, -40), Qt::AlignCenter | Qt::TextWordWrap, text);
    return image;
}

ui::LayerPtr face(const QImage &picture)
{
    auto l = std::make_shared<ui::Layer>();
    l->setFrame(QRectF(0, 0, kWidth, kHalf));
    if (!picture.isNull())
        l->setContents(picture);
    l->setContentsGravity(ui::Layer::ContentsGravity::ResizeAspect);
    l->setDoubleSided(false);
    l->setMasksToBounds(true);
    return l;
}

ui::LayerPtr shade()
{
    auto l = face(QImage());
    l->setBackgroundColor(Qt::black);
    l->setOpacity(0);
    return l;
}

QMatrix4x4 turnedOver()
{
    QMatrix4x4 m;
    m.rotate(180, 1, 0, 0);
    return m;
}

QMatrix4x4 perspective()
{
    QMatrix4x4 m;
    m(3, 2) = -1 / kDepth;
    return m;
}

// A half of the card as the flip engine builds it: faces 0 to 3 in order.
struct Half
{
    std::shared_ptr<ui::TransformLayer> layer;
    ui::LayerPtr imageShade, backShade;
};

Half half(const QImage &image, const QImage &back, bool top)
{
    Half h;
    h.layer = std::make_shared<ui::TransformLayer>();
    h.layer->setBounds(QRectF(0, 0, kWidth, kHalf));
    h.layer->setAnchorPoint(QPointF(0.5, top ? 1 : 0));
    h.layer->setPosition(QPointF(kWidth / 2.0, kHalf));
    h.layer->addSublayer(face(image));
    h.imageShade = shade();
    h.layer->addSublayer(h.imageShade);
    auto backFace = face(back);
    backFace->setTransform3D(turnedOver());
    h.layer->addSublayer(backFace);
    h.backShade = shade();
    h.backShade->setTransform3D(turnedOver());
    h.layer->addSublayer(h.backShade);
    return h;
}

void BM_FlipFrameAgainstFlatCard(benchmark::State &state)
{
    ensureApp();
    const QImage card
        = cardPicture(QColor(240, 140, 30), QColor(200, 70, 20), "What is the powerhouse of the cell?");
    const QImage next = cardPicture(QColor(40, 170, 90), QColor(20, 110, 60), "The mitochondrion");
    auto root = std::make_shared<ui::Layer>();
    root->setBounds(QRectF(0, 0, kWidth, kHeight));
    Half top = half(card.copy(0, 0, kWidth, kHalf), next.copy(0, kHalf, kWidth, kHalf), true);
    Half bottom = half(card.copy(0, kHalf, kWidth, kHalf), QImage(), false);
    root->addSublayer(top.layer);
    root->addSublayer(bottom.layer);
    top.layer->setZPosition(100);
    top.layer->setSublayerTransform(perspective());

    QImage frame(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    ui::ViewRenderer renderer;
    const auto flip = [&] {
        for (int i = 0; i < kAngles; ++i) {
            // Progress 0 to 10 as the engine counts it; the shade darkens to the middle and clears.
            const qreal progress = 10.0 * i / (kAngles - 1);
            const qreal level = progress <= 5 ? progress / 10 : (10 - progress) / 10;
            QMatrix4x4 turn = perspective();
            turn.rotate(float(-180 * progress / 10), 1, 0, 0);
            top.layer->setTransform3D(turn);
            top.imageShade->setOpacity(progress <= 5 ? level : 0);
            top.backShade->setOpacity(progress <= 5 ? 0 : level);
            frame.fill(Qt::white);
            QPainter p(&frame);
            renderer.renderLayerTree(*root, p);
        }
        benchmark::DoNotOptimize(frame.constBits());
    };
    const auto flat = [&] {
        for (int i = 0; i < kAngles; ++i) {
            frame.fill(Qt::white);
            QPainter p(&frame);
            p.drawImage(QRectF(0, 0, kWidth, kHeight), card);
        }
        benchmark::DoNotOptimize(frame.constBits());
    };
    vlbench::againstReference(state, flip, flat, "flat_card_ms");
    state.counters["within_3x"] = state.counters["ratio"] <= 3 ? 1 : 0;
}
BENCHMARK(BM_FlipFrameAgainstFlatCard)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
