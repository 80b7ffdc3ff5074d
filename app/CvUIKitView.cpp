#include "app/CvUIKitView.h"

#include "app/CvWindow.h"
#include "base/views/CvUIDragProcess.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

CvUIKitView::CvUIKitView(QWidget *parent)
    : ui::HostWidget(parent, std::make_shared<CvWindow>())
{
}

CvUIKitView::~CvUIKitView() = default;

CvWindow *CvUIKitView::cvWindow() const
{
    return static_cast<CvWindow *>(window());
}

void CvUIKitView::setShiftPressed(bool pressed)
{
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
    ui::HostWidget::mousePressEvent(event);
    m_lastMouseDown = event->position();
}

QVariantMap CvUIKitView::dragInfoFromSender(
    const QMimeData *mime, const QPointF &position, Qt::DropActions allowed, QObject *source) const
{
    const bool fromSelection = source && m_dragSource && source == m_dragSource.data();
    // The in-app browser and the EPUB pages, the other sources of these flags, are not built yet.
    return {
        { QStringLiteral("draggingSourceOperationMask"), int(allowed) },
        { QStringLiteral("draggingPasteboard"),
            QVariant::fromValue(static_cast<QObject *>(const_cast<QMimeData *>(mime))) },
        { QStringLiteral("draggingLocation"), position },
        { QStringLiteral("draggingFromSelection"), fromSelection },
        { QStringLiteral("draggingFromWeb"), false },
    };
}

void CvUIKitView::dragChanged(QDragMoveEvent *event)
{
    const QVariantMap info
        = dragInfoFromSender(event->mimeData(), event->position(), event->possibleActions(), event->source());
    CvUIDragProcess *handler = dragHandler();
    CvUIDragProcess *target = handler ? handler->checkDragging(info) : nullptr;
    if (target != m_draggingTarget) {
        if (m_draggingTarget)
            m_draggingTarget->exitDragging(info);
        m_draggingTarget = target;
    }
    if (target && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

void CvUIKitView::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepted whenever a target might take it later: the target under the drag changes as it
    // moves, and an ignored enter ends the drag for this view. A drag that cannot be copied never
    // finds a taker.
    dragChanged(event);
    event->setAccepted(event->possibleActions() & Qt::CopyAction);
}

void CvUIKitView::dragMoveEvent(QDragMoveEvent *event)
{
    dragChanged(event);
}

void CvUIKitView::dragLeaveEvent(QDragLeaveEvent *)
{
    if (m_draggingTarget)
        m_draggingTarget->exitDragging({});
    m_draggingTarget = nullptr;
}

void CvUIKitView::dropEvent(QDropEvent *event)
{
    const QVariantMap info
        = dragInfoFromSender(event->mimeData(), event->position(), event->possibleActions(), event->source());
    const bool taken = m_draggingTarget && (event->possibleActions() & Qt::CopyAction)
        && m_draggingTarget->performDragOperation(info);
    m_draggingTarget = nullptr;
    if (taken) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
