// LoadMediaImage with its cache against LoadMediaImageEx reading the store (the skip flag), and a
// cached paint clip against rendering it again from its PDF page.
#include "bench/AgainstReference.h"

#include "base/MD5Additions.h"
#include "base/media/MediaImageSources.h"
#include "base/media/MediaImages.h"
#include "base/media/PaintClipImages.h"
#include "support/PdfBuilder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds one PNG and one single-page PDF and answers the media loaders from them, so the
// benchmarks run without a real store or library. The loaders ask for data by key through two
// callbacks registered here, and the benchmarks time loads that find a cache file against loads
// that cannot use one.
struct Fixture
{
    QTemporaryDir dir;
    QByteArray png;
    QString md5;
    // Only compared with the key asked for, never computed from the PDF, so it need not match the
    // file's bytes.
    QString book = QStringLiteral("0123456789abcdef0123456789abcdef");
    QVariantMap item;

    Fixture()
    {
        // Set before the first load, so that cache files land in the temporary folder.
        qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
        QImage image(800, 600, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        for (int i = 0; i < 200; ++i)
            p.fillRect(QRect((i * 37) % 780, (i * 53) % 580, 20, 20), QColor::fromHsv(i % 360, 200, 200));
        // The painter has to let go of the image before it is saved.
        p.end();
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        md5 = DataMD5Hex(png);
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        writePdf(pdf);
        // The callbacks capture `this`, so the fixture must outlive every load; any other key gets
        // an empty answer.
        MediaImageSources::setMediaData(
            [this](const QString &key) { return key == md5 ? png : QByteArray(); });
        MediaImageSources::setBookFile(
            [this, pdf](const QString &key) { return key == book ? pdf : QString(); });
        // The clip lies wholly on the 612 x 842 page: it spans 100 to 500 across and 100 to 400
        // down.
        item = { { QStringLiteral("paint"), md5 }, { QStringLiteral("size"), QSizeF(400, 300) },
            { QStringLiteral("pdf_rect"), QRectF(100, 100, 400, 300) }, { QStringLiteral("pdf_page"), 1 } };
    }

    static void writePdf(const QString &path)
    {
        std::string content;
        // Red cycles through 0, 0.5 and 1; the modulos keep each 30 x 20 box on the page, the
        // furthest edges being 579 + 30 = 609 and 819 + 20 = 839.
        for (int i = 0; i < 400; ++i)
            content += QByteArray::number(i % 3 / 2.0).toStdString() + " 0.3 0.6 rg "
                + std::to_string((i * 13) % 580) + " " + std::to_string((i * 29) % 820) + " 30 20 re f\n";
        vltest::PdfBuilder::writeFile(path.toStdString(), vltest::PdfBuilder::onePage(content, 612, 842));
    }
};

Fixture &fixture()
{
    // Built on first use, before the caller's timed loop, and then shared.
    static Fixture f;
    return f;
}

// A warm cache hit (the picture loaded once before) against reading and decoding the stored
// picture each time; "store_ms" is the reference and "ratio" ours over it. Goal: ratio at most 0.5.
void BM_MediaCacheHit(benchmark::State &state)
{
    Fixture &f = fixture();
    LoadMediaImage(f.md5, 200, 150); // writes the cache file
    vlbench::againstReference(
        state, [&] { benchmark::DoNotOptimize(LoadMediaImage(f.md5, 200, 150)); },
        [&] { benchmark::DoNotOptimize(LoadMediaImageEx(f.md5, true, 200, 150)); }, "store_ms");
}
BENCHMARK(BM_MediaCacheHit)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_PaintClipFromCache(benchmark::State &state)
{
    Fixture &f = fixture();
    // Fills the cache untimed, so the first timed pass is already a hit.
    LoadPaintClipImage(f.item, f.book);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadPaintClipImage(f.item, f.book));
}
BENCHMARK(BM_PaintClipFromCache);

void BM_PaintClipRenderedReference(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString path = PaintClipCachePath(f.item, f.book);
    for (auto _ : state) {
        // Without this the second pass would find the file the first one wrote; the removal is
        // part of the measured time.
        QFile::remove(path);
        benchmark::DoNotOptimize(LoadPaintClipImage(f.item, f.book));
    }
}
BENCHMARK(BM_PaintClipRenderedReference);

} // namespace
