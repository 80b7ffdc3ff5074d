#include "platform/uikit/UpperPlaneWidget.h"

#include "platform/uikit/HostWidget.h"
#include "platform/uikit/ViewRenderer.h"

#include <QApplication>
#include <QMouseEvent>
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
    setMouseTracking(true);
    hide();
}

void UpperPlaneWidget::sync()
{
    Window *w = m_host->window();
    QRegion covered;
    for (View *v : w->upperPlaneViews()) {
        if (v->isHidden())
            continue;
        covered += v->transformToWindow(true).mapRect(v->visualExtent(true)).toAlignedRect();
    }
    covered &= QRect(QPoint(), m_host->size());
    if (covered.isEmpty()) {
        hide();
        return;
    }
    setGeometry(QRect(QPoint(), m_host->size()));
    if (mask() != covered)
        setMask(covered);
    raise();
    show();
}

void UpperPlaneWidget::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    ViewRenderer renderer(devicePixelRatioF());
    renderer.render(*m_host->window(), p, QRectF(event->rect()), ViewRenderer::Plane::Upper);
}

bool UpperPlaneWidget::event(QEvent *event)
{
    // Input over the covered area belongs to the same tree: hand it to the host's dispatcher.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return QApplication::sendEvent(m_host, event);
    default:
        return QWidget::event(event);
    }
}

} // namespace ui
