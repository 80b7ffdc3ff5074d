/*
 * Feeds key, mouse, zoom and drag events of the host widget into the touch interface. Key and
 * mouse handlers pass the event to the base class first and then record its modifiers or position,
 * except a Ctrl+Alt left click, which goes to the reader instead. Drag phases arrive through the
 * drop handler set in the constructor; m_draggingTarget carries the current target from one phase
 * to the next.
 */
#include "app/CvUIKitView.h"

#include "app/CvWindow.h"
#include "app/ReaderRequests.h"
#include "base/views/CvUIDragProcess.h"
#include "platform/uikit/Window.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

CvUIKitView::CvUIKitView(QWidget *parent)
    : ui::HostWidget(parent, std::make_shared<CvWindow>())
{
    setDropHandler([this](DropPhase phase, const QVariantMap &info) { return routeDrag(phase, info); });
}

CvUIKitView::~CvUIKitView() = default;

CvWindow *CvUIKitView::cvWindow() const
{
    // The cast holds because the constructor hands the base class a CvWindow.
    return static_cast<CvWindow *>(window());
}

void CvUIKitView::setShiftPressed(bool pressed)
{
    // Lasts only until the next key event, which replaces all the flags.
    m_flags = pressed ? (m_flags | ui::KeyModifierShift) : (m_flags & ~ui::KeyModifierShift);
}

void CvUIKitView::keyPressEvent(QKeyEvent *event)
{
    ui::HostWidget::keyPressEvent(event);
    m_flags = ui::KeyCommand::flagsFromQt(event->modifiers());
}

void CvUIKitView::keyReleaseEvent(QKeyEvent *event)
{
    ui::HostWidget::keyReleaseEvent(event);
    m_flags = ui::KeyCommand::flagsFromQt(event->modifiers());
}

void CvUIKitView::mousePressEvent(QMouseEvent *event)
{
    const Qt::KeyboardModifiers quickLook = Qt::ControlModifier | Qt::AltModifier;
    // Both modifiers must be down; extra ones do not matter. The press ends here even when no
    // reader answers, and m_lastMouseDown keeps its older value.
    if (event->button() == Qt::LeftButton && (event->modifiers() & quickLook) == quickLook) {
        // The host view and the window share their coordinates.
        if (ReaderRequests *reader = m_readerRequests ? m_readerRequests() : nullptr)
            reader->quickLookAt(event->position(), window());
        return;
    }
    ui::HostWidget::mousePressEvent(event);
    m_lastMouseDown = event->position();
}

void CvUIKitView::smartZoomRequested(const QPointF &windowPoint)
{
    if (ReaderRequests *reader = m_readerRequests ? m_readerRequests() : nullptr)
        reader->smartZoomAt(windowPoint, window());
}

QVariantMap CvUIKitView::dragInfoFromSender(const QDropEvent *event) const
{
    QVariantMap info = ui::HostWidget::dragInfo(event);
    // Without the null checks, a drag from another application (null source) would equal a drag
    // source view that is unset or gone.
    const bool fromSelection
        = event && event->source() && m_dragSource && event->source() == m_dragSource.data();
    // The in-app browser and the EPUB pages, the other sources of these flags, are not built yet.
    info.insert(QStringLiteral("draggingFromSelection"), fromSelection);
    info.insert(QStringLiteral("draggingFromWeb"), false);
    return info;
}

QVariantMap CvUIKitView::dragInfo(const QDropEvent *event) const
{
    return dragInfoFromSender(event);
}

bool CvUIKitView::routeDrag(DropPhase phase, const QVariantMap &info)
{
    switch (phase) {
    case DropPhase::Enter:
    case DropPhase::Move: {
        CvUIDragProcess *handler = dragHandler();
        CvUIDragProcess *target = handler ? handler->checkDragging(info) : nullptr;
        if (target != m_draggingTarget) {
            if (m_draggingTarget)
                m_draggingTarget->exitDragging(info);
            m_draggingTarget = target;
        }
        return target != nullptr;
    }
    case DropPhase::Leave:
        if (m_draggingTarget)
            m_draggingTarget->exitDragging(info);
        m_draggingTarget = nullptr;
        return false;
    case DropPhase::Drop: {
        CvUIDragProcess *target = m_draggingTarget;
        // Cleared before the operation runs, so the slot is already empty if that call leads back
        // here.
        m_draggingTarget = nullptr;
        return target && target->performDragOperation(info);
    }
    }
    return false;
}
