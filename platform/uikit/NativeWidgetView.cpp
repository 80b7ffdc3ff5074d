/*
 * Computes where a native widget belongs in the window, how much of it can be seen, and when a
 * picture has to take its place. The geometry and opacity tests walk from this view up through its
 * superviews and read presentation values, so they follow a running animation. didMoveToWindow()
 * keeps m_registeredIn in step with the window, and that window is asked for a sync when the
 * widget or its drawing policy changes. The widget sits in a QPointer, so it reads as null once
 * something else has deleted it.
 */
#include "platform/uikit/NativeWidgetView.h"

#include "platform/uikit/Window.h"

#include <QPainter>
#include <QRegion>

namespace ui {

NativeWidgetView::NativeWidgetView(const QRectF &frame)
    : View(frame)
{
}

NativeWidgetView::~NativeWidgetView()
{
    if (m_registeredIn)
        m_registeredIn->unregisterNativeWidgetView(this);
    delete m_widget.data();
}

void NativeWidgetView::setWidget(QWidget *widget)
{
    // Without this test, passing the current widget again would delete it and then store the dead
    // pointer.
    if (widget == m_widget)
        return;
    delete m_widget.data();
    m_widget = widget;
    if (m_widget)
        m_widget->hide(); // shown by the host once placed
    if (m_registeredIn)
        m_registeredIn->scheduleSync();
}

QWidget *NativeWidgetView::takeWidget()
{
    // The member is cleared before hide(), so code that hide() triggers already finds this view
    // without a widget.
    QWidget *w = m_widget.data();
    m_widget = nullptr;
    if (w)
        w->hide();
    return w;
}

QRectF NativeWidgetView::widgetWindowRect() const
{
    // The covered part keeps its place in the bounds shown now (they move while animating).
    const QRectF b = bounds(), w = widgetRect(), shown = layer()->presentationBounds();
    // The insets of widgetRect() within the model bounds are applied to the presented bounds. With
    // bounds 100 x 40, a widget rect of (10, 5, 80, 30) and presented bounds 200 x 40, the insets
    // are 10, 5, -10 and -5, which gives (10, 5, 180, 30).
    const QRectF r = shown.adjusted(
        w.left() - b.left(), w.top() - b.top(), w.right() - b.right(), w.bottom() - b.bottom());
    return transformToWindow(true).mapRect(r);
}

QRegion NativeWidgetView::visibleWindowRegion() const
{
    if (!window())
        return {};
    QRectF visible = widgetWindowRect();
    for (const View *v = this; v; v = v->superview()) {
        const Layer &l = *v->layer();
        if (l.isHidden() || l.presentationOpacity() < 0.01)
            return {};
        // The view's own mask is left out; just its ancestors clip. An ancestor that does not mask
        // lets the widget stick out of it.
        if (v != this && l.masksToBounds())
            visible = visible.intersected(v->transformToWindow(true).mapRect(l.presentationBounds()));
    }
    // Rounds outwards to whole pixels, so a partly covered pixel counts: 10.4 to 20.2 becomes 10
    // to 21.
    return QRegion(visible.toAlignedRect());
}

bool NativeWidgetView::showsStandIn() const
{
    if (!m_widget || !window())
        return false;
    // QTransform orders its types by complexity, so this catches scaling, rotation, shear and
    // projection, while a plain move stays with the real widget.
    if (transformToWindow(true).type() > QTransform::TxTranslate)
        return true;
    for (const View *v = this; v; v = v->superview())
        if (v->layer()->presentationOpacity() < 1)
            return true;
    return false;
}

// Like the screen, the picture leaves what the widget does not paint (a field's rounded corners)
// to what lies beneath; only a widget that fills its background brings it along.
void NativeWidgetView::takeStandIn()
{
    if (!m_widget)
        return;
    const qreal dpr = m_widget->devicePixelRatioF();
    QPixmap picture(m_widget->size() * dpr);
    picture.setDevicePixelRatio(dpr);
    // A new QPixmap has undefined contents, and render() leaves unpainted parts as they were.
    picture.fill(Qt::transparent);
    QWidget::RenderFlags flags = QWidget::DrawChildren;
    if (m_widget->autoFillBackground())
        flags |= QWidget::DrawWindowBackground;
    m_widget->render(&picture, QPoint(), QRegion(), flags);
    m_standIn = picture;
}

void NativeWidgetView::setKeepsDrawingWhenHidden(bool keep)
{
    if (keep == m_keepsDrawing)
        return;
    m_keepsDrawing = keep;
    if (m_registeredIn)
        m_registeredIn->scheduleSync();
}

void NativeWidgetView::paintStandIn(QPainter &painter)
{
    if (!m_widget)
        return;
    if (m_standIn.isNull())
        takeStandIn();
    // The source rectangle is in the pixmap's own pixels, not in logical points, hence rect() of
    // the picture.
    painter.drawPixmap(bounds(), m_standIn, QRectF(m_standIn.rect()));
}

bool NativeWidgetView::drawLayerInContext(QPainter &painter)
{
    View::drawLayerInContext(painter);
    if (!m_widget)
        return false;
    // What the widget shows now, not a picture from before the last change.
    const QPixmap grab = m_widget->grab();
    painter.drawPixmap(bounds(), grab, QRectF(grab.rect()));
    return false;
}

bool NativeWidgetView::becomeFirstResponder()
{
    if (!View::becomeFirstResponder())
        return false;
    if (m_widget)
        m_widget->setFocus(Qt::OtherFocusReason);
    return true;
}

bool NativeWidgetView::resignFirstResponder()
{
    if (!View::resignFirstResponder())
        return false;
    // Focus that has already gone to another widget is left alone.
    if (m_widget && m_widget->hasFocus())
        m_widget->clearFocus();
    return true;
}

void NativeWidgetView::didMoveToWindow()
{
    if (m_registeredIn == window())
        return;
    if (m_registeredIn)
        m_registeredIn->unregisterNativeWidgetView(this);
    // The old window is left before the new one is entered, so the view is registered in one
    // window at a time. With no window there is no host left to hide the widget, so it is hidden
    // here.
    m_registeredIn = window();
    if (m_registeredIn)
        m_registeredIn->registerNativeWidgetView(this);
    else if (m_widget)
        m_widget->hide();
}

} // namespace ui
