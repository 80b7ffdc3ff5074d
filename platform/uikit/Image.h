#pragma once
// An immutable picture with a scale (pixels per point), optional cap insets that make it
// stretchable (the corners keep their size, edges and centre stretch or tile) and a rendering mode
// (template images are drawn in the tint colour, keeping only their alpha).
// Named images come from the application's image folder ("name", "name.png", "name@2x.png" ...),
// else from the pictures table (ImageTheme: the icon theme and our own SVG drawings).
// Thread contract: value type, implicitly shared; imageNamed and its cache are main thread only.
#include "platform/uikit/EdgeInsets.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace ui {

class Image
{
public:
    enum class RenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };
    enum class ResizingMode { Tile, Stretch };

    Image() = default;
    explicit Image(const QImage &image, qreal scale = 1);

    // The image of that name from the image folder or the icon theme (cached), or a null image.
    static Image imageNamed(const QString &name);
    static Image imageWithContentsOfFile(const QString &path);
    static Image imageWithData(const QByteArray &data, qreal scale = 1);
    // The folder imageNamed reads. Default: $VL_RESOURCES_DIR/images, else "resources/images"
    // next to or above the executable's folder.
    static void setImageDirectory(const QString &path);
    static QString imageDirectory();

    bool isNull() const { return m_image.isNull(); }
    QSizeF size() const;
    qreal scale() const { return m_scale; }
    const QImage &qimage() const { return m_image; }
    EdgeInsets capInsets() const { return m_capInsets; }
    ResizingMode resizingMode() const { return m_resizingMode; }
    RenderingMode renderingMode() const { return m_renderingMode; }

    Image resizableImageWithCapInsets(
        const EdgeInsets &insets, ResizingMode mode = ResizingMode::Stretch) const;
    // The older form: the left cap and top cap; the right and bottom caps leave one pixel row and
    // column in the middle to stretch.
    Image stretchableImageWithLeftCapWidth(int leftCap, int topCap) const;
    Image imageWithRenderingMode(RenderingMode mode) const;
    // A copy in which every pixel keeps its alpha and takes the colour (premultiplied by alpha).
    Image imageWithTintColor(const QColor &color) const;
    // PNG bytes of the pixels (empty for a null image).
    QByteArray pngData() const;

    // Draws into rect: stretched (or nine-sliced along the cap insets); template images in tint.
    void drawInRect(QPainter &painter, const QRectF &rect, const QColor &tint = {}, qreal alpha = 1) const;
    void drawAtPoint(QPainter &painter, const QPointF &point) const;

    bool operator==(const Image &other) const;

private:
    void drawNineSlice(QPainter &painter, const QRectF &rect, const QImage &source) const;

    QImage m_image;
    qreal m_scale = 1;
    EdgeInsets m_capInsets;
    ResizingMode m_resizingMode = ResizingMode::Stretch;
    RenderingMode m_renderingMode = RenderingMode::Automatic;
};

} // namespace ui
