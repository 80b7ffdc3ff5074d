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
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/View.h"

#include <QList>
#include <QVariantMap>

#include <functional>
#include <initializer_list>
#include <optional>

#include <memory>

class CvBookNote;
class MindMapHost;
class MindMapNote;
class MindMapNoteFloatView;
class MindMapScrollView;
class MindMapTiledView;
class NoteTitleBackView;
class SelContainView;

namespace ui {
class AlertController;
class GestureRecognizer;
class Label;
class LongPressGestureRecognizer;
class PanGestureRecognizer;
class ShapeLayer;
class TapGestureRecognizer;
class TextView;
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
    bool writing() const { return m_writing || m_editBackView; }
    void setWriting(bool writing) { m_writing = writing; }

    MindMapScrollView *parentScrollView() const { return m_parentScrollView; }
    void setParentScrollView(MindMapScrollView *view) { m_parentScrollView = view; }
    // The host of the map the canvas lies in (MindMapScrollView::setHost); null: none.
    void setHost(MindMapHost *host) { m_host = host; }
    MindMapHost *host() const { return m_host; }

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

    // ---- Taps (MindMapCanvasTaps.cpp) ----------------------------------------------------------
    // The timed steps of a tap, in milliseconds.
    static constexpr int kToggleBarDelayMs = 400;
    static constexpr int kLinkFlashMs = 500;
    static constexpr int kUnlockDoubleClickMs = 500;
    static constexpr int kBookTipsDelayMs = 200;
    static constexpr int kOpenNoteDelayMs = 100;
    static constexpr int kEditDelayMs = 500;
    static constexpr int kSelChangeDelayMs = 400;
    // A click opens the node menu this much later, so that the second click of a double click
    // reaches the map rather than closing the menu.
    static constexpr int kClickMenuDelayMs = 300;
    // A click on a node's label less than this long after the node's menu went away edits it.
    static constexpr double kSecondClickSeconds = 1.0;
    // Nodes whose left edges lie this close count as one column for the rubber band's order.
    static constexpr qreal kRubberBandColumn = 500;

    // A click: ends the editor when one is open, else answers it by region (tapPoint) and, when it
    // met nothing, shows or hides the reader's bars kToggleBarDelayMs later (a double click
    // cancels that). With the shift key held the multi-selection mode starts first.
    void handleTapGesture(ui::GestureRecognizer &recognizer);
    // A double click: edits the clicked label, opens the note elsewhere, or makes a new note on
    // an empty spot; in multi-selection it leaves that mode.
    void handleDTapGesture(ui::GestureRecognizer &recognizer);
    bool rightMouseDown(ui::Event &event) override;
    // The point's answer, by region from the topmost node down: its expand switch (40 points
    // around), a link mark, its page badge, its audio mark, or its body (selection and, with
    // `menu`, the node menu); on an empty spot the selection clears or the link menu opens.
    // True when the click did something.
    bool tapPoint(const QPointF &point, bool menu);
    // A double click on the study workspace (a point in its view): edits the label under it.
    void doubleClickRidovezuze(const QPointF &boardPoint);
    // The rubber band while it is drawn (an empty rectangle takes it away), and the selection it
    // makes: nodes read column by column, top to bottom within kRubberBandColumn.
    void setSelectionRect(const QRectF &rect);
    void selectNotesByRect(const QRectF &rect);
    const std::shared_ptr<ui::View> &selectionView() const { return m_selectionView; }
    // Collapses or expands `node` (one undo step): collapsing closes every descendant too.
    void toggleNode(const std::shared_ptr<MindMapNote> &node);
    // The frame flashed around a tapped link mark (null when none shows).
    const std::shared_ptr<ui::View> &linkFlashView() const { return m_linkFlashView; }
    // Where the last node menu was shown, in the study workspace's view.
    QRectF lastContextMenuRect() const { return m_lastContextMenuRect; }
    void setFocusNote(const std::shared_ptr<MindMapNote> &node) { m_focusNote = node; }
    // The timed steps.
    void delayToggleBar();
    void delayCloseLinkFlash();
    void unlockDoubleClick();
    void delayShowBookTips();
    void delayExpandBoard();

    // ---- The node menu and its commands (MindMapCanvasMenu.cpp) ---------------------------------
    // The focus node's menu: card, voice, colour, tags, merge, unmerge, link, cut, look-up,
    // delete, paste or copy and Focus, each by what the note allows and holds.
    std::shared_ptr<ui::PopupMenu> createMenuForNote(const std::shared_ptr<CvBookNote> &note);
    // "Delete card" and "Delete tree", of the focus node or (`multi`) of the selection.
    std::shared_ptr<ui::PopupMenu> createDeleteMenu(bool multi);
    // The delete menu the last delHighlight showed (null before any).
    const std::shared_ptr<ui::PopupMenu> &deleteMenu() const { return m_deleteMenu; }
    // Deletes a leaf at once; for a node with children shows the delete menu over it.
    void delHighlight();
    // A command named by the map's keys ("EditDeleteNote", "EditAddTitle", "EditAddText", ...).
    void doCommand(const QString &command);
    // The note in the card editor, or in its book; the book's comment with the note line.
    void noteHighlight();
    void gotoHighlight();
    void gotoComment();
    // Records a voice comment for the focus note.
    void addAudio();
    // The colour picker and the tag editor for the focus note, pointing at the menu's place.
    void goPalette();
    void editHashtags();
    // The notebook pane copies the selection as links, or cuts it.
    void linkNoteTo();
    void moveNoteTo();
    // The reader pane's notebook chooser copies the focus note into another notebook.
    void copyNoteTo();
    // The clipboard's text, picture, file or note link is added to the focus note.
    void pasteToNote();
    // Makes the focus node the notebook's focus (opening it): the map shows only its subtree.
    void focusCurrentNote();
    // Looks the note's question (else its excerpt) up on the web in the language it is written
    // in; with `update` the open research page follows it instead.
    void goWikiNote(bool update = false);
    // The question part when it is text, else the excerpt (empty: nothing to look up).
    static QString lookUpText(const CvBookNote &note);
    // Posts OpenBookDigestView with `info` and {"FromNotebook": true}.
    void delayOpenBookDigest(const QVariantMap &info);

    // ---- Dragging on the canvas (MindMapCanvasDragging.cpp) -------------------------------------
    // A drop this close (canvas points) to a shown node makes the dragged node its child.
    static constexpr qreal kAddChildMargin = 80;
    // A drop this close (points of the pane) to the float label makes the dragged node a root.
    static constexpr qreal kFloatLabelMargin = 20;
    // The width a resize gives a node, and how far a drag near the pane's edges scrolls per event.
    static constexpr qreal kMinResizeWidth = 300;
    static constexpr qreal kMaxResizeWidth = 1500;
    static constexpr qreal kEdgeScroll = 10;
    static constexpr int kReadOnlyHudMs = 2000;
    static constexpr int kExpandBoardDelayMs = 200;
    static constexpr int kTempFloatMs = 600;
    static constexpr int kRemoveFloatMs = 1000;

    // The pointer drag of panG (and panG2): a press on a node lifts it with its shown subtree (and,
    // when it is selected, the other selected editable nodes) into a floating copy that a drop
    // turns into a root (over the float label), a child of the last shown node within
    // kAddChildMargin, a re-ordered sibling or a moved root; a press on a selected node's resize
    // handle changes the width and text scale of every selected node; a press on the empty canvas
    // draws a rubber band that selects the nodes it touches, scrolling near the pane's edges. Each
    // drop is one undo step, and the dragged nodes end selected. A drag whose end comes without a
    // touch changes nothing and puts everything back.
    void handlePanGesture(ui::GestureRecognizer &recognizer);
    // A copy of `node`'s parent with its shown subtree (outlines only, `node` hidden), shown while
    // the siblings settle after a re-order.
    std::shared_ptr<MindMapNoteFloatView> createParentFloat(const std::shared_ptr<MindMapNote> &node);
    // The notebook pane's labels: the float drop label, the delete label and the drag tooltip; the
    // tooltip's superview is the view the labels and the scroll edges are measured in.
    void setDragLabels(std::shared_ptr<ui::Label> floatBtn, std::shared_ptr<ui::Label> deleteBtn,
        std::shared_ptr<ui::Label> tooltip);
    const std::shared_ptr<ui::Label> &floatBtnView() const { return m_floatBtnView; }
    const std::shared_ptr<ui::Label> &deleteBtnView() const { return m_deleteBtnView; }
    const std::shared_ptr<ui::Label> &tooltipView() const { return m_tooltipView; }
    bool draggingNote() const { return m_draggingNote; }
    bool draggingSize() const { return m_draggingSize; }
    // The floating copy while a node is dragged or resized (null otherwise), the parent's copy
    // while a re-order settles, and the line from the old parent to the floating node.
    const std::shared_ptr<MindMapNoteFloatView> &floatView() const { return m_floatView; }
    const std::shared_ptr<MindMapNoteFloatView> &tempFloat() const { return m_tempFloat; }
    const std::shared_ptr<ui::ShapeLayer> &floatShapeLayer() const { return m_floatShapeLayer; }
    void delayCloseTempFloat();

    // ---- Links and smart zoom (MindMapCanvasLinks.cpp) ------------------------------------------
    // A click this close to a link line (screen points) touches it.
    static constexpr qreal kLinkHitDistance = 20;
    // The links whose line passes within kLinkHitDistance on screen of the point (canvas), in
    // link order; beyond a line's end the distance is to the nearer node centre, and links into
    // collapsed or hidden branches are never touched.
    QList<MindMapLink> tapLinks(const QPointF &point) const;
    // The links under the last click on an empty spot.
    const QList<MindMapLink> &tappingLinks() const { return m_tappingLinks; }
    // How a link runs on screen ("From left to right" and the like; a tie reads vertically).
    static QString linkDirection(const MindMapLink &link);
    // Two items per link, in link order: give it a label, delete it.
    QList<ui::PopupMenu::Item> linkMenuItems(const QList<MindMapLink> &links);
    // Takes out the first link comment of the source that names the target (one undo step).
    void deleteLink(const MindMapLink &link);
    // Asks for the link's label; the text given (empty: the bare link) is stored in one undo step.
    void annotateLink(const MindMapLink &link);
    void annotateLink(const std::shared_ptr<MindMapNote> &source, const std::shared_ptr<MindMapNote> &target,
        const QString &text);
    // The alert of the last annotateLink (null before any).
    const std::shared_ptr<ui::AlertController> &linkAlert() const { return m_linkAlert; }
    // Smart zoom at a window point over the map: below 100 % to 100 %, else to 20 %, the point
    // staying under the pointer. False (nothing changes) for a point outside the map.
    bool SmartZoomFromWindow(const QPointF &windowPoint);
    bool smartMagnify(ui::Event &event) override;

    // ---- Arranging and neighbours (MindMapCanvasArrange.cpp) -----------------------------------
    static constexpr qreal kArrangeGap = 50;
    static constexpr int kArrangeReloadDelayMs = 200;
    // Lays the roots among `nodes` whose notes may be edited out anew, each with its subtree, in
    // columns filling a square around their centre, in the notebook's root order (one undo step).
    void arrangeNotes(const QList<std::shared_ptr<MindMapNote>> &nodes);
    void arrangeSelection();
    // More than one selected node is a root.
    bool arrangeable() const;
    // The neighbour of `node` (null: nothing focused) on one side: the tree step the layout makes
    // meaningful, else the nearest shown, undimmed node on that side, straight ahead counting
    // more; the node itself (or, for null, the first node) when that side is empty.
    std::shared_ptr<MindMapNote> leftNeighborOf(const std::shared_ptr<MindMapNote> &node) const;
    std::shared_ptr<MindMapNote> rightNeighborOf(const std::shared_ptr<MindMapNote> &node) const;
    std::shared_ptr<MindMapNote> topNeighborOf(const std::shared_ptr<MindMapNote> &node) const;
    std::shared_ptr<MindMapNote> bottomNeighborOf(const std::shared_ptr<MindMapNote> &node) const;

    // ---- Editing text in place (MindMapCanvasEditing.cpp) -------------------------------------
    // The editor while text is typed, else null.
    const std::shared_ptr<NoteTitleBackView> &editBackView() const { return m_editBackView; }
    void clearEditBackView();
    // Ends the open editor, storing its text.
    void endEditing();
    // Edits the label under the point (canvas) kEditDelayMs later, when it lies on the visible
    // map, on text, of a note that may be edited.
    void startEditAtPoint(const QPointF &point);
    // Edits the focus node's last clicked label now; the next edit without a click is the title's.
    void titleHighlight();
    // Opens the editor over `node`'s last clicked label (its title when none), storing the text of
    // an editor already open.
    void beginEditNote(const std::shared_ptr<MindMapNote> &node, bool firstCreate = false);
    // Stores the text of `node`'s part `subIndex` (1 or less the title, 2 the excerpt, 3 + i
    // comment i, comment count + 3 a new comment) in one undo step, unless nothing changed. An
    // emptied title of an otherwise empty note deletes the note; an excerpt is never emptied.
    void setNoteTitle(ui::TextView *textView, const std::shared_ptr<MindMapNote> &node, int subIndex);
    // The index in the stored excerpt (its emphasis with two-character markers) of a character
    // index in the drawn excerpt.
    static int correctLabelClickIndex(const QString &text, int index);
    // A new 400 x 150 note at the point (canvas), one undo step; with `edit` its title editor
    // opens. Null on a read-only map or without a store.
    std::shared_ptr<MindMapNote> createNewGroup(const QPointF &point, bool edit = true);
    // The author deletions pass on: the signed-in user in a discussion notebook, else empty.
    QString authorForWriting() const;

    // ---- Deleting, colouring and the selection's operations (MindMapCanvasOperations.cpp) -----
    // Deletes the focus node's note; its children take its place in its parent's order.
    void deleteCard();
    // Asks (counting the node and its whole subtree), then deletes the focus node's subtree; in a
    // discussion notebook only the user's own notes go.
    void deleteTree();
    // The alert of the last deletion that asked (null before any).
    const std::shared_ptr<ui::AlertController> &deleteAlert() const { return m_deleteAlert; }
    // The focus node's colour from slot 0-3 of the recently used colours; its fill type stays.
    void setColorType(int slot);
    void highStyleColor0() { setColorType(0); }
    void highStyleColor1() { setColorType(1); }
    void highStyleColor2() { setColorType(2); }
    void highStyleColor3() { setColorType(3); }
    // "tarnel-annotation" + the fill digit (none for a negative fill) + the colour's hex digit.
    static QString getHighlightStyleFromColorType(int color, int fillType);
    // Deletes the selected notes, collapsed ones with their subtrees; asks when two or more go.
    void multiDelete();
    // Deletes the selected notes alone (children move up); asks when two or more go.
    void deleteMultiCard();
    void deleteMultiCard(bool autoDeleteTree);
    // Deletes the top selected nodes with their subtrees, without asking.
    void deleteMultiTree();
    // Hides the top selected nodes with their subtrees.
    void multiHide();
    // Opens or closes every note with children in the top selected nodes' subtrees.
    void multiExpandOrCollapse(bool expand);
    // A new note as the last child of the one selected node (`child`), else as its next sibling (a
    // root's first child), selected with its title editor open. Null unless one node is selected.
    std::shared_ptr<MindMapNote> newChildOrSibling(bool child);
    // Offers the colour picker for the selected notes, pointing at `sender`.
    void multiColor(ui::View *sender);
    // Offers the notebook chooser at `sender` (the focus node when null) that copies the top
    // selected nodes' notes into another notebook.
    void multiCopyTo(ui::View *sender);

    // ---- Grouping and merging (MindMapCanvasGrouping.cpp) ---------------------------------------
    // A new note at the first top selected node's place: the top selected nodes become its
    // children (its title editor opens), or with `merge` every selected node is merged into it.
    // Null when nothing is selected.
    std::shared_ptr<MindMapNote> multiGroup(bool merge);
    // Merges every note below the first selected node into it.
    void mergeChildren();
    // Splits the focus node's note into the notes merged into it.
    void unmerge();

private:
    // The dragging steps (MindMapCanvasDragging.cpp).
    void panBegan(ui::GestureRecognizer &recognizer, ui::View *host);
    void panChanged(ui::GestureRecognizer &recognizer, ui::View *host, const QRectF &floatRect);
    void panEnded(ui::GestureRecognizer &recognizer, ui::View *host, const QRectF &floatRect);
    ui::View *dragHostView() const;
    // The tooltip 60 points above the pointer (below it near the top), in `background` with the
    // text of `textKey`; a hidden tooltip shows only when `mayShow`.
    void placeTooltip(
        const QPointF &hostPoint, const QColor &background, const char *textKey, bool mayShow = true);
    std::optional<QPointF> edgeScrollOffset(const QPointF &hostPoint, ui::View *host) const;
    // The last shown node in drawing order whose frame grown by kAddChildMargin holds `point`.
    std::shared_ptr<MindMapNote> dropTargetAt(const QPointF &point) const;
    void dropDragged(const QPointF &point, const QPointF &hostPoint, const QRectF &floatRect);
    void commitResize(const QPointF &point);
    // Shows the dragged nodes again and lets the floating copy go (removed kRemoveFloatMs later).
    void endDrag();
    QSizeF resizedSize(const QPointF &point) const;
    enum class Side { Left, Right, Top, Bottom };
    std::shared_ptr<MindMapNote> neighborOf(const std::shared_ptr<MindMapNote> &node, Side side) const;
    void showLinkMenu(const QPointF &point);
    // The notebook an edit of `node` belongs to: its note's, else the map's.
    QString topicOfEdit(const std::shared_ptr<MindMapNote> &node) const;
    // Asks whether `count` notes may go; only the first button runs `confirmed`.
    void confirmDelete(int count, std::function<void()> confirmed);
    void deleteTreeOf(const QString &noteid);
    // After an edit that adds, removes or hides nodes: the map rebuilds from the store and tells
    // the views beside it.
    void reloadAfterEdit();
    // The view menus and editors lie over: the study workspace's, else the window.
    ui::View *boardView() const;
    // The last menu's place in the window.
    QRectF menuRectInRoot() const;
    qreal zoomScale() const;
    bool spacePressed() const;
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer) override;
    bool gestureRecognizerShouldRecognizeSimultaneously(
        ui::GestureRecognizer *recognizer, ui::GestureRecognizer *other) override;
    // Whether `point` (canvas) lies on a mark's comment button, or on a mark's resize handle.
    bool onCommentButton(const QPointF &point) const;
    bool onResizeHandle(const QPointF &point) const;

    bool m_writing = false;
    MindMapScrollView *m_parentScrollView = nullptr;
    std::shared_ptr<MindMapTiledView> m_tiledView;
    QList<std::shared_ptr<MindMapNote>> m_notes;
    QList<MindMapLink> m_links;
    QHash<QString, QList<MindMapLink>> m_reverseMap;
    QList<MindMapSelEntry> m_selViewLst;
    // Marks of earlier selections, off the canvas, kept to mark the next one: selecting and
    // clearing thousands of notes by turns re-places marks instead of making them anew and giving
    // their memory back each time. At most kSpareMarks (under half a KB each), gone with the
    // canvas.
    static constexpr qsizetype kSpareMarks = 4096;
    QList<std::shared_ptr<SelContainView>> m_spareMarks;
    std::shared_ptr<MindMapNote> m_focusNote;
    std::shared_ptr<ui::LongPressGestureRecognizer> m_longG;
    std::shared_ptr<ui::PanGestureRecognizer> m_panGSpace;
    std::shared_ptr<ui::PanGestureRecognizer> m_panG;
    std::shared_ptr<ui::PanGestureRecognizer> m_panG2;
    std::shared_ptr<ui::TapGestureRecognizer> m_tapG;
    std::shared_ptr<ui::TapGestureRecognizer> m_dTapG;
    QPointF m_dragStartPosition;
    bool m_shiftMode = false;
    bool m_lockDoubleClick = false;
    QRectF m_lastContextMenuRect;
    QVariantMap m_delayShowBookTipInfo;
    std::shared_ptr<ui::View> m_selectionView;
    std::shared_ptr<ui::View> m_linkFlashView;
    std::shared_ptr<NoteTitleBackView> m_editBackView;
    // Where a pending node menu opens (the study workspace's view) and for which node.
    QRectF m_pendingMenuRect;
    std::weak_ptr<MindMapNote> m_pendingMenuNode;
    quint64 m_doubleClickObserver = 0;
    QList<MindMapLink> m_tappingLinks;
    std::shared_ptr<ui::AlertController> m_linkAlert;
    std::shared_ptr<ui::AlertController> m_deleteAlert;
    std::shared_ptr<ui::PopupMenu> m_deleteMenu;
    // A drag under way.
    bool m_draggingNote = false;
    bool m_draggingSize = false;
    std::optional<QPointF> m_draggingPoint;
    std::shared_ptr<ui::Label> m_floatBtnView;
    std::shared_ptr<ui::Label> m_deleteBtnView;
    std::shared_ptr<ui::Label> m_tooltipView;
    std::shared_ptr<MindMapNoteFloatView> m_floatView;
    std::shared_ptr<MindMapNoteFloatView> m_tempFloat;
    std::shared_ptr<ui::ShapeLayer> m_floatShapeLayer;
    QPointF m_panStartOffset;
    QPointF m_panStartResize;
    qreal m_panStartFontScale = 1;
    qreal m_panStartHeight = 1;
    // The resized node's size and text scale before the drag, put back when it ends without a drop.
    QSizeF m_resizeStartSize;
    qreal m_resizeStartHeightScale = 0;
    MindMapHost *m_host = nullptr;
};
