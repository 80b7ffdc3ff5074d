/*
 * Packs a drop event into a variant map, with a Pasteboard that only points at the event's MIME
 * data, and reads values back by the same keys.
 */
#include "platform/pasteboard/DragInfo.h"

#include <QDropEvent>
#include <QMimeData>

namespace ui {

const QString DragInfo::kSourceOperationMask = QStringLiteral("draggingSourceOperationMask");
const QString DragInfo::kPasteboard = QStringLiteral("draggingPasteboard");
const QString DragInfo::kLocation = QStringLiteral("draggingLocation");
const QString DragInfo::kFromThisProcess = QStringLiteral("draggingFromThisProcess");

QVariantMap DragInfo::fromEvent(const QDropEvent *event)
{
    if (!event)
        return {};
    // Qt names a source only for drags this program started.
    return make(event->mimeData(), event->position(), event->possibleActions(), event->source() != nullptr);
}

QVariant DragInfo::generalPasteboardValue()
{
    // The empty deleter lets the static general pasteboard sit in a shared_ptr without ever being
    // deleted by it.
    return QVariant::fromValue(
        std::shared_ptr<Pasteboard>(Pasteboard::generalPasteboard(), [](Pasteboard *) {}));
}

QVariantMap DragInfo::make(
    const QMimeData *data, const QPointF &location, Qt::DropActions allowed, bool fromThisProcess)
{
    return {
        { kSourceOperationMask, int(allowed) },
        { kPasteboard, QVariant::fromValue(std::make_shared<Pasteboard>(data)) },
        { kLocation, location },
        { kFromThisProcess, fromThisProcess },
    };
}

Pasteboard *DragInfo::pasteboard(const QVariantMap &info)
{
    // The raw pointer stays valid only while the info, or a copy of it, holds the shared_ptr.
    return info.value(kPasteboard).value<std::shared_ptr<Pasteboard>>().get();
}

bool DragInfo::allowsCopy(const QVariantMap &info)
{
    // A missing mask reads as 0, which allows no copy.
    return Qt::DropActions(info.value(kSourceOperationMask).toInt()) & Qt::CopyAction;
}

} // namespace ui
