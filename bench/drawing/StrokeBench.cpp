// The drawing view at a reader's size (2400 x 1600 pixels), against QPainter in the same run:
// - input to pixels, per sample: one moved sample fed to the view (smoothing, the GL tail and the
//   settled part, the changed rectangle read back) and the window's repaint of that rectangle,
//   against QPainter drawing the same segment at the same width into a view-sized image and the
//   same repaint. Goals: within 3x and under 8 ms (counters within_3x, under_8ms).
// - the redraw of a 10,000-sample drawing from its base image (what undo and redo do), shown in
//   the view, against QPainter stroking the same polylines into a view-sized image. Goal: within
//   2x (counter within_2x).
// OpenGL needs a real display: bench/OwnDisplayMain.h gives it one.
#include "bench/AgainstReference.h"
#include "bench/OwnDisplayMain.h"
#include "drawing/PaintGLLayer.h"
#include "drawing/PaintGLView.h"
#include "platform/uikit/Window.h"

#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr QSizeF kView(2400, 1600);
constexpr int kSamplesPerStroke = 200;
constexpr double kLineWidth = 6;

// The n-th sample of a wavy stroke across the view; each stroke lies a little lower.
QPointF strokePoint(int stroke, int i)
{
    const double x = 100 + i * 10.5;
    return QPointF(x, 150 + (stroke % 40) * 35 + 60 * std::sin(i / 12.0));
}

QVariantMap sample(const QPointF &p, double t)
{
    return { { "pos", p }, { "force", 0.0 }, { "timestamp", t } };
}

struct Scene
{
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(QPointF(), kView));
    std::shared_ptr<PaintGLView> view = std::make_shared<PaintGLView>(QRectF(QPointF(), kView));
    QImage backing { kView.toSize(), QImage::Format_ARGB32_Premultiplied };

    Scene()
    {
        window->addSubview(view);
        view->glLayer().setScale(1);
        view->setLineWidth(kLineWidth);
        view->glLayer().display();
        backing.fill(Qt::white);
    }
    // The window's repaint of a rectangle of a picture.
    void repaint(const QImage &picture, const QRectF &rect)
    {
        QPainter p(&backing);
        p.drawImage(rect, picture, rect);
    }
};

QRectF segmentRect(const QPointF &a, const QPointF &b)
{
    return QRectF(a, b).normalized().adjusted(-40, -40, 40, 40);
}

void BM_InputToPixelsPerSample(benchmark::State &state)
{
    Scene scene;
    if (!scene.view->hasContext()) {
        state.SkipWithError("no OpenGL context on this display");
        return;
    }
    QImage reference(kView.toSize(), QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::transparent);
    int stroke = 0, i = 0;
    double t = 1;
    // Untimed: the next sample, or a new stroke after the last one's 200.
    const auto prepare = [&] {
        if (i == 0 || i + 1 >= kSamplesPerStroke) {
            if (i > 0)
                scene.view->ccTouchesEnded({ sample(strokePoint(stroke++, i + 1), t += 0.008) });
            i = 1;
            scene.view->ccTouchesBegan(strokePoint(stroke, 0), t += 0.008, 0);
        } else {
            ++i;
        }
    };
    const auto gl = [&] {
        const QPointF p = strokePoint(stroke, i);
        scene.view->ccTouchesMoved({ sample(p, t += 0.008) });
        scene.repaint(scene.view->glLayer().toImage(), segmentRect(strokePoint(stroke, i - 1), p));
    };
    const auto painter = [&] {
        const QPointF a = strokePoint(stroke, i - 1), b = strokePoint(stroke, i);
        {
            QPainter p(&reference);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Qt::black, kLineWidth, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(a, b);
        }
        scene.repaint(reference, segmentRect(a, b));
    };
    vlbench::againstReference(state, gl, painter, "qpainter_ms", prepare);
    const double ratio = state.counters["ratio"];
    state.counters["within_3x"] = ratio <= 3 ? 1 : 0;
    state.counters["under_8ms"] = ratio * state.counters["qpainter_ms"] < 8 ? 1 : 0;
}
BENCHMARK(BM_InputToPixelsPerSample)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RedrawOfATenThousandSampleDrawing(benchmark::State &state)
{
    Scene scene;
    if (!scene.view->hasContext()) {
        state.SkipWithError("no OpenGL context on this display");
        return;
    }
    const int strokes = 10000 / kSamplesPerStroke;
    std::vector<std::vector<QPointF>> polylines(strokes);
    double t = 1;
    for (int s = 0; s < strokes; ++s) {
        for (int i = 0; i < kSamplesPerStroke; ++i)
            polylines[s].push_back(strokePoint(s, i));
        scene.view->ccTouchesBegan(polylines[s].front(), t += 0.008, 0);
        for (int i = 1; i + 1 < kSamplesPerStroke; ++i)
            scene.view->ccTouchesMoved({ sample(polylines[s][i], t += 0.008) });
        scene.view->ccTouchesEnded({ sample(polylines[s].back(), t += 0.008) });
    }
    const QVariantList list = scene.view->drawActionList();
    QImage reference(kView.toSize(), QImage::Format_ARGB32_Premultiplied);
    // Undo steps one back and redraws; redo redraws all 10,000 samples: the timed part.
    const auto prepare = [&] { scene.view->undo(); };
    const auto gl = [&] {
        scene.view->redo();
        scene.view->glLayer().display();
        benchmark::DoNotOptimize(scene.view->glLayer().toImage().constBits());
    };
    const auto painter = [&] {
        reference.fill(Qt::transparent);
        QPainter p(&reference);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const auto &line : polylines)
            p.drawPolyline(line.data(), int(line.size()));
        p.end();
        benchmark::DoNotOptimize(reference.constBits());
    };
    vlbench::againstReference(state, gl, painter, "qpainter_ms", prepare);
    state.counters["within_2x"] = state.counters["ratio"] <= 2 ? 1 : 0;
    state.counters["samples"] = double(list.size() * kSamplesPerStroke);
}
BENCHMARK(BM_RedrawOfATenThousandSampleDrawing)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return vlbench::runOnADisplay(argc, argv, "bench_drawing");
}
