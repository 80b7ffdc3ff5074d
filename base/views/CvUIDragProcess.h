#pragma once
// A drop target of the touch interface (the root, the study workspace, the shelf and the panes
// under them). Drags into the window carry a drag info dictionary built anew for every drag
// event:
//   "draggingSourceOperationMask"  int: the operations the source allows (Qt::DropActions)
//   "draggingPasteboard"           std::shared_ptr<ui::Pasteboard> over the drag's data (valid during
//                                  the call only; ui::DragInfo::pasteboard reads it)
//   "draggingLocation"             QPointF: the drag location in the host view's coordinates
//   "draggingFromThisProcess"      bool: the drag began in a window of this program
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
