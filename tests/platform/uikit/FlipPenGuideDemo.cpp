// A demo of the view tree's pieces for the card flip, the pen and the guides on a real X display,
// grabbed from the screen: a card half way through its flip (a transform layer of single-sided
// faces in demoPerspective), a stroke drawn on an OpenGL view, the square colour picker, and a coach
// mark pointing at the stroke. The pictures go to the test's temporary folder (and to
// $VL_DEMO_SHOTS when set) and are checked where each piece stands.
// Runs under Xvfb (label xvfb).
#include "base/views/ColorSquarePickerController.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/CoachMarksView.h"
#include "platform/uikit/GLShaderProgram.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/OpenGLView.h"
#include "platform/uikit/TransformLayer.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "support/HostWidgetShot.h"
#include "support/ShotChecks.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>

using namespace ui;

namespace {

const QColor kFront(240, 140, 30), kNext(40, 170, 90), kStroke(30, 50, 160);

QImage cardPicture(const QColor &ground, const QString &word)
{
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(ground);
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(40);
    p.setFont(font);
    p.drawText(QRectF(0, 0, 300, 200), Qt::AlignCenter, word);
    return image;
}

LayerPtr demoFace(const QImage &picture, const QRectF &frame)
{
    auto l = std::make_shared<Layer>();
    l->setFrame(frame);
    l->setContents(picture);
    l->setContentsGravity(Layer::ContentsGravity::ResizeAspect);
    l->setDoubleSided(false);
    l->setMasksToBounds(true);
    return l;
}

// The flip engine's layers, built by hand: the next card's top half behind, this card's bottom
// half, and this card's top half folding down about the centre line with its shade and, turned
// by pi, the next card's bottom half on its back.
std::shared_ptr<View> halfFlippedCard(qreal degrees)
{
    const QImage front = cardPicture(kFront, "Question");
    const QImage next = cardPicture(kNext, "Answer");
    auto card = std::make_shared<View>(QRectF(30, 150, 300, 200));
    Layer &root = *card->layer();
    root.addSublayer(demoFace(next.copy(0, 0, 300, 100), QRectF(0, 0, 300, 100)));
    root.addSublayer(demoFace(front.copy(0, 100, 300, 100), QRectF(0, 100, 300, 100)));
    auto half = std::make_shared<TransformLayer>();
    half->setBounds(QRectF(0, 0, 300, 100));
    half->setAnchorPoint(QPointF(0.5, 1));
    half->setPosition(QPointF(150, 100));
    half->setZPosition(100);
    QMatrix4x4 turn;
    turn(3, 2) = -1.0f / 500;
    turn.rotate(float(degrees), 1, 0, 0);
    half->setTransform3D(turn);
    root.addSublayer(half);
    half->addSublayer(demoFace(front.copy(0, 0, 300, 100), QRectF(0, 0, 300, 100)));
    auto shade = demoFace(QImage(), QRectF(0, 0, 300, 100));
    shade->setBackgroundColor(Qt::black);
    shade->setOpacity(0.25);
    half->addSublayer(shade);
    auto back = demoFace(next.copy(0, 100, 300, 100), QRectF(0, 0, 300, 100));
    QMatrix4x4 pi;
    pi.rotate(180, 1, 0, 0);
    back->setTransform3D(pi);
    half->addSublayer(back);
    return card;
}

const char *kStrokeVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_MVPMatrix;
varying vec4 v_color;
void main() { gl_Position = u_MVPMatrix * a_position; v_color = a_color; }
)";
const char *kStrokeFragment = R"(
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
)";

// A wave drawn as one triangle strip eight pixels wide, the way the stroke engine draws.
class StrokeView : public OpenGLView
{
public:
    using OpenGLView::OpenGLView;
    ~StrokeView() override { teardownContext(); }

protected:
    void initializeContext() override
    {
        m_program.build(kStrokeVertex, kStrokeFragment, { { "a_position", 0 }, { "a_color", 1 } });
    }
    void render() override
    {
        QOpenGLFunctions *f = QOpenGLContext::currentContext()->functions();
        f->glClearColor(0, 0, 0, 0);
        f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GLShaderProgram::setBlending(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        const QSize px = pixelSize();
        std::vector<float> positions, colors;
        for (int i = 0; i <= 200; ++i) {
            const float x = 20 + (px.width() - 40) * i / 200.0f;
            const float y = px.height() / 2.0f + px.height() / 4.0f * std::sin(i / 200.0f * 6.283f);
            for (const float side : { -4.0f, 4.0f }) {
                positions.insert(positions.end(), { x, y + side });
                colors.insert(colors.end(), { kStroke.redF(), kStroke.greenF(), kStroke.blueF(), 1 });
            }
        }
        m_program.bind();
        m_program.setUniformValue("u_MVPMatrix", GLShaderProgram::orthographic(1, QSizeF(px)));
        f->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions.data());
        f->glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 0, colors.data());
        f->glEnableVertexAttribArray(0);
        f->glEnableVertexAttribArray(1);
        f->glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(positions.size() / 2));
        f->glDisableVertexAttribArray(0);
        f->glDisableVertexAttribArray(1);
        m_program.release();
    }

private:
    GLShaderProgram m_program;
};

bool waitDemoExposed(QWidget &w)
{
    QElapsedTimer t;
    t.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return w.windowHandle() && w.windowHandle()->isExposed();
}

void keepDemoShot(const QImage &shot, const QString &name)
{
    static const QString dir = QString::fromStdString(vltest::makeTempDir("flip-pen-guides"));
    EXPECT_TRUE(shot.save(dir + '/' + name));
    if (const QString out = qEnvironmentVariable("VL_DEMO_SHOTS"); !out.isEmpty()) {
        QDir().mkpath(out);
        EXPECT_TRUE(shot.save(out + '/' + name));
    }
}

bool demoNear(const QColor &a, const QColor &b, int levels)
{
    return qAbs(a.red() - b.red()) <= levels && qAbs(a.green() - b.green()) <= levels
        && qAbs(a.blue() - b.blue()) <= levels;
}

} // namespace

TEST(FlipPenGuideDemo, AHalfFlippedCardAStrokeThePickerAndACoachMark)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb") << "runs under Xvfb (the xvfb label)";
    AnimationClock &clock = AnimationClock::shared();
    clock.setManual(true);
    clock.setTime(50);
    HostWidget host;
    host.resize(980, 560);
    host.show();
    ASSERT_TRUE(waitDemoExposed(host));
    auto root = std::make_shared<ViewController>();
    host.window()->setRootViewController(root);
    root->view()->setBackgroundColor(QColor(235, 235, 240));

    root->view()->addSubview(halfFlippedCard(-60));
    auto stroke = std::make_shared<StrokeView>(QRectF(360, 150, 220, 200));
    stroke->setBackgroundColor(Qt::white);
    root->view()->addSubview(stroke);
    ASSERT_TRUE(stroke->hasContext());
    stroke->display();
    ColorSquarePickerController picker(QColor(200, 60, 120));
    picker.view()->setFrame(QRectF(630, 40, 320, 480));
    root->view()->addSubview(picker.view()->shared_from_this());

    const QImage pieces = vltest::shootHost(host);
    keepDemoShot(pieces, "flip-stroke-picker.png");
    // The card: the folding half tipped towards the viewer shows this card's top (shaded) from
    // about 40 points down to the hinge; above it the next card's top shows.
    EXPECT_TRUE(demoNear(pieces.pixelColor(180, 165), kNext, 12)) << "the next card above the folding half";
    const QColor folding = pieces.pixelColor(50, 235);
    EXPECT_TRUE(demoNear(folding, QColor(180, 105, 22), 14))
        << "the shaded top half: " << folding.name().toStdString();
    EXPECT_TRUE(demoNear(pieces.pixelColor(50, 320), kFront, 12)) << "this card's bottom half";
    EXPECT_GT(vltest::darkPixels(pieces, QRect(360, 150, 220, 200), 110), 1000) << "the stroke shows";
    EXPECT_GT(vltest::tintedPixels(pieces, QRect(650, 60, 280, 280)), 30000) << "the picker's square";

    CoachMark mark;
    mark.rect = QRectF(350, 140, 240, 220);
    mark.caption = QStringLiteral("Draw here with the pen");
    auto marks = std::make_shared<CoachMarksView>(host.window()->bounds(), QList<CoachMark> { mark });
    host.window()->addSubview(marks);
    marks->start();
    clock.advanceTo(50.5);
    const QImage guided = vltest::shootHost(host);
    keepDemoShot(guided, "coach-mark.png");
    EXPECT_GT(vltest::darkPixels(guided, QRect(360, 150, 220, 200), 110), 1000) << "the stroke clear";
    EXPECT_TRUE(demoNear(guided.pixelColor(365, 155), Qt::white, 6)) << "the cut-out clear";
    EXPECT_LT(qGray(guided.pixelColor(50, 320).rgb()), 80) << "the card dimmed";
    EXPECT_LT(qGray(guided.pixelColor(20, 20).rgb()), 80) << "the ground dimmed";
    EXPECT_GT(vltest::lightPixels(guided, QRect(300, 370, 340, 60), 200), 100)
        << "the caption below the mark";
    marks->skip();
    clock.advanceTo(51);
    clock.setManual(false);
}
