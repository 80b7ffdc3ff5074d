#pragma once
// A drop target of the touch interface (the root, the study workspace, the shelf and the panes
// under them). Drags into the window carry a drag info dictionary built anew for every drag
// event:
//   "draggingSourceOperationMask"  int: the operations the source allows (Qt::DropActions)
//   "draggingPasteboard"           QObject* of the drag's QMimeData (valid during the call only)
//   "draggingLocation"             QPointF: the drag location in the host view's coordinates
//   "draggingFromSelection"        bool: the drag is the reader's selection dragged out
//   "draggingFromWeb"              bool: the drag comes from the in-app browser's web view
// Thread contract: main thread only.
#include <QVariantMap>

class CvUIDragProcess
{
public:
    virtual ~CvUIDragProcess() = default;
    // The target that accepts the drag at its location, or null.
    virtual CvUIDragProcess *checkDragging(const QVariantMap &info) = 0;
    // The drag left this target.
    virtual void exitDragging(const QVariantMap &info) = 0;
    // Whether the drop was taken.
    virtual bool performDragOperation(const QVariantMap &info) = 0;
};
