// OpenGL views on a real X display (Mesa's software renderer under Xvfb): triangles drawn by a
// shader with the drawing engine's attribute names and blending match QPainter's, come back
// upright, a frame reads back only what it changed, the hooks run once each, two views keep their
// own pictures, and the tree composes the picture like any content.
// Runs under Xvfb (label xvfb).
#include "platform/uikit/OpenGLView.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/GLShaderProgram.h"
#include "platform/uikit/ViewRenderer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <gtest/gtest.h>
#include <vector>

using namespace ui;

namespace {

// Positions arrive as two floats; GL fills the missing z with 0 and w with 1, so the matrix sees a
// proper point.
const char *kVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_MVPMatrix;
varying vec4 v_color;
void main() { gl_Position = u_MVPMatrix * a_position; v_color = a_color; }
)";
const char *kFragment = R"(
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
)";

// A flat triangle in GL pixels (y up) with a premultiplied colour.
struct Triangle
{
    QPointF a, b, c;
    QColor color; // straight colour; drawn premultiplied
};

class TriangleView : public OpenGLView
{
public:
    using OpenGLView::OpenGLView;
    // Tears down here because, once this destructor has finished, m_program is gone and virtual
    // calls no longer reach finalizeContext below.
    ~TriangleView() override { teardownContext(); }

    std::vector<Triangle> triangles;
    QColor clear = Qt::transparent;
    QRect changed; // empty: the frame does not tell
    // Optional counters owned by the test; null means not counted. They must outlive the view,
    // whose teardown can still write to them.
    int *inits = nullptr;
    int *finis = nullptr;

protected:
    void initializeContext() override
    {
        if (inits)
            ++*inits;
        // The locations 0 and 1 given here must match the indexes used for the vertex arrays in
        // render.
        ASSERT_TRUE(m_program.build(kVertex, kFragment, { { "a_position", 0 }, { "a_color", 1 } }))
            << m_program.log().toStdString();
    }
    void finalizeContext() override
    {
        if (finis)
            ++*finis;
    }
    void render() override
    {
        QOpenGLFunctions *f = QOpenGLContext::currentContext()->functions();
        // The clear colour is premultiplied like the vertices: a half transparent red becomes
        // (0.5, 0, 0, 0.5).
        f->glClearColor(clear.redF() * clear.alphaF(), clear.greenF() * clear.alphaF(),
            clear.blueF() * clear.alphaF(), clear.alphaF());
        f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // All triangles lie at z 0, so under GL's default depth comparison a later one would be
        // rejected where it overlaps an earlier one instead of blending over it.
        f->glDisable(GL_DEPTH_TEST);
        // Source-over for premultiplied colours: source plus destination times (1 - source alpha).
        // Blue (20, 60, 220, 128) over opaque red (200, 40, 40) gives about (110, 50, 130).
        GLShaderProgram::setBlending(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        std::vector<float> positions, colors;
        for (const Triangle &t : triangles)
            for (const QPointF &p : { t.a, t.b, t.c }) {
                positions.insert(positions.end(), { float(p.x()), float(p.y()) });
                const float a = t.color.alphaF();
                colors.insert(
                    colors.end(), { t.color.redF() * a, t.color.greenF() * a, t.color.blueF() * a, a });
            }
        m_program.bind();
        m_program.setUniformValue("u_MVPMatrix", GLShaderProgram::orthographic(scale(), bounds().size()));
        // With no buffer bound, GL reads these arrays from client memory at the draw call, so both
        // vectors must stay alive and unchanged until then.
        f->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions.data());
        f->glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 0, colors.data());
        f->glEnableVertexAttribArray(0);
        f->glEnableVertexAttribArray(1);
        // Two floats make a vertex: three triangles give 18 floats and 9 vertices. With no
        // triangles the count is 0 and just the clear colour shows.
        f->glDrawArrays(GL_TRIANGLES, 0, GLsizei(positions.size() / 2));
        f->glDisableVertexAttribArray(0);
        f->glDisableVertexAttribArray(1);
        m_program.release();
        if (!changed.isEmpty())
            setChangedRect(changed);
    }

private:
    GLShaderProgram m_program;
};

// The same triangles by QPainter: GL's y axis flipped into the picture's.
QImage paintedTriangles(const QSize &size, const std::vector<Triangle> &triangles)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    for (const Triangle &t : triangles) {
        QPolygonF poly;
        // These are edge coordinates, not pixel rows, so the flip uses the height itself, not
        // height - 1: y 110 in a 120 high image becomes 10.
        for (const QPointF &v : { t.a, t.b, t.c })
            poly << QPointF(v.x(), size.height() - v.y());
        p.setPen(Qt::NoPen);
        p.setBrush(t.color);
        p.drawPolygon(poly);
    }
    return image;
}

// Alpha is compared too, so a missing triangle over transparent ground cannot pass on colour
// alone; the tolerance absorbs rounding between the two renderers.
bool glColourNear(const QColor &a, const QColor &b, int levels)
{
    return std::abs(a.red() - b.red()) <= levels && std::abs(a.green() - b.green()) <= levels
        && std::abs(a.blue() - b.blue()) <= levels && std::abs(a.alpha() - b.alpha()) <= levels;
}

std::unique_ptr<TriangleView> makeTriangleView(const QSize &size)
{
    auto view = std::make_unique<TriangleView>(QRectF(QPointF(), QSizeF(size)));
    // At scale 1 a point is a pixel, so view sizes, triangle corners and sampled positions share
    // one unit.
    view->setScale(1);
    return view;
}

class OpenGLViewTest : public testing::Test
{
public:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no view is created on
        // another platform.
        ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb") << "runs under Xvfb (the xvfb label)";
    }
};

} // namespace

TEST_F(OpenGLViewTest, ShaderTrianglesWithTheEnginesBlendingMatchQPainter)
{
    const QSize size(160, 120);
    auto view = makeTriangleView(size);
    ASSERT_TRUE(view->hasContext());
    view->triangles = {
        { { 10, 10 }, { 150, 10 }, { 80, 110 }, QColor(200, 40, 40, 255) },
        { { 40, 20 }, { 150, 60 }, { 40, 100 }, QColor(20, 60, 220, 128) },
        { { 100, 5 }, { 155, 5 }, { 155, 60 }, QColor(30, 200, 60, 64) },
    };
    view->display();
    const QImage gl = view->toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage qp = paintedTriangles(size, view->triangles);
    ASSERT_EQ(gl.size(), size);
    // Sample points well inside one triangle, two overlapping, or none.
    const QPoint samples[] = { { 80, 95 }, { 60, 60 }, { 140, 110 }, { 145, 112 }, { 120, 110 }, { 5, 5 },
        { 150, 100 }, { 62, 80 } };
    // Samples count y from the top: (80, 95) is GL y 25 and meets the red triangle alone, (60, 60)
    // lies in red and blue, and (5, 5) in none.
    for (const QPoint &at : samples) {
        SCOPED_TRACE(QStringLiteral("%1, %2").arg(at.x()).arg(at.y()).toStdString());
        EXPECT_TRUE(glColourNear(gl.pixelColor(at), qp.pixelColor(at), 2))
            << gl.pixelColor(at).name(QColor::HexArgb).toStdString() << " against "
            << qp.pixelColor(at).name(QColor::HexArgb).toStdString();
    }
    // The red triangle makes this pixel opaque, so whatever the renderer puts behind the view
    // cannot alter the comparison.
    const QImage composed = ViewRenderer().renderToImage(*view);
    EXPECT_TRUE(glColourNear(composed.pixelColor(60, 60), gl.pixelColor(60, 60), 1))
        << "the tree shows the picture";
}

TEST_F(OpenGLViewTest, ATopLeftTriangleReadsBackTopLeft)
{
    auto view = makeTriangleView(QSize(100, 80));
    // GL y 80 is the top edge of this 80 high view, so the right angle sits in the picture's top
    // left corner. The transparent checks at (3, 76) and (96, 3) would catch a picture flipped
    // vertically or mirrored.
    view->triangles = { { { 0, 80 }, { 30, 80 }, { 0, 50 }, Qt::red } };
    view->display();
    const QImage image = view->toImage();
    EXPECT_EQ(image.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(3, 76).alpha(), 0);
    EXPECT_EQ(image.pixelColor(96, 3).alpha(), 0);
}

TEST_F(OpenGLViewTest, AFrameReadsBackOnlyTheRectangleItChanged)
{
    auto view = makeTriangleView(QSize(200, 150));
    view->clear = Qt::red;
    view->display();
    view->clear = Qt::blue;
    // The second frame clears everything to blue but reports just columns 20 to 83 and rows 30 to
    // 93. Rows count from the top: counted from the bottom, the rectangle would cover rows 56 to
    // 119 and the check at (21, 31) would find red.
    view->changed = QRect(20, 30, 64, 64);
    view->display();
    const QImage image = view->toImage();
    EXPECT_EQ(image.pixelColor(21, 31), QColor(Qt::blue)) << "inside the changed rectangle";
    EXPECT_EQ(image.pixelColor(83, 93), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(85, 60), QColor(Qt::red)) << "outside it the last frame stays";
    EXPECT_EQ(image.pixelColor(150, 120), QColor(Qt::red));
}

TEST_F(OpenGLViewTest, HooksRunOnceEachAndTwoViewsKeepTheirOwnPictures)
{
    // Declared outside the block because the view's destruction at its end still writes to finis.
    int inits = 0, finis = 0;
    {
        auto a = makeTriangleView(QSize(64, 64));
        auto b = makeTriangleView(QSize(64, 64));
        a->inits = &inits;
        a->finis = &finis;
        a->clear = Qt::green;
        b->clear = Qt::blue;
        // Alternating the views makes each frame follow one of the other view, so shared drawing
        // state would show up as the wrong colour. Repeating it shows that later frames do not
        // initialize again.
        for (int i = 0; i < 3; ++i) {
            a->display();
            b->display();
        }
        EXPECT_EQ(a->toImage().pixelColor(32, 32), QColor(Qt::green));
        EXPECT_EQ(b->toImage().pixelColor(32, 32), QColor(Qt::blue));
        EXPECT_EQ(inits, 1);
        EXPECT_EQ(finis, 0);
    }
    EXPECT_EQ(finis, 1);
}

TEST_F(OpenGLViewTest, AViewGoneMidLoopLeavesNoFrameBehind)
{
    AnimationClock &clock = AnimationClock::shared();
    // The shared clock is stepped by hand, so a frame comes from advanceTo and not from real time
    // passing.
    clock.setManual(true);
    clock.setTime(10);
    auto view = makeTriangleView(QSize(64, 64));
    view->clear = Qt::red;
    view->startDisplayLoop();
    clock.advanceTo(10 + 1.0 / 60);
    EXPECT_EQ(view->toImage().pixelColor(10, 10), QColor(Qt::red)) << "the loop draws";
    // The view has this single owner, so reset destroys it at once, with its display loop still
    // running.
    view.reset();
    clock.advanceTo(10 + 2.0 / 60); // would touch the freed view
    // The clock is shared, so this also relies on nothing else in the process being subscribed at
    // this point.
    EXPECT_FALSE(clock.hasSubscribers());
    // Leaves manual mode so that later tests in the same process do not inherit a stopped clock.
    clock.setManual(false);
}
