#pragma once
// The drawing child of a node view: draws the view's node at the view's place (canvas coordinates
// shifted by the node's frame origin). On the main thread, so text comes out as strings and a rich
// comment shows only when its picture is already on disk.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

class MindMapNoteView;

class MindMapNoteDrawView : public ui::View
{
public:
    explicit MindMapNoteDrawView(const QRectF &frame = {});

    // The node view that owns this child (not held: the owner drops the child before it goes).
    MindMapNoteView *noteView() const { return m_noteView; }
    void setNoteView(MindMapNoteView *view) { m_noteView = view; }

    void drawRect(QPainter &painter, const QRectF &rect) override;

private:
    MindMapNoteView *m_noteView = nullptr;
};
