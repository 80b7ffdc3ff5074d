#pragma once
// A picture inside an archived value, kept as its PNG bytes. This layer knows no QtGui: the UI and
// model layers convert to and from QImage (QImage::save/loadFromData with "PNG").
#include <QByteArray>
#include <QMetaType>
#include <QVariant>

namespace fnd {

class PngImage
{
public:
    PngImage() = default;
    explicit PngImage(const QByteArray &png)
        : m_png(png)
    {
    }

    const QByteArray &png() const { return m_png; }
    bool isNull() const { return m_png.isEmpty(); }
    // True when the bytes start with the PNG signature (the codec refuses anything else).
    bool hasPngSignature() const;
    static bool hasPngSignature(const QByteArray &bytes);
    // The bytes of a stored picture value: a PngImage's, else the value's own bytes.
    static QByteArray bytesOf(const QVariant &value);

    bool operator==(const PngImage &other) const { return m_png == other.m_png; }
    bool operator!=(const PngImage &other) const { return m_png != other.m_png; }

private:
    QByteArray m_png;
};

} // namespace fnd

Q_DECLARE_METATYPE(fnd::PngImage)
