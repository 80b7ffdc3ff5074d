#pragma once
// The host view of the touch interface in the main window (a HostWidget over a CvWindow). It
// hands drags from other applications, and from the drag source view, to the drop targets of the
// touch interface (the root answers which target lies under the drag), remembers the modifier
// keys of the last key event and the last mouse press (a drag out of the window starts there).
// A Ctrl+Alt click asks the reader the user reads in for a quick look at its point (in window
// coordinates) instead of touching: no touch begins, so no recogniser or view of the window sees
// it. A smart zoom request of the host goes to the same reader.
//
// Drag targets: a drag is offered to the target the handler's checkDragging() answers; when the
// answer changes, the old target is told the drag left (exitDragging) before the new one takes
// over. A drag whose source does not allow copying is refused everywhere (the host widget never
// offers it).
// Thread contract: main thread only.
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/KeyCommand.h"

#include <QPointF>
#include <QPointer>
#include <QVariantMap>
#include <functional>

class CvUIDragProcess;
class CvWindow;
class ReaderRequests;

class CvUIKitView : public ui::HostWidget
{
    Q_OBJECT
public:
    explicit CvUIKitView(QWidget *parent = nullptr);
    ~CvUIKitView() override;

    CvWindow *cvWindow() const;

    // Modifier state of the last key event (bits 17-20 of the platform flags).
    bool shiftPressed() const { return m_flags & ui::KeyModifierShift; }
    bool ctrlPressed() const { return m_flags & ui::KeyModifierControl; }
    bool optionPressed() const { return m_flags & ui::KeyModifierAlternate; }
    bool cmdPressed() const { return m_flags & ui::KeyModifierCommand; }
    void setShiftPressed(bool pressed);

    // Where the last mouse press of this view was (view coordinates); null before any.
    std::optional<QPointF> lastMouseDownPosition() const { return m_lastMouseDown; }

    // The object asked for drop targets: the root view controller (null before the touch
    // interface exists: every drag is refused).
    using DragHandlerSource = std::function<CvUIDragProcess *()>;
    void setDragHandlerSource(DragHandlerSource source) { m_dragHandler = std::move(source); }
    CvUIDragProcess *dragHandler() const { return m_dragHandler ? m_dragHandler() : nullptr; }
    CvUIDragProcess *draggingTarget() const { return m_draggingTarget; }
    // What asks the reader the user reads in for a quick look or a smart zoom: the root view
    // controller (null before the touch interface exists: the requests go nowhere).
    using ReaderRequestsSource = std::function<ReaderRequests *()>;
    void setReaderRequestsSource(ReaderRequestsSource source) { m_readerRequests = std::move(source); }
    // The view drags of the reader's selection start from (those drags count as from the selection).
    void setDragSourceView(QWidget *source) { m_dragSource = source; }

    // The drag info of one drag event (see CvUIDragProcess): the host's, with where in our
    // panes the drag began.
    QVariantMap dragInfoFromSender(const QDropEvent *event) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // Asks the reader the user reads in for a smart zoom at the window point.
    void smartZoomRequested(const QPointF &windowPoint) override;
    QVariantMap dragInfo(const QDropEvent *event) const override;

private:
    bool routeDrag(DropPhase phase, const QVariantMap &info);

    ui::KeyModifierFlags m_flags = 0;
    std::optional<QPointF> m_lastMouseDown;
    DragHandlerSource m_dragHandler;
    ReaderRequestsSource m_readerRequests;
    CvUIDragProcess *m_draggingTarget = nullptr;
    QPointer<QWidget> m_dragSource;
};
