// The tag tree edited like an outline: indent under the previous sibling, outdent adopting the
// following siblings, a new group (named in place, removed again when its first name is empty), a
// move at every step of a drag, renames (refusing another tag's exact name), the delete of a tag
// with its sub-tags after a question, and the row menu's commands. Every change is committed
// before the call returns.
#include "library/CvBookTagTableView.h"

#include "base/Localized.h"
#include "base/SenderKey.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/DeleteTreeAlert.h"
#include "library/BookTagTreeHost.h"
#include "library/CvBookTagTableCell.h"
#include "library/LibraryNotifications.h"
#include "library/TagTitleEditView.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookTag.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Uuid.h"
#include "platform/store/Context.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Window.h"

namespace {

// Names the delayed opening of the name editor; a new group and a rename both schedule it under
// this same key and sender.
const QByteArray kBeginEdit = QByteArrayLiteral("beginEditTag:");

} // namespace

// Returns true only when a new group had to be made, and false after a plain indent as well as
// when nothing changed. The swipe handler relies on this: on true it looks for the swiped row one
// place lower and leaves the room below the rows to the name editor.
bool CvBookTagTableView::increaseLevel(const QString &tagId)
{
    if (!m_rows.isLoaded())
        loadTags();
    const int i = m_rows.visibleIndex(tagId);
    if (i < 0)
        return false;
    BookTagRow *unfold = nullptr;
    switch (m_rows.indent(tagId, &unfold)) {
    case BookTagRows::IndentResult::Nothing:
        return false;
    case BookTagRows::IndentResult::NeedsGroup:
        // With i = 0 the new group takes row 0, the tag slides to row 1 and then becomes the
        // group's child.
        createGroupFor(i, true);
        return true;
    case BookTagRows::IndentResult::Indented:
        break;
    }
    updateDirty();
    reloadTagRows({ i - 1, i });
    // The indent can hand back a row that has to be opened; this waits until the new level is
    // stored and the two rows are redrawn.
    if (unfold && unfold->tag)
        expandOrCollapseTag(unfold->tag);
    return false;
}

// An unknown or hidden tag, or one the tree refuses to outdent, leaves everything as it was, with
// no redraw.
void CvBookTagTableView::decreaseLevel(const QString &tagId)
{
    if (!m_rows.isLoaded())
        loadTags();
    const int i = m_rows.visibleIndex(tagId);
    if (i < 0 || !m_rows.outdent(tagId))
        return;
    updateDirty();
    // Levels of the row, its subtree and the adopted siblings changed: their stripes redraw.
    reloadData();
    refreshSelection();
    const BookTagRowPtr row = m_rows.row(tagId);
    // The row is opened whenever it has children, since siblings it has just adopted would
    // otherwise vanish into a folded tag.
    if (row && BookTagRows::hasChildren(*row->tag) && BookTagRows::isFolded(*row->tag))
        expandOrCollapseTag(row->tag);
}

// Puts an untitled group at visible row n and opens its name editor a moment later. With increase
// set, the tag that stood at n is then indented beneath it.
void CvBookTagTableView::createGroupFor(int n, bool increase)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto context = tool ? tool->managedObjectContext() : nullptr;
    if (!context)
        return;
    // Fetched before the insert, because afterwards row n is the new group and no longer the tag
    // to indent.
    const BookTagRowPtr other = n >= 0 && n < m_rows.visible().size() ? m_rows.visible()[n] : nullptr;
    auto tag = store::recordCast<CvBookTag>(context->insertNewObject(entity::kBookTag));
    if (!tag)
        return;
    // The id must be in place before the tag joins the rows, which are looked up by tag id.
    tag->setTagid(fnd::Uuid::createString());
    m_rows.insertGroup(n, tag);
    // The index is clamped to the rows present after the insert: with 4 rows, n = 7 becomes 3.
    // When the animated insert is refused, a full reload shows the group instead.
    if (!insertRowsAtIndexPaths(
            { ui::IndexPath { 1, qBound(0, n, int(m_rows.visible().size()) - 1) } }, RowAnimation::Top))
        reloadData();
    if (increase && other) {
        BookTagRow *unfold = nullptr;
        m_rows.indent(other->tag->tagid(), &unfold);
    }
    // Marks the group as not yet named, so that setTagTitle can tell an empty first name, which
    // removes the group, from an empty rename, which changes nothing.
    m_tempEditTag = tag;
    reloadData();
    updateDirty();
    refreshSelection();
    // The tree may be destroyed during the delay, so the callback tests this weak pointer before
    // it touches any member.
    const std::weak_ptr<ui::View> weak = sharedFromThis();
    fnd::DelayedCalls::perform(senderKey(this), kBeginEdit, {}, kEditorOpenDelayMs, [this, weak, tag] {
        if (!weak.expired())
            beginEditTag(tag);
    });
}

// Scrolls to the top first, because the group goes in at row 0 and its editor should open where
// the user can see it.
void CvBookTagTableView::addTag()
{
    setContentOffset(QPointF(contentOffset().x(), 0));
    createGroupFor(0, false);
}

// Both arguments are visible row indexes in the tag section. Nothing is redrawn here; the drag
// handler reloads the tree after each step. Since each step is stored at once, a cancelled drag
// keeps the steps already made.
void CvBookTagTableView::needsMoveRowAtIndexPath(int from, int to)
{
    m_rows.move(from, to);
    updateDirty();
}

void CvBookTagTableView::renameLine(const QString &tagId)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto tag = tool ? tool->getBookTag(tagId) : nullptr;
    // Closed before the tag is checked, so the row menu goes away even when the tag no longer
    // exists.
    removePopover();
    if (!tag)
        return;
    const std::weak_ptr<ui::View> weak = sharedFromThis();
    fnd::DelayedCalls::perform(senderKey(this), kBeginEdit, {}, kEditorOpenDelayMs, [this, weak, tag] {
        if (!weak.expired())
            beginEditTag(tag);
    });
}

void CvBookTagTableView::beginEditTag(const std::shared_ptr<CvBookTag> &tag)
{
    if (!tag)
        return;
    // A tag hidden inside a folded parent has no visible row, so no editor opens for it.
    const int r = m_rows.visibleIndex(tag->tagid());
    if (r < 0)
        return;
    const ui::IndexPath path { 1, r };
    // Fallback frame for when the row has no tag cell: 20 points in at the sides, 5 at top and
    // bottom, at least 30 high. A 36 point row would give 26, which is raised to 30.
    QRectF box = rectForRowAtIndexPath(path).adjusted(20, 5, -20, -5);
    if (box.height() < 30)
        box.setHeight(30);
    // Pending layout is done first so that the row's cell exists and its title has its final
    // frame.
    layoutIfNeeded();
    if (auto *cell = dynamic_cast<CvBookTagTableCell *>(cellForRowAtIndexPath(path))) {
        const ui::Label *title = cell->titleLabel();
        box = title->convertRectTo(title->bounds(), this);
    }
    // At most one title editor is on the tree; an older one leaves before the new one is
    // presented.
    if (m_titleEditor)
        m_titleEditor->removeFromSuperview();
    m_titleEditor = TagTitleEditView::present(*this, tag, box);
}

void CvBookTagTableView::setTagTitle(const QString &name, const std::shared_ptr<CvBookTag> &tag)
{
    if (!tag)
        return;
    // 1. Another tag's exact name is refused.
    for (const BookTagRowPtr &row : m_rows.all()) {
        // Goes through the full row list, not just the visible one. The tag itself is skipped, so
        // confirming an unchanged name is no conflict, and an empty name never collides.
        if (row->tag->tagid() != tag->tagid() && !name.isEmpty() && row->tag->tagname() == name) {
            m_tempEditTag.reset();
            if (m_alert && m_alert->isVisible())
                m_alert->dismissWithButtonIndex(-1);
            m_alert = ui::AlertController::alertControllerWithTitle({}, localized("Name conflict"));
            m_alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Cancel, {} });
            if (!m_alert->showInWindow(window()))
                m_alert.reset();
            return;
        }
    }
    // Has to be read before the marker is cleared on the next line, since the last step depends on
    // it.
    const bool nameless = m_tempEditTag && m_tempEditTag->tagid() == tag->tagid();
    m_tempEditTag.reset();
    const int r = m_rows.visibleIndex(tag->tagid());
    if (!name.isEmpty()) {
        // 2.-3.
        tag->setTagname(name);
        // The name is stored before the two notifications go out, so observers that read it back
        // find the new one.
        EditCommit().commit();
        reloadTagRows({ r });
        auto &center = fnd::NotificationCenter::defaultCenter();
        center.post(notif::kRefreshTagOnShelf, senderKey(this));
        center.post(notif::kBookMetaDirty, senderKey(this));
        return;
    }
    // 4. A new group never named goes again; a named tag keeps its name.
    if (nameless)
        removeNamelessGroup(tag);
}

void CvBookTagTableView::removeNamelessGroup(const std::shared_ptr<CvBookTag> &tag)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool)
        return;
    const QString id = tag->tagid();
    // A group made by an indent already holds the swiped tag, so its children stay in the tree and
    // only the group goes.
    m_rows.removeKeepingChildren(id);
    // The rows' child lists are written first, so the delete finds the tag in no list of ours.
    m_rows.writeBack();
    m_rows.setRootTagDirty();
    tool->deleteBookTag(id);
    reloadData();
    refreshSelection();
    updateDirty();
}

void CvBookTagTableView::deleteLine(const QString &tagId)
{
    removePopover();
    confirmDelete(tagId);
}

void CvBookTagTableView::confirmDelete(const QString &tagId)
{
    // The count goes into the question's text; a count of zero or less ends here without asking.
    const int count = getAllChildCount(tagId);
    if (count <= 0)
        return;
    const std::weak_ptr<ui::View> weak = sharedFromThis();
    // The answer comes later, so the callback carries the tag's id and a weak pointer to the tree,
    // and nothing is deleted until the user confirms.
    confirmTreeDelete(
        window(), "DeleteTagWarningTitle", "DeleteTagTreeWarning", count,
        [this, weak, tagId] {
            if (!weak.expired())
                deleteTagTree(tagId);
        },
        m_alert);
}

void CvBookTagTableView::deleteTagTree(const QString &tagId)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool)
        return;
    // When the tag being viewed is the one to go, the view switches to all books while the tag
    // still exists.
    if (!currentTag().isEmpty() && currentTag() == tagId)
        viewAllBooks();
    EditCommit edit;
    tool->deleteBookTagTree(tagId);
    // Still answered from the rows as they were before the delete. It must stay ahead of loadTags,
    // after which the tag's row can no longer be asked for its parent.
    const bool root = m_rows.row(tagId) && !m_rows.row(tagId)->parentTag;
    edit.commit();
    loadTags();
    // The root order loses the deleted root.
    if (root)
        m_rows.setRootTagDirty();
    updateDirty();
}

namespace {

// Changes a tag's level with its children shown, so they move with it, and folds it again after.
void changeLevelUnfolded(CvBookTagTableView &view, const QString &tagId, const std::function<void()> &change)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto tag = tool ? tool->getBookTag(tagId) : nullptr;
    if (!tag)
        return;
    // True for a tag whose children are showing: it is folded for the change and opened again
    // afterwards. A tag that was already folded is not toggled here.
    const bool fold = BookTagRows::hasChildren(*tag) && !BookTagRows::isFolded(*tag);
    if (fold)
        view.expandOrCollapseTag(tag);
    change();
    // The state is tested again because the change may have opened the tag itself: decreaseLevel
    // does so after a successful outdent, and a second toggle would fold it.
    if (fold && BookTagRows::isFolded(*tag))
        view.expandOrCollapseTag(tag);
}

} // namespace

void CvBookTagTableView::increaseLineLevel(const QString &tagId)
{
    changeLevelUnfolded(*this, tagId, [&] { increaseLevel(tagId); });
    removePopover();
}

void CvBookTagTableView::decreaseLineLevel(const QString &tagId)
{
    changeLevelUnfolded(*this, tagId, [&] { decreaseLevel(tagId); });
    removePopover();
}

// The tree owns the popover; the returned pointer is good only until the popover is dismissed or
// replaced by the next call.
CvUIPopoverController *CvBookTagTableView::createPopover(const std::shared_ptr<ui::ViewController> &content)
{
    removePopover();
    m_popover = std::make_shared<CvUIPopoverController>(content);
    m_popover->setDelegate(this);
    return m_popover.get();
}

void CvBookTagTableView::removePopover()
{
    if (!m_popover)
        return;
    // Moving it out first leaves the member empty during the dismissal, and clearing the delegate
    // keeps the dismissal from calling back into the tree.
    std::shared_ptr<CvUIPopoverController> popover = std::move(m_popover);
    popover->setDelegate(nullptr);
    popover->dismissPopoverAnimated(false);
    CvUIPopoverController::releaseLater(std::move(popover));
}

void CvBookTagTableView::popoverControllerDidDismissPopover(CvUIPopoverController &popover)
{
    // Only the current popover is let go; a late call from a replaced one changes nothing. The
    // release is deferred because the popover passed in may still be running this call.
    if (m_popover.get() == &popover) {
        m_popover->setDelegate(nullptr);
        CvUIPopoverController::releaseLater(std::move(m_popover));
    }
}
