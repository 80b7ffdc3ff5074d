// A flashcard flip on the X display, frame by frame as a user sees it: a text question turned
// over by the flip button's automatic flip, grabbed from the screen every 60 ms of the animation
// clock. The quarter-turn frame shows the question's top half folding down towards the viewer,
// shaded, over the answer page; the last frame shows the answer page itself. The frames are kept
// beside the test binary (shots/flip-NN.png) and in $VL_DEMO_SHOTS when set, for a look.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Window.h"
#include "review/AnimationFrame.h"
#include "review/FlashAnimationDelegate.h"
#include "review/FlashPageView.h"
#include "review/FlipView.h"
#include "support/HostWidgetShot.h"
#include "support/ShotChecks.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

constexpr qreal kW = 600, kH = 700, kMargin = 50;
const QColor kAnswerGround(214, 236, 250), kQuestionGround(252, 244, 214);

double meanGreyOf(const QImage &shot, const QRect &area)
{
    qint64 sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qGray(shot.pixel(x, y));
    return double(sum) / (qint64(area.width()) * area.height());
}

bool near(const QColor &a, const QColor &b, int levels)
{
    return qAbs(a.red() - b.red()) <= levels && qAbs(a.green() - b.green()) <= levels
        && qAbs(a.blue() - b.blue()) <= levels;
}

void keep(const QImage &shot, const QString &name)
{
    QDir().mkpath(QStringLiteral("shots"));
    EXPECT_TRUE(shot.save(QStringLiteral("shots/") + name));
    if (const QString out = qEnvironmentVariable("VL_DEMO_SHOTS"); !out.isEmpty()) {
        QDir().mkpath(out);
        EXPECT_TRUE(shot.save(out + '/' + name));
    }
}

} // namespace

TEST(FlipFramesDisplay, ATextQuestionTurnsOverFrameByFrame)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb") << "runs under Xvfb (the xvfb label)";
    ui::AnimationClock &clock = ui::AnimationClock::shared();
    clock.setManual(true);
    double time = 40;
    clock.setTime(time);
    ui::HostWidget host;
    host.resize(int(kW), int(kH));
    host.show();

    // The page: the answer card (a pale blue page with its text at the top) under the question.
    auto page = std::make_shared<FlashPageView>(QRectF(0, 0, kW, kH));
    auto card = std::make_shared<ui::View>(page->bounds());
    card->setBackgroundColor(kAnswerGround);
    auto answer = std::make_shared<ui::Label>(QRectF(kMargin + 20, 30, kW - 2 * kMargin - 40, 120));
    answer->setText(QStringLiteral("Vellum quinces judge the foxes under the orchard wall."));
    answer->setNumberOfLines(0);
    answer->setFont(QFont(QStringLiteral("DejaVu Sans"), 22));
    answer->setTextColor(Qt::black);
    card->addSubview(answer);
    page->addSubview(card);
    host.window()->addSubview(page);

    auto driver = std::make_shared<FlashAnimationDelegate>(2, 1);
    driver->setPerspectiveDepth(2000);
    auto flip = std::make_shared<FlipView>(0, QRectF(kMargin, 0, kW - 2 * kMargin, kH));
    driver->setTransformView(flip.get());
    page->setAnimationDelegate(driver);
    page->setFlipView(flip);
    flip->setFontSize(30);
    flip->setFontAlignment(QStringLiteral("center"));
    flip->setTextTruncationMode(ui::TextLayer::TruncationMode::End);
    QImage clear(flip->bounds().size().toSize(), QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    flip->printText(QString(), clear, kQuestionGround, Qt::black);
    page->setBackFrame(flip->sharedCurrentFrame());
    flip->setTextOffset(QPointF(10, kH / 2 - 60));
    flip->printText(QStringLiteral("Who judges the foxes under the **orchard** wall?"), QImage(),
        kQuestionGround, Qt::black);

    const QImage question = vltest::shootHost(host);
    keep(question, "flip-00.png");
    ASSERT_TRUE(near(question.pixelColor(int(kW / 2), 60), kQuestionGround, 6)) << "the question side";
    ASSERT_GT(
        vltest::darkPixels(question, QRect(int(kMargin), int(kH / 2 - 70), int(kW - 2 * kMargin), 140)), 300)
        << "the question's text across the middle";

    // The flip button's flip: 0.6 s on the clock, grabbed every 60 ms.
    page->startFlipAnimation();
    page->startAnimation(0, 1);
    QList<QImage> frames;
    for (int step = 1; step <= 11; ++step) {
        time += 0.06;
        clock.advanceTo(time);
        frames << vltest::shootHost(host);
        keep(frames.last(), QStringLiteral("flip-%1.png").arg(step, 2, 10, QLatin1Char('0')));
    }

    // The quarter turn (0.15 s: 45 degrees, between frames 2 and 3): frame 2 at 0.12 s. The top
    // half folds towards the viewer: its shaded face reaches past the card's side margins near
    // the hinge, the answer page shows above it, and the bottom half is the question's still.
    const QImage &quarter = frames.at(1);
    const int hinge = int(kH / 2);
    EXPECT_TRUE(near(quarter.pixelColor(int(kW / 2), 20), kAnswerGround, 8))
        << "the answer page above the fold";
    EXPECT_LT(meanGreyOf(quarter, QRect(int(kMargin) + 10, hinge - 60, 100, 40)),
        meanGreyOf(question, QRect(int(kMargin) + 10, hinge - 60, 100, 40)) - 10)
        << "the folding half is shaded";
    EXPECT_FALSE(near(quarter.pixelColor(int(kMargin) - 8, hinge - 100), Qt::white, 4))
        << "the folding half comes towards the viewer, wider than the card";
    EXPECT_TRUE(near(quarter.pixelColor(int(kW / 2), hinge + 200), kQuestionGround, 6))
        << "the bottom half stays";

    // The last frame: the answer page, the flip view gone.
    const QImage &last = frames.last();
    EXPECT_TRUE(page->isAnswerSide());
    EXPECT_TRUE(flip->isHidden());
    EXPECT_TRUE(near(last.pixelColor(int(kW / 2), hinge + 200), kAnswerGround, 6)) << "the answer page";
    EXPECT_GT(vltest::darkPixels(last, QRect(int(kMargin), 30, int(kW - 2 * kMargin), 120)), 300)
        << "the answer's text at the top";
    clock.setManual(false);
}
