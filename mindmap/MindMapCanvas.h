#pragma once
// The canvas of a mind map: a 1,000,000 x 1,000,000 point view that holds the map's nodes, the
// link records and their reverse map (all replaced whole by each load from the store), the
// selection entries, and the tiled view that draws them. The scroll view above it zooms it.
//
// Every gesture made on the map reaches the canvas's recognisers, and the canvas decides which of
// them may begin: a tap on a mark's handle or comment button belongs to that control; a double
// tap near an expand switch belongs to the switch; while the space bar is held, or after a long
// press, a drag moves the map under an open hand (except a long press on a selected node's resize
// handle, which leaves the drag to the resize); the mouse drag is refused on a read-only map,
// while text is typed and during the hand-drag.
// Thread contract: main thread only.
#include "mindmap/MindMapTree.h"
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/View.h"

#include <QList>

#include <initializer_list>

#include <memory>

class MindMapNote;
class MindMapScrollView;
class MindMapTiledView;

namespace ui {
class GestureRecognizer;
class LongPressGestureRecognizer;
class PanGestureRecognizer;
class TapGestureRecognizer;
}

// One selected node of the map, with its selection mark (none until marks are shown).
struct MindMapSelEntry
{
    std::shared_ptr<MindMapNote> note;
    std::shared_ptr<ui::View> view;
};

class MindMapCanvas : public ui::View, private ui::GestureRecognizerDelegate
{
public:
    static constexpr qreal kCanvasSide = 1000000;
    // A double tap this close to an expand switch (canvas points) is left to the switch.
    static constexpr qreal kSwitchMargin = 40;
    static constexpr double kLongPressSeconds = 0.6;
    // Edits that move nodes tell the outline beside the map this much later, once per burst.
    static constexpr int kRefreshDelayMs = 200;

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

    // Redraws `rect` (canvas points) after a change inside `node`'s subtree; the whole map when
    // that subtree has links, whose lines and labels reach outside it.
    void setNeedsDisplayInRect(const QRectF &rect, const std::shared_ptr<MindMapNote> &node);

    // Posts RefreshAfterDBChange {"topicid"} for the map's notebook `delayMs` later, so the views
    // beside the map reload; a new request replaces a pending one.
    void delayRefreshDB(int delayMs);
    // The same after kRefreshDelayMs, but only while the outline shows beside the map (the host's
    // mix mode): in the other modes no other view shows the notebook's tree.
    void refreshDBIfNeeded();

    // The recognisers (the scroll view's pan waits for the two pans to fail).
    const std::shared_ptr<ui::TapGestureRecognizer> &tapG() const { return m_tapG; }
    const std::shared_ptr<ui::TapGestureRecognizer> &dTapG() const { return m_dTapG; }
    const std::shared_ptr<ui::PanGestureRecognizer> &panG() const { return m_panG; }
    const std::shared_ptr<ui::PanGestureRecognizer> &panG2() const { return m_panG2; }

    // The hand-drag of the map, for the long press and the space-bar pan alike: the canvas point
    // under the pointer stays under it.
    void handleLongPress(ui::GestureRecognizer &recognizer);

    bool canBecomeFirstResponder() const override { return true; }
    // The node commands; going to a note's page needs a note on a page (or no focus node yet).
    bool canPerformAction(const ui::Action &action, void *sender) const override;
    // The open hand during a hand-drag and while the space bar is held.
    ui::Cursor cursorAtPoint(const QPointF &point) const override;

    // Posted {"syncIndex": 1} with the canvas when the set of selected notes changes.
    static inline const QString kMindMapSelChanged = QStringLiteral("MindMapSelChanged");

    // The selection in order, each node with its mark on the canvas.
    const QList<MindMapSelEntry> &selViewLst() const { return m_selViewLst; }
    // Replaces the selection (entries need only their node): nodes selected before keep their
    // order ahead of new ones; every collapsed branch above a node opens (stored in the notes
    // unless the map is read-only); each node gets a mark.
    void setSelViewLst(QList<MindMapSelEntry> entries);
    void setSelViewLst(QList<MindMapSelEntry> entries, bool sort);
    // Multi-selection (edit) mode, switched by the notebook pane: taps add or remove nodes.
    bool shiftMode() const { return m_shiftMode; }
    void setShiftMode(bool on) { m_shiftMode = on; }
    // The selected node when exactly one is selected.
    std::shared_ptr<MindMapNote> focusNote() const { return m_focusNote; }
    void emptySelection() { setSelViewLst({}); }
    // Moves every mark onto its node again, hiding those of nodes that no longer show.
    void refreshSelViews();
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
    bool spacePressed() const;
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer) override;
    bool gestureRecognizerShouldRecognizeSimultaneously(
        ui::GestureRecognizer *recognizer, ui::GestureRecognizer *other) override;
    // Whether `point` (canvas) lies on a mark's subview with one of `tags`.
    bool onMarkPart(const QPointF &point, std::initializer_list<int> tags) const;

    bool m_writing = false;
    MindMapScrollView *m_parentScrollView = nullptr;
    std::shared_ptr<MindMapTiledView> m_tiledView;
    QList<std::shared_ptr<MindMapNote>> m_notes;
    QList<MindMapLink> m_links;
    QHash<QString, QList<MindMapLink>> m_reverseMap;
    QList<MindMapSelEntry> m_selViewLst;
    std::shared_ptr<MindMapNote> m_focusNote;
    std::shared_ptr<ui::LongPressGestureRecognizer> m_longG;
    std::shared_ptr<ui::PanGestureRecognizer> m_panGSpace;
    std::shared_ptr<ui::PanGestureRecognizer> m_panG;
    std::shared_ptr<ui::PanGestureRecognizer> m_panG2;
    std::shared_ptr<ui::TapGestureRecognizer> m_tapG;
    std::shared_ptr<ui::TapGestureRecognizer> m_dTapG;
    QPointF m_dragStartPosition;
    bool m_shiftMode = false;
};
