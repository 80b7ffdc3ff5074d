#pragma once
// Dragging onto the tags of the shelf's category panel.
//
// Inside the window: a book of the book grid or a notebook card of the chooser, pressed and dragged
// with the mouse, floats under the pointer as a picture of its cell; the tag row under the pointer
// is framed in blue. Let go on a tag row, the item takes the tag (once: a tag it has stays single)
// and "RefreshTagOnShelf" is posted; let go anywhere else, nothing changes.
//
// From outside the window: files dragged over the shelf frame the tag row under the pointer; on
// the drop "SwitchTag" {tag} makes that tag the library's filter first (when one was framed), then
// "OpenMultipleFiles" {files} imports every local file the drag names (the list may be empty), so
// the files arrive in the tag. The shelf takes outside drops on its books and notebooks tabs only.
// Thread contract: main thread only.
#include "platform/store/Record.h"

#include <QPointF>
#include <QVariantMap>

#include <functional>
#include <memory>

class CvBookTag;
class CvBookTagTableView;
namespace ui {
class View;
}

class ShelfTagDrops
{
public:
    static constexpr qreal kDropBorderWidth = 2;
    static constexpr qreal kTreeBorderWidth = 1.5;
    static constexpr qreal kShadowRadius = 5;
    static constexpr qreal kShadowOpacity = 0.5;

    // `owner` posts the notifications; `shelf` answers the shelf's view (the pictures' host) and
    // `tree` the tag tree while it shows (null otherwise).
    ShelfTagDrops(
        const void *owner, std::function<ui::View *()> shelf, std::function<CvBookTagTableView *()> tree);
    ~ShelfTagDrops();
    ShelfTagDrops(const ShelfTagDrops &) = delete;
    ShelfTagDrops &operator=(const ShelfTagDrops &) = delete;

    // ---- Inside the window (points in the shelf's view) ------------------------------------------
    // The drag of `item` (a CvBook or CvTopic record) starts at `point`; `content` is its cell's
    // content view, whose picture follows the pointer.
    void beginDrag(const store::RecordPtr &item, ui::View &content, const QPointF &point);
    void moveDrag(const QPointF &point);
    // Let go (or cancelled): a framed tag goes onto the item.
    void endDrag(bool cancelled);
    bool dragging() const { return bool(m_dragItem); }
    ui::View *dragPicture() const { return m_dragItem.get(); }

    // ---- From outside (the drag info's "draggingLocation" is in the window) -----------------------
    void hover(const QVariantMap &info);
    void leave();
    void drop(const QVariantMap &info);

    // The framed tag row's frame in the shelf's view while one is framed, and its tag.
    ui::View *dropHighlight() const { return m_dropItem.get(); }
    const std::shared_ptr<CvBookTag> &dropTag() const { return m_dropTag; }

private:
    // Frames the tag row under `point` (the shelf's view) or clears the frame.
    void highlightAt(const QPointF &point);
    void clearHighlight();
    void setTreeBorder(bool on);

    const void *m_owner;
    std::function<ui::View *()> m_shelf;
    std::function<CvBookTagTableView *()> m_tree;
    std::shared_ptr<ui::View> m_dragItem;
    QPointF m_dragStartOffset;
    store::RecordPtr m_dragBookOrTopic;
    std::shared_ptr<ui::View> m_dropItem;
    std::shared_ptr<CvBookTag> m_dropTag;
};
