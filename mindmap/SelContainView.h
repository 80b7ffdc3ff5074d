#pragma once
// The mark of one selected node on the map's canvas: framed on the node, clear, not clipped, so
// its resize handle and comment button may reach past the node's corner. Its subviews are told
// apart by tag: the blue frame, the resize handle and the comment button.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

class SelContainView : public ui::View
{
public:
    static constexpr int kFrameTag = 1981;
    static constexpr int kResizeHandleTag = 1976;
    static constexpr int kCommentButtonTag = 1971;

    explicit SelContainView(const QRectF &frame = {});
};
