#include "platform/web/WebInputRouter.h"

#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/WheelInput.h"
#include "platform/uikit/Window.h"
#include "platform/web/WebView.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace ui {

WebInputRouter::WebInputRouter(WebView *view, QWidget *engineView)
    : QObject(engineView)
    , m_view(view)
    , m_engineView(engineView)
{
    watch(engineView);
}

void WebInputRouter::watch(QObject *object)
{
    // The engine creates the widget that takes input (its focus proxy) when a page first renders,
    // and again after a renderer restart: every child widget is watched as it arrives.
    object->installEventFilter(this);
    for (QObject *child : object->children())
        if (child->isWidgetType())
            watch(child);
}

QPointF WebInputRouter::viewPoint(QWidget *target, const QPointF &position) const
{
    return target == m_engineView
        ? position
        : QPointF(target->mapTo(m_engineView, position.toPoint())) + (position - position.toPoint());
}

bool WebInputRouter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            watch(child);
        return false;
    }
    case QEvent::Resize:
        if (watched == m_engineView)
            m_view->pageSizeChanged();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (auto *w = qobject_cast<QWidget *>(watched))
            return mouseEvent(w, static_cast<QMouseEvent *>(event));
        return false;
    case QEvent::Wheel:
        if (auto *w = qobject_cast<QWidget *>(watched))
            return wheelEvent(w, static_cast<QWheelEvent *>(event));
        return false;
    case QEvent::ContextMenu:
        return true; // asked through the menu hook at the right press instead
    default:
        return false;
    }
}

bool WebInputRouter::mouseEvent(QWidget *target, QMouseEvent *event)
{
    const QPointF local = viewPoint(target, event->position());
    if (event->button() == Qt::RightButton) {
        if (event->type() == QEvent::MouseButtonPress)
            m_view->menuWillShow(QRectF(local, QSizeF(1, 1)));
        return true;
    }
    Window *window = m_view->window();
    const double time = AnimationClock::shared().now();
    const QPointF windowPoint = m_view->transformToWindow().map(local);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (event->button() != Qt::LeftButton)
            return false;
        if (window && m_touch == 0) {
            m_cancelled = false;
            m_touch = window->beginTouch(windowPoint, time);
        }
        return m_touch != 0 && m_cancelled;
    case QEvent::MouseMove:
        if (m_touch == 0)
            return false;
        if (window && !m_cancelled)
            window->moveTouch(m_touch, windowPoint, time);
        return m_cancelled;
    case QEvent::MouseButtonRelease: {
        if (event->button() != Qt::LeftButton)
            return false;
        if (m_touch == 0) {
            m_view->selectionMayHaveEnded();
            return false;
        }
        const int touch = m_touch;
        m_touch = 0;
        if (window && !m_cancelled)
            window->endTouch(touch, windowPoint, time);
        if (!m_cancelled) {
            m_view->selectionMayHaveEnded();
            return false;
        }
        // The page saw the press: it gets a release far outside it, which ends its drag without
        // a click on what was pressed.
        const QPointF outside(-100000, -100000);
        QMouseEvent away(QEvent::MouseButtonRelease, outside, target->mapToGlobal(outside), Qt::LeftButton,
            Qt::NoButton, event->modifiers());
        target->removeEventFilter(this);
        QApplication::sendEvent(target, &away);
        target->installEventFilter(this);
        return true;
    }
    default:
        return false;
    }
}

bool WebInputRouter::wheelEvent(QWidget *target, QWheelEvent *event)
{
    // The page's document scrolls through its scroll view, so its delegate hears of the drag and
    // paging settles the way they do everywhere; what the view tree leaves unused (a document
    // that cannot move that way, nothing around it that can) goes on to the engine, which may
    // scroll an element inside the page. With scrolling off the page gets nothing.
    const QPointF local = viewPoint(target, event->position());
    const double time = AnimationClock::shared().now();
    bool used = false;
    if (Window *window = m_view->window()) {
        used = window->sendScrollWheel(m_view->transformToWindow().map(local), WheelInput::delta(*event),
            WheelInput::isPrecise(*event), time, KeyCommand::flagsFromQt(event->modifiers()),
            WheelInput::phase(*event));
    } else {
        Event e(Event::Type::Scroll, time);
        e.setLocationInWindow(local);
        e.setScrollDelta(WheelInput::delta(*event));
        e.setHasPreciseDelta(WheelInput::isPrecise(*event));
        e.setModifierFlags(KeyCommand::flagsFromQt(event->modifiers()));
        e.setScrollPhase(WheelInput::phase(*event));
        used = m_view->scrollWheel(e);
    }
    if (used || !m_view->innerScrollView()->isScrollEnabled()) {
        event->accept();
        return true;
    }
    return false;
}

} // namespace ui
