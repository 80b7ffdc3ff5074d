// The card flip on a flashcard page, in the same run:
//   Measure: one repaint of a 768 x 900 point card page in the card editor's window at screen
//            scale 2 while the flip stands mid-turn: the question's top half folded towards the
//            viewer in perspective (depth 2000) with its shade, the bottom half, and the answer
//            page uncovered beneath. This is each frame a user watches while the card turns.
//   Reference: one plain QPainter drawImage of the same page image into the same window image.
// Goal: within 3x of the reference (counter "ratio" at most 3): no dropped frame while the card
// turns. The flip's start (the page's snapshot onto the back frame, its halves cut, the first
// frame repainted) is printed beside it ("flip_start_ms").
#include "bench/AgainstReference.h"
#include "bench/TemporaryHome.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"
#include "review/AnimationFrame.h"
#include "review/FlashAnimationDelegate.h"
#include "review/FlashPageView.h"
#include "review/FlipView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

namespace {

constexpr qreal kPageW = 768, kPageH = 900, kScale = 2, kMargin = 50;

// The answer page: a heading and lines of text over a pale ground, at scale 2.
QImage pagePicture()
{
    QImage image(int(kPageW * kScale), int(kPageH * kScale), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kScale);
    QPainter p(&image);
    QLinearGradient ground(0, 0, 0, kPageH);
    ground.setColorAt(0, QColor(252, 250, 244));
    ground.setColorAt(1, QColor(236, 232, 220));
    p.fillRect(QRectF(0, 0, kPageW, kPageH), ground);
    p.setPen(QColor(30, 30, 40));
    QFont font = p.font();
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(60, 40, kPageW - 120, 50), Qt::AlignLeft, QStringLiteral("Who judges the foxes?"));
    font.setPixelSize(20);
    font.setBold(false);
    p.setFont(font);
    for (int line = 0; line < 24; ++line)
        p.drawText(QRectF(60, 120 + line * 30, kPageW - 120, 30), Qt::AlignLeft,
            QStringLiteral("Vellum quinces judge the foxes under the orchard wall, line %1").arg(line + 1));
    return image;
}

struct FlipPage
{
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, kPageW, kPageH));
    std::shared_ptr<FlashPageView> page;
    std::shared_ptr<FlashAnimationDelegate> driver;
    double time = 100;

    explicit FlipPage(const QImage &picture)
    {
        window->setScreenScale(kScale);
        page = std::make_shared<FlashPageView>(QRectF(0, 0, kPageW, kPageH));
        auto card = std::make_shared<ui::ImageView>(ui::Image(picture));
        card->setFrame(page->bounds());
        page->addSubview(card);
        window->addSubview(page);
        driver = std::make_shared<FlashAnimationDelegate>(2, 1);
        driver->setPerspectiveDepth(2000);
        auto flip = std::make_shared<FlipView>(0, QRectF(kMargin, 0, kPageW - 2 * kMargin, kPageH));
        driver->setTransformView(flip.get());
        page->setAnimationDelegate(driver);
        page->setFlipView(flip);
        flip->setFont(QStringLiteral("AppleGothic"));
        flip->setFontSize(36);
        flip->setFontAlignment(QStringLiteral("center"));
        flip->setTextTruncationMode(ui::TextLayer::TruncationMode::End);
        QImage clear(flip->bounds().size().toSize(), QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        flip->printText(QString(), clear, Qt::white, Qt::black);
        page->setBackFrame(flip->sharedCurrentFrame());
        flip->setTextOffset(QPointF(10, kPageH / 2 - 20));
        flip->printText(QStringLiteral("Who judges the foxes under the orchard wall?"), QImage(),
            QColor(250, 246, 236), Qt::black);
    }
    // A finger holding the card at progress 4: the top half folded by 72 degrees, its shade 0.4.
    void holdMidTurn()
    {
        driver->setLockReset(true);
        driver->setTransformValue(100, true);
        time += 1;
        ui::AnimationClock::shared().advanceTo(time);
    }
    void release()
    {
        driver->setLockReset(false);
        driver->endStateWithSpeed(0);
        time += 1;
        ui::AnimationClock::shared().advanceTo(time);
    }
};

void BM_FlipPageMidTurnAgainstDrawImage(benchmark::State &state)
{
    ui::AnimationClock::shared().setManual(true);
    const QImage picture = pagePicture();
    FlipPage flip(picture);
    QImage frame(int(kPageW * kScale), int(kPageH * kScale), QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(kScale);
    ui::ViewRenderer renderer(kScale);
    const QRectF whole(0, 0, kPageW, kPageH);
    const auto repaint = [&] {
        QPainter p(&frame);
        renderer.render(*flip.window, p, whole);
    };

    // The flip's start, timed apart: the snapshot, the halves and the first frame.
    double start = 0;
    constexpr int kStarts = 5;
    for (int i = 0; i < kStarts; ++i) {
        start += vlbench::seconds([&] {
            flip.page->startFlipAnimation();
            flip.holdMidTurn();
            repaint();
        });
        flip.release();
    }
    flip.page->startFlipAnimation();
    flip.holdMidTurn();

    const auto plain = [&] {
        QPainter p(&frame);
        p.drawImage(whole, picture);
    };
    vlbench::againstReference(state, repaint, plain, "draw_image_ms");
    state.counters["flip_start_ms"] = 1000 * start / kStarts;
    state.counters["within_3x"] = state.counters["ratio"] <= 3 ? 1 : 0;
}
BENCHMARK(BM_FlipPageMidTurnAgainstDrawImage)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vlbench::useTemporaryHome();
    qputenv(
        "QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
