/*
 * Routes the picture, book and blend colour lookups of the media code to one object in memory, so
 * that tests can plant data and count reads. The hooks hold the object's address and look at its
 * fields on each call, so a change made in mid-test shows at the next lookup. The destructor must
 * clear them, or later lookups would reach a dead object. The remaining functions draw the
 * pictures and the PDF page that tests feed in.
 */
#include "MediaTestSupport.h"

#include "base/media/MediaImageSources.h"
#include "support/PdfBuilder.h"
#include "support/PngBytes.h"

#include <QBuffer>
#include <QPainter>

namespace mediatest {

FakeSources::FakeSources()
{
    MediaImageSources::setMediaData([this](const QString &md5) {
        // Lookups that find nothing count too; an unknown key then gives empty bytes.
        ++mediaReads;
        return media.value(md5);
    });
    MediaImageSources::setBookFile([this](const QString &md5) {
        ++bookReads;
        return books.value(md5);
    });
    MediaImageSources::setBlendColor([this] { return blend; });
}

FakeSources::~FakeSources()
{
    MediaImageSources::setMediaData({});
    MediaImageSources::setBookFile({});
    MediaImageSources::setBlendColor({});
}

QByteArray pngOf(const QImage &image)
{
    return vltest::pngOf(image);
}

QImage twoBands(int width, int height, QColor top, QColor bottom)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(bottom);
    QPainter p(&image);
    // Integer division gives the spare row of an odd height to the bottom band.
    p.fillRect(0, 0, width, height / 2, top);
    return image;
}

QString writeTestPdf(const QString &folder)
{
    const std::string content = "1 0 0 rg 0 0 200 200 re f\n"
                                "0 0 1 rg 200 200 200 200 re f\n"
                                "0 0.5 0 rg 100 150 200 20 re f\n";
    const QString path = folder + QStringLiteral("/page.pdf");
    vltest::PdfBuilder::writeFile(path.toStdString(), vltest::PdfBuilder::onePage(content, 400, 400));
    return path;
}

} // namespace mediatest
