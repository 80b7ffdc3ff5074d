#pragma once
// The mark of one selected node on the map's canvas: framed on the node, clear, not clipped, so
// its resize handle and comment button may reach past the node's corner. The blue frame is the
// border of the mark's own layer, which also draws the resize handle (a mark is one view), and
// the comment button is its one subview, told by its tag.
// Thread contract: main thread only.
#include "mindmap/SelContainLayer.h"
#include "platform/uikit/View.h"

class SelContainView : public ui::View
{
public:
    static constexpr int kCommentButtonTag = 1971;

    explicit SelContainView(const QRectF &frame = {});

    SelContainLayer &markLayer() const;
    // Null without a handle; it keeps its place at the lower right corner as the mark's size
    // changes.
    const std::shared_ptr<const ResizeHandleLook> &resizeHandle() const;
    void setResizeHandle(std::shared_ptr<const ResizeHandleLook> look);
    // Where the handle is drawn and pressed, in the mark's bounds coordinates; empty without one.
    QRectF resizeHandleRect() const;
};
