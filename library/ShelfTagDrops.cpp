/*
 * Follows a drag over the shelf, keeps one tag row framed, and acts on that row's tag when the
 * drag ends. Both kinds of drag go through highlightAt, which sets the frame view and m_dropTag
 * together, and clearHighlight, which drops them together. An inside drag runs beginDrag, moveDrag
 * and endDrag and ends in a store edit; an outside one runs hover, then leave or drop, and only
 * posts notifications. The shelf and the tree are asked for again at each use, because either may
 * be absent by then.
 */
#include "library/ShelfTagDrops.h"

#include "base/AppServices.h"
#include "base/views/FileIntakeNotifications.h"
#include "library/BookTagRows.h"
#include "library/CvBookTagTableView.h"
#include "library/LibraryNotifications.h"
#include "model/CvBookTag.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewRenderer.h"

namespace {

// The section whose rows match infoLst() by index; rows of other sections are never framed.
constexpr int kTagSection = 1;

fnd::NotificationCenter &center()
{
    return fnd::NotificationCenter::defaultCenter();
}

// Resets the caller's pointer as well as detaching the view, so null alone means "not shown".
// dragging() and the creation test in highlightAt rely on that.
void removeView(std::shared_ptr<ui::View> &view)
{
    if (view)
        view->removeFromSuperview();
    view.reset();
}

} // namespace

ShelfTagDrops::ShelfTagDrops(
    const void *owner, std::function<ui::View *()> shelf, std::function<CvBookTagTableView *()> tree)
    : m_owner(owner)
    , m_shelf(std::move(shelf))
    , m_tree(std::move(tree))
{
}

// Both views were added to the shelf's view, so they are taken out of it here and not merely
// released.
ShelfTagDrops::~ShelfTagDrops()
{
    removeView(m_dragItem);
    removeView(m_dropItem);
}

// ---- Framing a tag row ----------------------------------------------------------------------------------

void ShelfTagDrops::highlightAt(const QPointF &point)
{
    // Calling an empty std::function throws, hence the test before each call.
    ui::View *shelf = m_shelf ? m_shelf() : nullptr;
    CvBookTagTableView *tree = m_tree ? m_tree() : nullptr;
    // Clearing here also takes away a frame left from before the tree closed.
    if (!shelf || !tree || !tree->window()) {
        clearHighlight();
        return;
    }
    const QPointF inTree = shelf->convertPointTo(point, tree);
    // The bounds test comes first, so a point beside the tree never reaches the row lookup.
    const std::optional<ui::IndexPath> path
        = tree->bounds().contains(inTree) ? tree->indexPathForRowAtPoint(inTree) : std::nullopt;
    ui::TableViewCell *cell = path ? tree->cellForRowAtIndexPath(*path) : nullptr;
    // The size test guards the at() below: with 3 entries, row 3 is refused.
    if (!path || path->section != kTagSection || path->row >= tree->infoLst().size() || !cell) {
        clearHighlight();
        return;
    }
    // The frame view is made once and then only moved from row to row, until clearHighlight
    // removes it.
    if (!m_dropItem) {
        m_dropItem = std::make_shared<ui::View>();
        m_dropItem->setBackgroundColor(Qt::transparent);
        // The frame lies over the row and must not take the input meant for what is below it.
        m_dropItem->setUserInteractionEnabled(false);
        m_dropItem->layer()->setBorderColor(Qt::blue);
        m_dropItem->layer()->setBorderWidth(kDropBorderWidth);
        shelf->addSubview(m_dropItem);
    }
    ui::View *content = cell->contentView();
    // The cell's own coordinates mean nothing to the shelf, which hosts the frame, so the
    // rectangle is converted.
    m_dropItem->setFrame(content->convertRectTo(content->bounds(), shelf));
    m_dropTag = tree->infoLst().at(path->row)->tag;
}

void ShelfTagDrops::clearHighlight()
{
    removeView(m_dropItem);
    m_dropTag.reset();
}

void ShelfTagDrops::setTreeBorder(bool on)
{
    if (CvBookTagTableView *tree = m_tree ? m_tree() : nullptr) {
        tree->layer()->setBorderColor(on ? QColor(Qt::blue) : QColor(Qt::transparent));
        tree->layer()->setBorderWidth(on ? kTreeBorderWidth : 0);
    }
}

// ---- Inside the window --------------------------------------------------------------------------------

void ShelfTagDrops::beginDrag(const store::RecordPtr &item, ui::View &content, const QPointF &point)
{
    ui::View *shelf = m_shelf ? m_shelf() : nullptr;
    if (!shelf || !item)
        return;
    // A picture left by a drag that never reached endDrag goes first; overwriting the pointer
    // would leave it in the shelf.
    removeView(m_dragItem);
    const QRectF frame = content.convertRectTo(content.bounds(), shelf);
    // Where inside the cell the press fell. With the cell at (100, 200) and a press at (130, 210)
    // this is (30, 10); a pointer later at (230, 260) puts the picture's corner at (200, 250), so
    // it does not jump under the pointer.
    m_dragStartOffset = point - frame.topLeft();
    const AppServices *services = AppServices::current();
    // Without services the picture is drawn at one pixel per point.
    const qreal scale = services ? services->getMainScreenScale() : 1;
    const QImage picture = ui::ViewRenderer(scale).renderToImage(content, scale);
    m_dragItem = std::make_shared<ui::ImageView>(ui::Image(picture, scale));
    m_dragItem->setFrame(frame);
    m_dragItem->setUserInteractionEnabled(false);
    ui::Layer *layer = m_dragItem->layer();
    layer->setShadowColor(Qt::gray);
    layer->setShadowRadius(kShadowRadius);
    layer->setShadowOpacity(kShadowOpacity);
    shelf->addSubview(m_dragItem);
    m_dragBookOrTopic = item;
    setTreeBorder(true);
}

void ShelfTagDrops::moveDrag(const QPointF &point)
{
    // beginDrag may have returned early, without a shelf or an item; the moves that follow then do
    // nothing.
    if (!m_dragItem)
        return;
    highlightAt(point);
    QRectF frame = m_dragItem->frame();
    frame.moveTopLeft(point - m_dragStartOffset);
    m_dragItem->setFrame(frame);
}

void ShelfTagDrops::endDrag(bool cancelled)
{
    removeView(m_dragItem);
    // Taken before clearHighlight resets m_dropTag. A cancelled drag gets null here, so it still
    // passes through the whole clean-up and stops at the test below.
    const std::shared_ptr<CvBookTag> tag = cancelled ? nullptr : m_dropTag;
    const store::RecordPtr item = m_dragBookOrTopic;
    clearHighlight();
    m_dragBookOrTopic.reset();
    setTreeBorder(false);
    if (!tag || !item)
        return;
    {
        // The block destroys the edit before the notification goes out, so listeners run outside
        // it.
        EditCommit edit;
        CvModelTool::sharedInstance()->addTag(tag->tagid(), { item });
    }
    center().post(notif::kRefreshTagOnShelf, m_owner);
}

// ---- From outside -------------------------------------------------------------------------------------

void ShelfTagDrops::hover(const QVariantMap &info)
{
    ui::View *shelf = m_shelf ? m_shelf() : nullptr;
    if (!shelf)
        return;
    // The location is in the window, while highlightAt expects the shelf's coordinates.
    const QPointF inWindow = info.value(ui::DragInfo::kLocation).toPointF();
    highlightAt(shelf->convertPointFrom(inWindow, nullptr));
}

void ShelfTagDrops::leave()
{
    clearHighlight();
}

void ShelfTagDrops::drop(const QVariantMap &info)
{
    // Must run before clearHighlight, which resets the tag. The tag travels as its base type
    // store::RecordPtr, and a receiver has to take it out of the variant as that type.
    if (m_dropTag)
        center().post(notif::kSwitchTag, m_owner,
            { { QStringLiteral("tag"), QVariant::fromValue(store::RecordPtr(m_dropTag)) } });
    clearHighlight();
    QList<QVariantMap> items;
    const QVariantMap dragged = info.value(QStringLiteral("draggingItems")).toMap();
    // When the key is present it wins, even with an empty list; the pasteboard is read only
    // without it.
    if (info.contains(QStringLiteral("draggingItems"))) {
        for (const QVariant &item : dragged.value(QStringLiteral("items")).toList())
            items << item.toMap();
    } else if (const ui::Pasteboard *pasteboard = ui::DragInfo::pasteboard(info)) {
        items = pasteboard->items();
    }
    QStringList files;
    // Items without a file URL, or whose file has an empty path, are skipped.
    for (const QVariantMap &item : std::as_const(items))
        if (item.contains(ui::PasteboardType::kFileURL))
            if (const QString path = ui::Pasteboard::fileOfItem(item).path; !path.isEmpty())
                files << path;
    center().post(notif::kOpenMultipleFiles, m_owner, { { QStringLiteral("files"), files } });
}
