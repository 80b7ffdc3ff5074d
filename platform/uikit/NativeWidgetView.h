#pragma once
// A view that shows a native Qt widget (a text editor while editing, a web view) as an overlay at
// the view's window rectangle. The host widget moves and clips the widget after every layout,
// scroll and animation step; it is hidden while the view is out of a window, hidden, or clipped
// away entirely. The widget is owned by this view and deleted with it.
// A native widget can only be moved and clipped: while the view is scaled, rotated or faded on
// screen (its own or an ancestor's transform or alpha, presentation values), the host hides the
// widget and the tree paints a picture of it (taken while it was last shown) in its place. Into a
// PDF the view draws a fresh grab of the widget.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace ui {

class NativeWidgetView : public View
{
public:
    explicit NativeWidgetView(const QRectF &frame = {});
    ~NativeWidgetView() override;

    QWidget *widget() const { return m_widget; }
    // Takes ownership; the previous widget is deleted.
    void setWidget(QWidget *widget);
    // Gives the widget up without deleting it (the caller owns it, hidden); null when none. For
    // widgets that may be inside their own event handler at the time.
    QWidget *takeWidget();

    // The window rectangle the widget covers and the region of it that ancestors leave visible
    // (window coordinates); empty when nothing is visible. Rotated or scaled views use the
    // bounding box.
    QRectF widgetWindowRect() const;
    QRegion visibleWindowRegion() const;
    // Whether the widget is shown as a picture in the tree instead of as itself (see above).
    bool showsStandIn() const;
    // Called by the host while the widget is still shown, before it hides it for a stand-in.
    void takeStandIn();
    // A widget drawn by a process of its own (a web page) draws nothing while it is hidden, so a
    // picture of it taken then is blank. One kept drawing stays shown, out of the window's sight
    // and input, while its view is hidden or covered.
    void setKeepsDrawingWhenHidden(bool keep);
    bool keepsDrawingWhenHidden() const { return m_keepsDrawing; }
    // Paints the stand-in (a grab when none was taken) over bounds.
    void paintStandIn(QPainter &painter);
    bool drawLayerInContext(QPainter &painter) override;

    // Focuses the widget for typing when asked to become first responder.
    bool canBecomeFirstResponder() const override { return m_widget != nullptr; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    void didMoveToWindow() override;

protected:
    // The part of the bounds the widget covers (the rest shows the view's own drawing).
    virtual QRectF widgetRect() const { return bounds(); }

private:
    QPointer<QWidget> m_widget;
    QPixmap m_standIn;
    Window *m_registeredIn = nullptr;
    bool m_keepsDrawing = false;
};

} // namespace ui
