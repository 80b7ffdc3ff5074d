// Dropping a piece of a web page with 20 data: pictures onto a note: reading the drop (decoding
// each picture, its PNG and MD5, storing it as media, rewriting its tag, cleaning the HTML and
// taking its text) against the bare picture work of the same 20 pictures (decoding them, writing
// their PNGs and storing them with CvModelTool::setMedia). Every pass gets pictures of its own, so
// neither side finds its media already stored.
#include "bench/AgainstReference.h"
#include "bench/TemporaryHome.h"

#include "base/MD5Additions.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/Image.h"
#include "reader/DropReader.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kPictures = 20;

QByteArray pictureBytes(int seed)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int i = 0; i < 12; ++i)
        painter.fillRect((seed * 7 + i * 13) % 140, (seed * 5 + i * 11) % 100, 20, 20,
            QColor::fromHsv((seed * 31 + i * 29) % 360, 200, 220));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QString dataUrl(const QByteArray &png)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

struct Pass
{
    QList<QString> urls;
    DropReader::Drop drop;
};

Pass makePass(int first)
{
    Pass pass;
    QString html = QStringLiteral("<div><h1>Saved from the web</h1>");
    for (int i = 0; i < kPictures; ++i) {
        pass.urls.append(dataUrl(pictureBytes(first + i)));
        html += QStringLiteral("<p>Paragraph %1 with <b>some</b> text.</p><img alt=\"p%1\" src=\"%2\">")
                    .arg(i)
                    .arg(pass.urls.last());
    }
    html += QStringLiteral("</div>");
    const QVariantMap main { { ui::Pasteboard::kWebResourceData, html.toUtf8() },
        { ui::Pasteboard::kWebResourceMIMEType, QStringLiteral("text/html") },
        { ui::Pasteboard::kWebResourceURL, QStringLiteral("https://example.org/") } };
    pass.drop.items = { QVariantMap {
        { ui::PasteboardType::kWebArchive, QVariantMap { { ui::Pasteboard::kWebMainResource, main } } },
        { ui::PasteboardType::kUTF8PlainText, QByteArray("text") } } };
    return pass;
}

void BM_DropPagePictures(benchmark::State &state)
{
    vlbench::guiApplicationInTemporaryHome("bench_drop");
    QTemporaryDir root;
    AppStoreServices services(root.path() + QStringLiteral("/store"));
    AppStoreServices::setCurrent(&services);
    CvModelTool *tool = CvModelTool::sharedInstance();
    int seed = 0;
    Pass ours, reference;
    vlbench::againstReference(
        state,
        [&] {
            const DropReader::Result result = DropReader::read(ours.drop);
            if (result.items.size() != 1
                || result.items.first().rich.value("medialst").toList().size() != kPictures)
                state.SkipWithError("the drop did not make one rich item with every picture");
        },
        [&] {
            for (const QString &url : reference.urls) {
                const QByteArray bytes = QByteArray::fromBase64(url.mid(url.indexOf(u',') + 1).toLatin1());
                const QByteArray png = ui::Image(QImage::fromData(bytes)).pngData();
                tool->setMedia(png, DataMD5Hex(png));
            }
        },
        "pictures_ms",
        [&] {
            ours = makePass(seed);
            reference = makePass(seed + 1000000);
            seed += kPictures;
        });
    AppStoreServices::setCurrent(nullptr);
}

} // namespace

BENCHMARK(BM_DropPagePictures)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
