/*
 * Passes the layer's painting on to the selection delegate, checking its lifetime token before
 * using the raw pointer.
 */
#include "reader/PageHighlightLayer.h"

#include "reader/PDFSelViewDelegate.h"

PageHighlightLayer::PageHighlightLayer(PDFSelViewDelegate *delegate)
    : m_delegate(delegate)
    , m_lifetime(delegate ? delegate->lifetime() : std::weak_ptr<const void>())
{
}

void PageHighlightLayer::drawInContext(QPainter &painter)
{
    if (m_delegate && !m_lifetime.expired())
        m_delegate->drawSelLayer(painter, bounds());
}
