#pragma once
// An RGB bitmap with premultiplied alpha to compose page pieces and highlights into, with the blend
// modes and interpolation qualities the page pictures use, and PNG output.
// Thread contract: one thread at a time; contexts on different threads are independent.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

namespace pdfkit {

class BitmapContext
{
public:
    enum class BlendMode { Normal, Multiply, Difference };
    enum class Interpolation { None, Medium };

    // A bitmap of the size in pixels filled with `background` (transparent unless given); isNull()
    // when the size is empty or memory ran out. A caller that wants an opaque ground names it here
    // rather than painting it again: the fill is the first touch of every pixel, and for a page
    // picture it costs about as much as drawing the page's text.
    explicit BitmapContext(QSize size, const QColor &background = Qt::transparent);
    ~BitmapContext();
    BitmapContext(const BitmapContext &) = delete;
    BitmapContext &operator=(const BitmapContext &) = delete;

    bool isNull() const { return m_image.isNull(); }
    QSize size() const { return m_image.size(); }

    // The painter over the bitmap; its transform starts as the identity with y downwards.
    QPainter &painter() { return m_painter; }
    void setBlendMode(BlendMode mode);
    void setInterpolation(Interpolation quality);

    // A copy of the pixels as they are now; painting can go on afterwards.
    QImage makeImage();
    // The pixels themselves, without a copy; painting ends and the context is null afterwards.
    QImage takeImage();

    static bool writePng(const QImage &image, const QString &path);

private:
    QImage m_image;
    QPainter m_painter;
};

} // namespace pdfkit
