// Closing a drawing over three visible pages at scale 2, the wait a user has after Done: each
// page's share of the layer's picture cut to the page, merged (no earlier paint), trimmed to its
// strokes and encoded as PNG, against PNG encoding of the same three layer-sized pictures alone.
// Goal: within 1.5x (counter within_1_5x).
#include "bench/AgainstReference.h"
#include "drawing/PagePaints.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// A reader's drawing layer (points) over three pages side by side, drawn at scale 2.
constexpr QSizeF kLayer(1500, 900);
constexpr qreal kScale = 2;
constexpr int kPages = 3;

QRectF pageClip(int page)
{
    return QRectF(page * kLayer.width() / kPages, 0, kLayer.width() / kPages, kLayer.height());
}

// The layer's picture: a few wavy pen strokes over every page.
QImage layerPicture()
{
    QImage image((kLayer * kScale).toSize(), QImage::Format_RGBA8888);
    image.setDevicePixelRatio(kScale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int stroke = 0; stroke < 12; ++stroke) {
        QPolygonF line;
        for (int i = 0; i <= 200; ++i)
            line << QPointF(60 + i * 6.9, 120 + stroke * 55 + 25 * std::sin(i / 9.0 + stroke));
        p.drawPolyline(line);
    }
    return image;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void BM_ClosingADrawingOverThreePages(benchmark::State &state)
{
    const QImage layer = layerPicture();
    const PaintFrame frame = PaintFrame::ofPdf(nullptr, kScale);
    const auto ours = [&] {
        for (int page = 0; page < kPages; ++page) {
            const QRectF pdfRect(-page * 500.0, 0, 1500, 900); // the layer in that page's points
            const QVariantMap paint = PagePaints::combineImage({},
                PagePaints::paint(PagePaints::clipImage(layer, kLayer, pageClip(page)), pdfRect, page + 1),
                frame);
            benchmark::DoNotOptimize(png(paint.value(PagePaints::kUiImage).value<QImage>()).size());
        }
    };
    const auto reference = [&] {
        for (int page = 0; page < kPages; ++page)
            benchmark::DoNotOptimize(png(layer).size());
    };
    vlbench::againstReference(state, ours, reference, "png_ms");
    state.counters["within_1_5x"] = state.counters["ratio"] <= 1.5 ? 1 : 0;
}
BENCHMARK(BM_ClosingADrawingOverThreePages)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
