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

    const QList<MindMapSelEntry> &selViewLst() const { return m_selViewLst; }
    void setSelViewLst(QList<MindMapSelEntry> entries);

private:
    bool m_writing = false;
    MindMapScrollView *m_parentScrollView = nullptr;
    std::shared_ptr<MindMapTiledView> m_tiledView;
    QList<std::shared_ptr<MindMapNote>> m_notes;
    QList<MindMapLink> m_links;
    QHash<QString, QList<MindMapLink>> m_reverseMap;
    QList<MindMapSelEntry> m_selViewLst;
};
