#pragma once
// What moves with the pointer while nodes are dragged on the canvas: one node view per dragged
// node (MindMapNoteView subviews) and the dragged subtree's connection lines (MindMapPathLayer
// sublayers of pathRootLayer), above the tiles. The dragging code makes it with the dragged node's
// subtree bounds as its frame, adds the views and line layers, and calls updateAnimation after
// each move or re-layout of the dragged nodes.
// Thread contract: main thread only.
#include "platform/uikit/Layer.h"
#include "platform/uikit/View.h"

#include <QList>

#include <memory>

class MindMapNote;

class MindMapNoteFloatView : public ui::View
{
public:
    explicit MindMapNoteFloatView(const QRectF &frame = {});

    // The dragged node (root of the dragged subtree).
    const std::shared_ptr<MindMapNote> &note() const { return m_note; }
    void setNote(std::shared_ptr<MindMapNote> note) { m_note = std::move(note); }
    // Holds the line layers, in the float view's coordinates.
    const ui::LayerPtr &pathRootLayer() const { return m_pathRootLayer; }
    const ui::ViewPtr &borderView() const { return m_borderView; }
    void setBorderView(ui::ViewPtr view) { m_borderView = std::move(view); }
    const ui::ViewPtr &selView() const { return m_selView; }
    void setSelView(ui::ViewPtr view) { m_selView = std::move(view); }
    // The other selected nodes dragged along (empty when none).
    const QList<std::shared_ptr<MindMapNote>> &groupnotes() const { return m_groupnotes; }
    void setGroupnotes(QList<std::shared_ptr<MindMapNote>> notes) { m_groupnotes = std::move(notes); }
    qint64 indexInGroup() const { return m_indexInGroup; }
    void setIndexInGroup(qint64 index) { m_indexInGroup = index; }

    // Each node view takes its node's frame relative to this view; each line layer whose note id
    // matches a line of the dragged subtree takes that line's new path. Layers are neither added
    // nor removed: a line without its layer is not drawn.
    void updateAnimation();

private:
    std::shared_ptr<MindMapNote> m_note;
    ui::LayerPtr m_pathRootLayer;
    ui::ViewPtr m_borderView;
    ui::ViewPtr m_selView;
    QList<std::shared_ptr<MindMapNote>> m_groupnotes;
    qint64 m_indexInGroup = 0;
};
