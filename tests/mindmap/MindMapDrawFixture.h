#pragma once
// Drawing tests of the mind map: the Default theme, note pictures served from a map in the test
// (one-colour PNGs by their md5), a grey canvas, pixel probes, and the shots kept beside the test
// binary (build/tests/mindmap/shots/) for a look.
#include "MindMapFixture.h"

#include "base/InterfaceTheme.h"
#include "base/media/MediaImageSources.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>

namespace mindmaptest {

inline const QColor kCanvas(128, 128, 128);

inline QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Pixels of `area` that are not `colour` (within a small tolerance for antialiasing).
inline int pixelsNot(const QImage &shot, const QRect &area, const QColor &colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            n += qAbs(c.red() - colour.red()) > 8 || qAbs(c.green() - colour.green()) > 8
                || qAbs(c.blue() - colour.blue()) > 8;
        }
    return n;
}

// The bounding box of the pixels of exactly `colour` (up to 2 per channel).
inline QRect boxOf(const QImage &shot, const QColor &colour)
{
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) <= 2 && qAbs(c.green() - colour.green()) <= 2
                && qAbs(c.blue() - colour.blue()) <= 2)
                box = box.united(QRect(x, y, 1, 1));
        }
    return box;
}

inline int darkest(const QImage &shot, const QRect &area)
{
    int d = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            d = qMin(d, qGray(shot.pixel(x, y)));
    return d;
}

class MindMapDrawTest : public MindMapTest
{
protected:
    void SetUp() override
    {
        MindMapTest::SetUp();
        InterfaceTheme::setCurrentTheme(QStringLiteral("Default"), this);
        MediaImageSources::setMediaData([this](const QString &md5) { return m_media.value(md5); });
        topic("T1");
    }
    void TearDown() override
    {
        MediaImageSources::setMediaData(nullptr);
        InterfaceTheme::setCurrentTheme(QStringLiteral("Default"), this);
        MindMapTest::TearDown();
    }

    // A one-colour picture in the media store; answers its key.
    QString picture(const QColor &colour, const QSize &size)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        const QByteArray png = pngOf(image);
        const QString md5
            = QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Md5).toHex());
        m_media.insert(md5, png);
        return md5;
    }

    // Kept beside the test binary for a look.
    static void keep(const QImage &shot, const QString &name)
    {
        QDir().mkpath(QStringLiteral("shots"));
        shot.save(QStringLiteral("shots/%1.png").arg(name));
    }

    QHash<QString, QByteArray> m_media;
};

} // namespace mindmaptest
