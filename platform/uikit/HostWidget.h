#pragma once
// The Qt widget of one interface window. It owns the Window (root view), paints the whole view
// tree with QPainter over the damaged region, turns mouse, pen, wheel, key and drag events into
// deliveries into the tree (mouse = one-finger touch, pen = stylus touch with pressure), keeps the
// window frame between runs, follows the theme's light or dark look and keeps native widgets
// (text editing, web content) placed over the views that host them. An upper plane widget paints
// the views that must cover those native widgets. Closing or destroying the widget takes down
// whatever is presented on its window.
// Thread contract: main thread only.
#include "platform/uikit/Window.h"

#include <QColor>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace ui {

class UpperPlaneWidget;

class HostWidget : public QWidget
{
    Q_OBJECT
public:
    // Posted (sender: this widget) as a pen touches down, with {"start": true}, before its touch
    // begins, and as it lifts, with {"end": true}, after its touch ends: panes hold their
    // scrolling still while a pen draws.
    static const QString kPencilDrawName; // "ApplePencilDraw"

    // `window`: the root view to host (an application's own window class); null makes a plain one.
    explicit HostWidget(QWidget *parent = nullptr, std::shared_ptr<Window> window = nullptr);
    ~HostWidget() override;

    Window *window() const { return m_window.get(); }
    std::shared_ptr<Window> sharedWindow() const { return m_window; }

    // The frame is saved under this name in "windowframes.json" of the configuration folder when
    // the widget moves, resizes or closes, and restored when the name is set.
    void setFrameAutosaveName(const QString &name);
    QString frameAutosaveName() const { return m_autosaveName; }

    // Dark or light look of the native parts (palette of text fields, scroll bars) and the
    // background painted behind the root view.
    void setDarkAppearance(bool dark);
    bool isDarkAppearance() const { return m_dark; }
    void setBackgroundColor(const QColor &c);

    // Drag and drop into the window: the handler gets each phase with the drag info of the event
    // (ui::DragInfo; empty for Leave) and answers whether it takes the drag there (a copy). A
    // source that does not allow copying is refused without asking the handler; a null handler
    // refuses every drag. The handler always hears Leave before a new drag's Enter.
    enum class DropPhase { Enter, Move, Leave, Drop };
    using DropHandler = std::function<bool(DropPhase, const QVariantMap &info)>;
    void setDropHandler(DropHandler handler);
    // Runs a drag out of this window (QDrag::exec, a nested event loop) with the data (taken over)
    // and a drag image whose hot spot sits under the pointer (a null image: the platform's
    // default). Delayed calls wait until the drag ends, as they do for alerts and menus. The drag
    // swallows the release of the press that began it, so that touch ends when the drag does, with
    // one touches-cancelled. Answers the action the drop target took (IgnoreAction when the drag
    // was cancelled). The drop events of the drag name `source` as where it came from
    // (QDropEvent::source(); null: this widget).
    Qt::DropAction startDrag(QMimeData *data, const QImage &image, const QPoint &hotSpot,
        Qt::DropActions actions, Qt::DropAction defaultAction = Qt::IgnoreAction, QObject *source = nullptr);
    // The same with data of `mimeTypes` made by `provider` only when a drop target asks for it.
    using DragDataProvider = std::function<QByteArray(const QString &mimeType)>;
    Qt::DropAction startDrag(const QStringList &mimeTypes, DragDataProvider provider, const QImage &image,
        const QPoint &hotSpot, Qt::DropActions actions, Qt::DropAction defaultAction = Qt::IgnoreAction,
        QObject *source = nullptr);

    // Places native widgets over their views and paints pending damage now (tests call it; the
    // widget also runs it from its event loop).
    void syncNow();
    // Renders the whole tree (both planes, no native widgets) into an image at the screen scale.
    QImage grabTree() const;

    UpperPlaneWidget *upperPlane() const { return m_upper; }
    // Coalesces layout, native widget placement and painting into one pass on the event loop.
    void scheduleSync();
    // The time source for input timestamps; the animation clock's by default.
    double inputTime() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // A smart zoom was asked at a window point (Ctrl+double-click or the touch pad's smart-zoom
    // gesture), after the view under it heard the smart-magnify event; the application's host
    // announces it to the panes.
    virtual void smartZoomRequested(const QPointF &windowPoint) { }
    void tabletEvent(QTabletEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The drag info handed to the drop handler; applications add keys of their own.
    virtual QVariantMap dragInfo(const QDropEvent *event) const;

private:
    friend class UpperPlaneWidget;
    void saveFrame();
    void restoreFrame();
    void placeNativeWidgets();
    // Repaints the native widgets under a window region where the upper plane's drawing changed.
    void repaintNativeWidgetsUnder(const QRegion &changed);
    bool handleKey(QKeyEvent *event, bool press);
    bool nativeGestureEvent(QNativeGestureEvent *event);
    void smartZoomAt(const QPointF &windowPoint, Qt::KeyboardModifiers modifiers);
    void updateCursor(const QPointF &windowPoint);

    std::shared_ptr<Window> m_window;
    UpperPlaneWidget *m_upper = nullptr;
    QString m_autosaveName;
    class QTimer *m_saveTimer = nullptr; // coalesces frame saves while the user drags
    bool m_dark = false;
    QColor m_background;
    DropHandler m_dropHandler;
    bool m_dragInside = false; // the handler heard Enter and not yet Leave or Drop
    bool m_syncScheduled = false;
    int m_mouseTouch = 0;
    int m_penTouch = 0;
    std::unique_ptr<class PenInput> m_pen; // paces the pen's moves to the frames
    // Wheel turns waiting to be delivered as one: a fast wheel sends more events than a long book
    // can scroll through one by one, and queued turns would go on scrolling after the wheel stops.
    struct PendingWheel
    {
        QPointF position;
        QPointF delta;
        bool precise = false;
        unsigned flags = 0;
        Event::ScrollPhase phase = Event::ScrollPhase::None;
    };
    std::optional<PendingWheel> m_pendingWheel;
    void deliverPendingWheel();
    bool m_pinching = false; // a touch pad pinch drives the synthetic pinch
    qreal m_pinchScale = 1;
};

} // namespace ui
