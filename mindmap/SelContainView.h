#pragma once
// The mark of one selected node on the map's canvas: framed on the node, clear, not clipped, so
// its resize handle and comment button may reach past the node's corner. The blue frame is the
// mark's own layer border, the resize handle a sublayer of that layer (a mark is one view), and
// the comment button its one subview, told by its tag.
// Thread contract: main thread only.
#include "mindmap/ResizeHandleLayer.h"
#include "platform/uikit/View.h"

class SelContainView : public ui::View
{
public:
    static constexpr int kCommentButtonTag = 1971;

    explicit SelContainView(const QRectF &frame = {});

    // The handle, null without one; it keeps its place at the lower right corner as the mark's
    // size changes.
    ResizeHandleLayer *resizeHandle() const;
    // Where the handle is drawn and pressed, in the mark's bounds coordinates; empty without one.
    QRectF resizeHandleRect() const;

    // What the parts were last placed for: the mark's size, the zoom, the handles' scale and
    // whether a handle is among them, with no comment button. A mark placed again on a node of
    // that size at that look keeps its parts as they lie. Any change of the mark's size through
    // the view, and any change of its parts (`forgetFit`), forgets it.
    bool isFittedFor(const QSizeF &size, qreal zoom, qreal scale, bool handle) const;
    void setFit(const QSizeF &size, qreal zoom, qreal scale, bool handle);
    void forgetFit() { m_fitted = false; }

protected:
    void boundsSizeChanged(const QSizeF &oldSize) override;

private:
    QSizeF m_fitSize;
    qreal m_fitZoom = 0;
    qreal m_fitScale = 0;
    bool m_fitHandle = false;
    bool m_fitted = false;
};
