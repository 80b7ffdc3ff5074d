#pragma once
// The drag info of one drag event over a window: the map drop targets are handed on entering,
// moving, leaving and dropping. Built in this one place for every host window, from the drag's
// event; applications add keys of their own (where in their panes the drag began).
//   "draggingSourceOperationMask"  int: the operations the source allows (Qt::DropActions)
//   "draggingPasteboard"           std::shared_ptr<ui::Pasteboard> over the drag's data, which is
//                                  valid during the call only (read it there, never keep it)
//   "draggingLocation"             QPointF: the drag location in the host view's coordinates
//   "draggingFromThisProcess"      bool: the drag began in a window of this program
// Everything the drag brings (files, URLs, text, HTML, pictures) is read through the pasteboard,
// as data: nothing is opened, loaded or run on the way.
// Thread contract: main thread only.
#include "platform/pasteboard/Pasteboard.h"

#include <QPointF>
#include <QVariantMap>
#include <memory>

class QDropEvent;
class QMimeData;

Q_DECLARE_METATYPE(std::shared_ptr<ui::Pasteboard>)

namespace ui {

class DragInfo
{
public:
    static const QString kSourceOperationMask;
    static const QString kPasteboard;
    static const QString kLocation;
    static const QString kFromThisProcess;

    // The info of a drag event (enter, move and drop events all are drop events), at the event's
    // position in the receiving widget.
    static QVariantMap fromEvent(const QDropEvent *event);
    static QVariantMap make(
        const QMimeData *data, const QPointF &location, Qt::DropActions allowed, bool fromThisProcess);

    // The general pasteboard as an info's pasteboard value, for a paste handed on as a drop (not
    // owned by the value).
    static QVariant generalPasteboardValue();
    // The pasteboard of an info (null when it has none).
    static Pasteboard *pasteboard(const QVariantMap &info);
    // Whether the source lets a drop copy: we only ever copy, so a source that allows nothing but a
    // move (it would delete what it handed over) is refused.
    static bool allowsCopy(const QVariantMap &info);
};

} // namespace ui
