#include "reader/PDFSelView.h"

#include "platform/uikit/GraphicsContext.h"

#include <QPainter>

PDFSelView::PDFSelView(const QRectF &frame)
    : ui::View(frame)
{
}

void PDFSelView::setDelegate(PDFSelViewDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateLifetime = delegate ? delegate->lifetime() : std::weak_ptr<const void>();
}

// The layer's own pixels start clear: the backing image and the layer image of a multiplied view
// are cleared under the damaged area before this runs. A view painting straight into the window
// (too large for an image) must not clear, or the page beneath would go with it.
void PDFSelView::drawRect(QPainter &painter, const QRectF &)
{
    if (PDFSelViewDelegate *d = delegate())
        d->drawSelLayer(painter, bounds());
}

void PDFSelView::drawRect(const QRectF &, QPainter &ctx)
{
    if (PDFSelViewDelegate *d = delegate()) {
        ui::GraphicsContext::Scope scope(&ctx);
        d->drawSelLayer(ctx, bounds());
    }
}

void PDFSelView::removeFromSuperview()
{
    setDelegate(nullptr);
    ui::View::removeFromSuperview();
}
