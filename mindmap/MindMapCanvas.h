#pragma once
// The canvas of a mind map: a 1,000,000 x 1,000,000 point view that holds the map's nodes, the
// link records and their reverse map (all replaced whole by each load from the store), the
// selection entries, and the tiled view that draws them. The scroll view above it zooms it.
// Thread contract: main thread only.
#include "mindmap/MindMapTree.h"
#include "platform/uikit/View.h"

#include <QList>

#include <memory>

class MindMapNote;
class MindMapScrollView;
class MindMapTiledView;

// One selected node of the map, with its selection mark (none until marks are shown).
struct MindMapSelEntry
{
    std::shared_ptr<MindMapNote> note;
    std::shared_ptr<ui::View> view;
};

class MindMapCanvas : public ui::View
{
public:
    static constexpr qreal kCanvasSide = 1000000;

    explicit MindMapCanvas(const QRectF &frame = QRectF(0, 0, kCanvasSide, kCanvasSide));
    ~MindMapCanvas() override;

    // True while text is being typed on the canvas.
    bool writing() const { return m_writing; }
    void setWriting(bool writing) { m_writing = writing; }

    MindMapScrollView *parentScrollView() const { return m_parentScrollView; }
    void setParentScrollView(MindMapScrollView *view) { m_parentScrollView = view; }

    const std::shared_ptr<MindMapTiledView> &tiledView() const { return m_tiledView; }

    // The nodes in drawing order (later ones on top); the tiles see them after refreshTiles.
    const QList<std::shared_ptr<MindMapNote>> &notes() const { return m_notes; }
    void setNotes(QList<std::shared_ptr<MindMapNote>> notes);
    const QList<MindMapLink> &links() const { return m_links; }
    void setLinks(QList<MindMapLink> links);
    const QHash<QString, QList<MindMapLink>> &reverseMap() const { return m_reverseMap; }
    void setReverseMap(QHash<QString, QList<MindMapLink>> reverse);
    // Draws the tiles again from the current nodes and links (`rect` in canvas points, null: all).
    void refreshTiles(const QRectF &rect = {});

    // Posts RefreshAfterDBChange {"topicid"} for the map's notebook `delayMs` later, so the views
    // beside the map reload; a new request replaces a pending one.
    void delayRefreshDB(int delayMs);

    // Posted {"syncIndex": 1} with the canvas when the set of selected notes changes.
    static inline const QString kMindMapSelChanged = QStringLiteral("MindMapSelChanged");

    // The selection in order, each node with its mark on the canvas.
    const QList<MindMapSelEntry> &selViewLst() const { return m_selViewLst; }
    // Replaces the selection (entries need only their node): nodes selected before keep their
    // order ahead of new ones; every collapsed branch above a node opens (stored in the notes
    // unless the map is read-only); each node gets a mark.
    void setSelViewLst(QList<MindMapSelEntry> entries);
    void setSelViewLst(QList<MindMapSelEntry> entries, bool sort);
    // The selected node when exactly one is selected.
    std::shared_ptr<MindMapNote> focusNote() const { return m_focusNote; }
    // Sizes every mark for the current zoom (3 screen points of frame at any zoom).
    void updateZoomOfSelViewLst();
    // The scale the handle and button sizes divide by: sqrt(0.3 x zoom), 0.3 below 30 % zoom.
    qreal scaleForResize() const;
    // Rebuilds one mark's resize handle and comment button (none for an empty node; the button
    // only for a single node above 20 % zoom that does not show its question side).
    void updateResizeBarForView(ui::View &mark, const std::shared_ptr<MindMapNote> &node, bool multi);
    QList<std::shared_ptr<MindMapNote>> getNoteArrayInSelection() const;
    // The selected nodes none of whose ancestors is selected, in selection order.
    QList<std::shared_ptr<MindMapNote>> getTopNoteArrayInSelection() const;

private:
    qreal zoomScale() const;

    bool m_writing = false;
    MindMapScrollView *m_parentScrollView = nullptr;
    std::shared_ptr<MindMapTiledView> m_tiledView;
    QList<std::shared_ptr<MindMapNote>> m_notes;
    QList<MindMapLink> m_links;
    QHash<QString, QList<MindMapLink>> m_reverseMap;
    QList<MindMapSelEntry> m_selViewLst;
    std::shared_ptr<MindMapNote> m_focusNote;
};
