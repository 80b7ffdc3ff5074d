#include "platform/uikit/UpperPlaneWidget.h"

#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/PaintedRegion.h"
#include "platform/uikit/ViewRenderer.h"

#include <QPaintEvent>
#include <QPainter>

namespace ui {

UpperPlaneWidget::UpperPlaneWidget(HostWidget *host)
    : QWidget(host)
    , m_host(host)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // The plane only paints. The mouse goes to what lies beneath: a native widget where one shows
    // (a web page under a progress display that lets touches through gets its clicks), else the
    // host widget, whose dispatcher finds the upper-plane view that takes it. A native widget under
    // a view that takes input lets the mouse through to the host (HostWidget::placeNativeWidgets).
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void UpperPlaneWidget::sync()
{
    Window *w = m_host->window();
    QRegion covered, input;
    const QRect all(QPoint(), m_host->size());
    m_inputs.clear();
    for (View *v : w->upperPlaneViews()) {
        if (v->isHidden())
            continue;
        covered += PaintedRegion::coveredBySubtree(*v);
        if (v->isUserInteractionEnabled()) {
            const QRect r = v->transformToWindow(true).mapRect(v->bounds()).toAlignedRect() & all;
            input += r;
            m_inputs.append({ v, r });
        }
    }
    covered &= all;
    m_input = input;
    if (covered.isEmpty()) {
        m_covered = QRegion();
        m_stale = QRegion();
        m_cache = QImage(); // window-sized: not kept while nothing is up
        hide();
        return;
    }
    if (geometry() != all)
        setGeometry(all);
    if (m_covered != covered || mask() != covered) {
        // Where the plane stops covering, the views that left were damaged on the host already.
        // Where it starts, the cache has never held what the views draw there.
        m_stale = (m_stale + (covered - m_covered)) & covered;
        m_covered = covered;
        setMask(covered);
    }
    raise();
    show();
}

bool UpperPlaneWidget::takesInputOver(const QRect &rect) const
{
    return isVisible() && m_input.intersects(rect);
}

bool UpperPlaneWidget::takesInputOver(const QRect &rect, const View *inside) const
{
    if (!isVisible())
        return false;
    // Upper-plane views are listed in paint order: only those after the one holding the widget lie
    // over it.
    const View *root = nullptr;
    for (const View *v = inside; v; v = v->superview())
        if (v->paintsAboveNativeWidgets())
            root = v;
    bool after = root == nullptr;
    for (const auto &[view, r] : m_inputs) {
        if (after && r.intersects(rect))
            return true;
        after = after || view == root;
    }
    return false;
}

void UpperPlaneWidget::invalidateCache(const QRegion &region)
{
    // Outside the covered area nothing is shown; a later growth of that area marks itself stale.
    m_stale += region & m_covered;
}

void UpperPlaneWidget::paintEvent(QPaintEvent *event)
{
    ++m_paints;
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (m_cache.size() != pixels || m_cache.devicePixelRatio() != dpr) {
        m_cache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_cache.setDevicePixelRatio(dpr);
        m_stale = m_covered;
    }
    // Re-render only what is both stale and about to be shown; the rest stays stale for later.
    const QRegion render = m_stale & event->region();
    if (!render.isEmpty()) {
        ++m_renders;
        m_stale -= render;
        QPainter cp(&m_cache);
        cp.setClipRegion(render); // the renderer may paint a bounding rectangle of several
        cp.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &r : render)
            cp.fillRect(r, Qt::transparent);
        cp.setCompositionMode(QPainter::CompositionMode_SourceOver);
        ViewRenderer renderer(dpr);
        renderer.renderSubtrees(m_host->window()->upperPlaneViews(), cp, render);
    }
    // The paint event's clip (its region within the mask) limits the copy to what is shown.
    QPainter p(this);
    p.drawImage(QPointF(), m_cache);
}

} // namespace ui
