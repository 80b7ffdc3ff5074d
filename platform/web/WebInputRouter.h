#pragma once
// Routes the mouse input a web view's engine widget receives through the view tree first, as a
// touch of the window (so the window's touch entry, the view's recognisers and its ancestors'
// see every click), then to the page unless a recogniser that cancels touches in view took the
// sequence over. The wheel goes through the tree too (see wheelEvent()). There is no engine context menu: a
// right click, and a left release that leaves a selection, ask the menu-will-show hook instead
// (WebView::menuWillShow).
//
// States of one left-button sequence: idle -> pressed (touch begun) -> idle (ended or cancelled).
// Once cancelled, the page sees no more moves and its release lands outside the page, so no
// click follows on what was pressed. A view outside any window passes input straight on.
// Thread contract: main thread.
#include <QObject>
#include <QPointF>

class QMouseEvent;
class QWheelEvent;
class QWidget;

namespace ui {

class WebView;

class WebInputRouter : public QObject
{
public:
    WebInputRouter(WebView *view, QWidget *engineView);

    // The view's touches of the current sequence were cancelled by a recogniser.
    void touchesCancelled() { m_cancelled = true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QObject *object);
    bool mouseEvent(QWidget *target, QMouseEvent *event);
    bool wheelEvent(QWidget *target, QWheelEvent *event);
    QPointF viewPoint(QWidget *target, const QPointF &position) const;

    WebView *m_view;
    QWidget *m_engineView;
    int m_touch = 0;
    bool m_cancelled = false;
};

} // namespace ui
