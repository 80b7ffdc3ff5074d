// One frame of scrolling a long column of 2,000 rows (each a coloured row view with a drawn
// marker subview) inside a clipping container: move the scroll origin, lay out, paint the damage
// into an 800x600 image. The reference paints the same visible rectangles with QPainter directly,
// which is the floor any view tree pays on top of.
#include "platform/uikit/View.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

constexpr int kRows = 2000;
constexpr qreal kRowHeight = 30;
constexpr QSize kWindow(800, 600);
constexpr qreal kStep = 7; // points scrolled per frame

void ensureApp()
{
    static QGuiApplication *app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "bench_uikit";
        static char *argv[] = { name, nullptr };
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

QColor rowColor(int i)
{
    return i % 2 ? QColor(0xf2, 0xf2, 0xf7) : QColor(Qt::white);
}

class Marker : public ui::View
{
public:
    using View::View;
    void drawRect(QPainter &p, const QRectF &) override
    {
        p.fillRect(QRectF(0, 0, 8, 8), QColor(0x00, 0x7a, 0xff));
        p.fillRect(QRectF(12, 0, 100, 8), QColor(0x8e, 0x8e, 0x93));
    }
};

// Places every row on each layout, as a column whose rows can change height would.
class Column : public ui::View
{
public:
    using View::View;
    void layoutSubviews() override
    {
        qreal y = 0;
        for (const ui::ViewPtr &row : subviews()) {
            row->setFrame(QRectF(0, y, bounds().width(), kRowHeight));
            y += kRowHeight;
        }
    }
};

void BM_ViewTreeScrollFrame(benchmark::State &state)
{
    ensureApp();
    auto window = std::make_shared<ui::Window>(QRectF(QPointF(), QSizeF(kWindow)));
    auto column = std::make_shared<Column>(window->bounds());
    column->setClipsToBounds(true);
    window->addSubview(column);
    for (int i = 0; i < kRows; ++i) {
        auto row = std::make_shared<ui::View>(QRectF(0, i * kRowHeight, kWindow.width(), kRowHeight));
        row->setBackgroundColor(rowColor(i));
        row->addSubview(std::make_shared<Marker>(QRectF(16, 11, 120, 8)));
        column->addSubview(row);
    }
    QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
    ui::ViewRenderer renderer;
    qreal offset = 0;
    const qreal maxOffset = kRows * kRowHeight - kWindow.height();
    for (auto _ : state) {
        offset = offset + kStep > maxOffset ? 0 : offset + kStep;
        column->setBounds(QRectF(QPointF(0, offset), QSizeF(kWindow)));
        column->setNeedsLayout();
        window->layoutTree();
        const QRegion damage = window->takeDamage();
        QPainter p(&frame);
        p.setClipRegion(damage);
        p.fillRect(frame.rect(), Qt::white);
        renderer.render(*window, p, QRectF(damage.boundingRect()));
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["views_painted"] = renderer.viewsPainted();
}
BENCHMARK(BM_ViewTreeScrollFrame)->Unit(benchmark::kMicrosecond);

void BM_DirectPainterScrollFrame(benchmark::State &state)
{
    ensureApp();
    QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
    qreal offset = 0;
    const qreal maxOffset = kRows * kRowHeight - kWindow.height();
    for (auto _ : state) {
        offset = offset + kStep > maxOffset ? 0 : offset + kStep;
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(frame.rect(), Qt::white);
        const int first = int(offset / kRowHeight), last = int((offset + kWindow.height()) / kRowHeight);
        for (int i = first; i <= last && i < kRows; ++i) {
            const qreal y = i * kRowHeight - offset;
            p.fillRect(QRectF(0, y, kWindow.width(), kRowHeight), rowColor(i));
            p.fillRect(QRectF(16, y + 11, 8, 8), QColor(0x00, 0x7a, 0xff));
            p.fillRect(QRectF(28, y + 11, 100, 8), QColor(0x8e, 0x8e, 0x93));
        }
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_DirectPainterScrollFrame)->Unit(benchmark::kMicrosecond);

} // namespace
