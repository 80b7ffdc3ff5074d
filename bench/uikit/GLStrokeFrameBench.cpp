// One frame of a pen stroke on an OpenGL view of 1536 x 588 pixels, as the drawing view renders
// while the pen moves: the stroke's tail, a triangle strip of 2,000 vertices inside a 256 x 256
// rectangle, drawn by a shader with blending, and that rectangle read back into the view's
// picture. The reference in the same run is QPainter drawing the same triangles into an image of
// that rectangle's size. The goals: within 3x of the reference and under 8 ms a frame; otherwise
// the pen draws into a QOpenGLWidget overlay while it is down (the counters within_3x and
// under_8ms say which).
// OpenGL needs a real display: without one the program runs itself again under an X server of
// its own (bench/OwnDisplayMain.h).
#include "bench/AgainstReference.h"
#include "bench/OwnDisplayMain.h"
#include "platform/uikit/GLShaderProgram.h"
#include "platform/uikit/OpenGLView.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

constexpr QSize kView(1536, 588);
constexpr QRect kChanged(640, 160, 256, 256);
constexpr int kVertices = 2000;
const QColor kInk(30, 50, 160);

// The tail: a strip eight pixels wide along a loop that winds through the rectangle, in the
// rectangle's own pixels (y down).
std::vector<QPointF> tailStrip()
{
    std::vector<QPointF> strip;
    strip.reserve(kVertices);
    for (int i = 0; i < kVertices / 2; ++i) {
        const qreal t = qreal(i) / (kVertices / 2 - 1);
        const qreal angle = t * 6 * M_PI;
        const qreal radius = 30 + 80 * t;
        const QPointF c(128 + radius * std::cos(angle), 128 + radius * std::sin(angle));
        const QPointF normal(std::cos(angle), std::sin(angle));
        strip.push_back(c - 4 * normal);
        strip.push_back(c + 4 * normal);
    }
    return strip;
}

class StrokeView : public ui::OpenGLView
{
public:
    explicit StrokeView(const std::vector<QPointF> &strip)
        : OpenGLView(QRectF(QPointF(), QSizeF(kView)))
    {
        setScale(1);
        // GL pixels run bottom-up: the rectangle's row y is GL row (view height - top - y).
        for (const QPointF &p : strip) {
            m_positions.insert(m_positions.end(),
                { float(kChanged.x() + p.x()), float(kView.height() - kChanged.y() - p.y()) });
            m_colors.insert(m_colors.end(), { kInk.redF(), kInk.greenF(), kInk.blueF(), 1 });
        }
    }
    ~StrokeView() override { teardownContext(); }
    bool ready() const { return m_program.isLinked(); }

protected:
    void initializeContext() override
    {
        if (!m_program.build(ui::GLShaderProgram::kColorVertexSource,
                ui::GLShaderProgram::kColorFragmentSource, { { "a_position", 0 }, { "a_color", 1 } }))
            std::fprintf(stderr, "%s\n", qPrintable(m_program.log()));
    }
    void render() override
    {
        QOpenGLFunctions *f = QOpenGLContext::currentContext()->functions();
        // The frame replaces its rectangle: cleared, then the tail drawn again.
        f->glEnable(GL_SCISSOR_TEST);
        f->glScissor(
            kChanged.x(), kView.height() - kChanged.bottom() - 1, kChanged.width(), kChanged.height());
        f->glClearColor(0, 0, 0, 0);
        f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        f->glDisable(GL_SCISSOR_TEST);
        ui::GLShaderProgram::setBlending(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        m_program.bind();
        m_program.setUniformValue("u_MVPMatrix", ui::GLShaderProgram::orthographic(1, QSizeF(kView)));
        f->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, m_positions.data());
        f->glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 0, m_colors.data());
        f->glEnableVertexAttribArray(0);
        f->glEnableVertexAttribArray(1);
        f->glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(m_positions.size() / 2));
        f->glDisableVertexAttribArray(0);
        f->glDisableVertexAttribArray(1);
        m_program.release();
        setChangedRect(kChanged);
    }

private:
    ui::GLShaderProgram m_program;
    std::vector<float> m_positions, m_colors;
};

void BM_GLStrokeFrameAgainstQPainter(benchmark::State &state)
{
    const std::vector<QPointF> strip = tailStrip();
    StrokeView view(strip);
    if (!view.hasContext()) {
        state.SkipWithError("no OpenGL context on this display");
        return;
    }
    view.display();
    if (!view.ready()) {
        state.SkipWithError("the stroke shader did not build");
        return;
    }
    QImage rect(kChanged.size(), QImage::Format_ARGB32_Premultiplied);
    const auto gl = [&] {
        view.display();
        benchmark::DoNotOptimize(view.toImage().constBits());
    };
    const auto painter = [&] {
        rect.fill(Qt::transparent);
        QPainter p(&rect);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        for (size_t i = 2; i < strip.size(); ++i) {
            const QPointF triangle[3] = { strip[i - 2], strip[i - 1], strip[i] };
            p.drawConvexPolygon(triangle, 3);
        }
        p.end();
        benchmark::DoNotOptimize(rect.constBits());
    };
    vlbench::againstReference(state, gl, painter, "qpainter_ms");
    const double ratio = state.counters["ratio"];
    const double painterMs = state.counters["qpainter_ms"];
    state.counters["within_3x"] = ratio <= 3 ? 1 : 0;
    state.counters["under_8ms"] = ratio * painterMs < 8 ? 1 : 0;
}
BENCHMARK(BM_GLStrokeFrameAgainstQPainter)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return vlbench::runOnADisplay(argc, argv, "bench_uikit_gl_stroke");
}
