#pragma once
// What a selection view asks of its delegate: to draw the page's marks. Held weakly: every
// delegate carries a lifetime token that dies with it, so a selection view never calls a delegate
// that is gone. The page view is one; the flashcard mask editor is another.
// Thread contract: main thread only.
#include <QRectF>

#include <memory>

class QPainter;

class PDFSelViewDelegate
{
public:
    PDFSelViewDelegate() = default;
    // A copy is another delegate with its own lifetime.
    PDFSelViewDelegate(const PDFSelViewDelegate &) { }
    PDFSelViewDelegate &operator=(const PDFSelViewDelegate &) { return *this; }
    virtual ~PDFSelViewDelegate() = default;
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

    // Draws into `context` (also the current context) the marks of a layer whose bounds are
    // `layerBounds`, in that layer's coordinates.
    virtual void drawSelLayer(QPainter &context, const QRectF &layerBounds) = 0;

private:
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};
