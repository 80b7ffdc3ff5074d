#include "MediaTestSupport.h"

#include "base/media/MediaImageSources.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

namespace mediatest {

FakeSources::FakeSources()
{
    MediaImageSources::setMediaData([this](const QString &md5) {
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
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QImage twoBands(int width, int height, QColor top, QColor bottom)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(bottom);
    QPainter p(&image);
    p.fillRect(0, 0, width, height / 2, top);
    return image;
}

QString writeTestPdf(const QString &folder)
{
    const QByteArray content = "1 0 0 rg 0 0 200 200 re f\n"
                               "0 0 1 rg 200 200 200 200 re f\n"
                               "0 0.5 0 rg 100 150 200 20 re f\n";
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets.append(int(pdf.size()));
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int xref = int(pdf.size());
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int off : offsets)
        pdf += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    const QString path = folder + QStringLiteral("/page.pdf");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(pdf);
    return path;
}

} // namespace mediatest
