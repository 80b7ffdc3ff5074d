#pragma once
// The painter that drawing code without a painter argument draws with (the touch interface's
// current graphics context): set while drawRect runs and while an image context is open.
// Thread contract: the current painter is per thread; an image context may be opened, drawn and
// closed on any one thread (notebook pictures are drawn on workers). Everything else main thread
// only.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>

class QPainter;

namespace ui {

class GraphicsContext
{
public:
    // The innermost current painter, or nullptr.
    static QPainter *current();
    // Whether the painter writes a PDF (vector output: text should stay text there).
    static bool writesPdf(const QPainter &painter);

    // Clipping to a mask image, which QPainter cannot do: `draw` paints into a layer image of the
    // painter's device area under `rect` (same coordinates as the painter, which is current
    // meanwhile), the layer keeps only what the mask lets through, and the layer is composed onto
    // the painter in its composition mode. The mask is stretched over `rect`; its coverage is its
    // alpha, or for a mask without alpha its grey level (white shows, black hides). Nothing is
    // drawn outside `rect`, nor for an empty rectangle or a null mask.
    static void drawClippedToMask(QPainter &painter, const QRectF &rect, const QImage &mask,
        const std::function<void(QPainter &)> &draw);
    // The coverage of a mask as an alpha image of its size (see drawClippedToMask).
    static QImage maskCoverage(const QImage &mask);

    // Makes a painter current for the life of the scope.
    class Scope
    {
    public:
        explicit Scope(QPainter *painter);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };

    // An offscreen image context of a size in points at a scale (transparent unless opaque).
    class ImageContext
    {
    public:
        ImageContext(const QSizeF &size, bool opaque, qreal scale);
        ~ImageContext();
        ImageContext(const ImageContext &) = delete;
        ImageContext &operator=(const ImageContext &) = delete;
        QPainter &painter();
        // The image drawn so far (the painter stays open).
        QImage image() const;

        // Turns the coordinates y-up: the origin moves to the bottom left and y grows upwards,
        // for drawing code written for that convention. Applies to everything drawn afterwards.
        void flipVertically();
        // A shadow under every picture drawImage draws from now on, until clearShadow: the
        // picture's coverage blurred by `blur` points, offset by `offset` (in the current
        // coordinates), in `color`.
        void setShadow(const QPointF &offset, qreal blur, const QColor &color = QColor(0, 0, 0, 85));
        void clearShadow();
        bool hasShadow() const { return m_shadowBlur >= 0; }
        // Draws `image` stretched over `rect` the right way up whatever the flip, with the shadow
        // when one is set. A null image or an empty rectangle draws nothing.
        void drawImage(const QRectF &rect, const QImage &image);

    private:
        QImage m_image;
        QPainter *m_painter;
        Scope *m_scope;
        qreal m_scale = 1;
        QPointF m_shadowOffset;
        qreal m_shadowBlur = -1;
        QColor m_shadowColor;
    };
};

} // namespace ui
