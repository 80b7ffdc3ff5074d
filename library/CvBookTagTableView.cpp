// The tag tree's set-up, loading, folding, write-back, cells, selection and clicks. Edits are in
// CvBookTagTableViewEdits.cpp, the drags and swipes in CvBookTagTableViewGestures.cpp.
#include "library/CvBookTagTableView.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/SenderKey.h"
#include "base/views/CvThemeColors.h"
#include "base/views/CvUIPopoverController.h"
#include "library/BookTagTreeHost.h"
#include "library/CvAllBooksTableCell.h"
#include "library/CvBookTagTableCell.h"
#include "library/LibraryNotifications.h"
#include "library/TagTitleEditView.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvBookTag.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UbiquitousKeyValueStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/PanGestureRecognizer.h"

#include <QSet>

// Puts the rows kept by BookTagRows on screen and turns clicks into notifications or store edits.
// loadTags rebuilds the rows from the tag records and the stored root order, and marking,
// reloading and ticking follow in that order because each step reads the one before. A fold
// changes the rows first and is then replayed to the table as inserts or deletes. A filter click
// changes no state here beyond the click memory: it posts kSwitchTag, and the highlight is read
// back from the host through currentTag. Edits are committed before their notifications go out, so
// observers find them stored.
const QString CvBookTagTableView::kRootTagLinksKey = QStringLiteral("corvane_roottaglinks");

// The recognisers' delegate: the table keeps its own delegate base for its selection tap.
class CvBookTagTableView::GestureRules : public ui::GestureRecognizerDelegate
{
public:
    explicit GestureRules(CvBookTagTableView &tree)
        : m_tree(tree)
    {
    }
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer) override
    {
        return m_tree.shouldBeginGesture(recognizer);
    }
    bool gestureRecognizerShouldRecognizeSimultaneously(
        ui::GestureRecognizer *, ui::GestureRecognizer *) override
    {
        // Gives no consent to sharing a touch, so on this delegate's account a row swipe and a row
        // drag do not run side by side.
        return false;
    }

private:
    CvBookTagTableView &m_tree;
};

CvBookTagTableView::CvBookTagTableView(const QRectF &frame)
    : ui::TableView(frame, Style::Plain)
{
    setDataSource(this);
    // The class has more than one delegate base, so the cast names the one meant.
    setDelegate(static_cast<ui::TableViewDelegate *>(this));
    setAllowsMultipleSelection(false);
    setRowHeight(kRowHeight);
    setSeparatorStyle(SeparatorStyle::None);
    setBackgroundColor(toQColor(InterfaceTheme::defaultBookPageColor()));
    registerCellFactory(
        CvAllBooksTableCell::kReuseIdentifier, [] { return std::make_shared<CvAllBooksTableCell>(); });
    registerCellFactory(CvBookTagTableCell::kReuseIdentifier,
        [] { return std::make_shared<CvBookTagTableCell>(CvBookTagTableCell::kReuseIdentifier); });
    // Same cell class under a second identifier: the two modes get separate reuse pools, so a cell
    // whose badge was removed for tags-selecting mode is not handed out again in normal mode.
    registerCellFactory(CvBookTagTableCell::kSelectingReuseIdentifier,
        [] { return std::make_shared<CvBookTagTableCell>(CvBookTagTableCell::kSelectingReuseIdentifier); });

    m_panG = std::make_shared<ui::PanGestureRecognizer>();
    m_panGM = std::make_shared<ui::PanGestureRecognizer>();
    m_longG = std::make_shared<ui::PanGestureRecognizer>();
    m_panG->addTarget([this](ui::GestureRecognizer &g) { handlePanGesture(g, false); });
    m_panGM->addTarget([this](ui::GestureRecognizer &g) { handlePanGesture(g, false); });
    m_longG->addTarget([this](ui::GestureRecognizer &g) { handleLongpressGesture(g); });
    m_rules = std::make_unique<GestureRules>(*this);
    for (const std::shared_ptr<ui::GestureRecognizer> &g :
        std::initializer_list<std::shared_ptr<ui::GestureRecognizer>> { m_panG, m_panGM, m_longG }) {
        g->setDelegate(m_rules.get());
        addGestureRecognizer(g);
    }
    // Scrolling has to wait until all three recognisers have failed. A gesture that
    // shouldBeginGesture turns down therefore ends up scrolling the table, while an accepted one
    // keeps the rows still under the pointer.
    if (const auto scrolling = sharedPanGestureRecognizer()) {
        scrolling->requireGestureRecognizerToFail(m_panG);
        scrolling->requireGestureRecognizerToFail(m_panGM);
        scrolling->requireGestureRecognizerToFail(m_longG);
    }

    // The null object accepts the notification from any sender. The closure holds a bare this, so
    // the destructor has to remove the observer under the same key.
    fnd::NotificationCenter::defaultCenter().addObserver(senderKey(this), notif::kUpdateTagRootLinks, nullptr,
        [this](const fnd::Notification &) { updateTagRootLinks(); });
}

CvBookTagTableView::~CvBookTagTableView()
{
    fnd::DelayedCalls::cancelAll(senderKey(this));
    fnd::NotificationCenter::defaultCenter().removeObserver(senderKey(this));
    // The recognisers are shared and can outlive m_rules, which is destroyed with this object's
    // members before the base view is. Clearing the delegate keeps them from calling into a
    // destroyed object.
    for (ui::GestureRecognizer *g :
        std::initializer_list<ui::GestureRecognizer *> { m_panG.get(), m_panGM.get(), m_longG.get() })
        g->setDelegate(nullptr);
    // The delegate is cleared before the dismissal so that popoverControllerDidDismissPopover is
    // not called on a tree that is being destroyed.
    if (m_popover) {
        m_popover->setDelegate(nullptr);
        m_popover->dismissPopoverAnimated(false);
    }
    if (m_alert && m_alert->isVisible())
        m_alert->dismissWithButtonIndex(-1);
}

QString CvBookTagTableView::currentTag() const
{
    // Without a host the filter reads as empty, which the cells treat as the whole library: the
    // all-books row is highlighted.
    return m_host ? m_host->currentTag() : QString();
}

// ---- Model ----------------------------------------------------------------------------------------

void CvBookTagTableView::loadTags()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    // Without a model tool the tree is loaded with no tags, so old rows do not stay on screen.
    const QList<std::shared_ptr<CvBookTag>> tags
        = tool ? tool->getBookTags() : QList<std::shared_ptr<CvBookTag>> {};
    m_rows.load(tags, fnd::UserDefaults::standardUserDefaults().stringForKey(kRootTagLinksKey));
    // The load has just rebuilt the rows, so the marks are set anew before refreshSelection turns
    // them into ticks. The ticks come after reloadData because a reload drops the table's own
    // selection.
    markSelected();
    reloadData();
    refreshSelection();
}

int CvBookTagTableView::getAllChildCount(const QString &tagId)
{
    // The first question may come before the rows exist. Loading here also redraws the table, so
    // this getter is not free of side effects.
    if (!m_rows.isLoaded())
        loadTags();
    return m_rows.subtreeCount(tagId);
}

void CvBookTagTableView::markSelected()
{
    // The union of the tag ids on all chosen items: with one book tagged "a|b" and another "b|c",
    // the rows a, b and c are marked. A tick thus means that at least one item carries the tag,
    // not that all do.
    QSet<QString> carried;
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (m_selectedBooks && tool) {
        for (const auto &item : *m_selectedBooks) {
            QString list;
            if (const auto book = std::dynamic_pointer_cast<CvBook>(item)) {
                // A book's tag list is kept in its config, found by md5real. A book without a
                // config adds nothing.
                if (const auto config = tool->getBookConfigFromMd5(book->md5real(), false))
                    list = config->string(attr::kTaglist);
            } else if (const auto config = std::dynamic_pointer_cast<CvBookConfig>(item)) {
                list = config->string(attr::kTaglist);
            } else if (const auto topic = std::dynamic_pointer_cast<CvTopic>(item)) {
                list = topic->string(attr::kTaglist);
            }
            // Skipping empty parts keeps an empty list, or one such as "a||b|", from adding an
            // empty id.
            for (const QString &id : list.split(QLatin1Char('|'), Qt::SkipEmptyParts))
                carried.insert(id);
        }
    }
    // Goes over the folded rows too, so a later unfold shows the right ticks, and writes every
    // mark, so ticks of an earlier selection are cleared.
    for (const BookTagRowPtr &row : m_rows.all())
        row->selected = carried.contains(row->tag->tagid());
}

void CvBookTagTableView::expandOrCollapseTag(const std::shared_ptr<CvBookTag> &tag)
{
    if (!tag)
        return;
    // With no rows to update, the flag is flipped on the record itself and committed, and the load
    // then builds the tree from the new state.
    if (!m_rows.isLoaded()) {
        BookTagRows::setFolded(*tag, !BookTagRows::isFolded(*tag));
        EditCommit().commit();
        loadTags();
        return;
    }
    // The visible list has already changed when this returns. The table is told afterwards, and
    // its inserts or deletes must match the new row count. Folding row 3 with two visible
    // descendants gives a delta of -2 and deletes rows 4 and 5; unfolding it inserts 4 and 5
    // again.
    const BookTagRows::FoldChange change = m_rows.toggleFold(*tag);
    // The fold is the user's to keep: it is stored at once (it is no content change for sync).
    EditCommit().commit();
    const auto paths = [](int from, int count) {
        QList<ui::IndexPath> out;
        for (int i = 0; i < count; ++i)
            out.append(ui::IndexPath { 1, from + i });
        return out;
    };
    beginUpdates();
    // The row itself is reloaded for its fold mark. A negative row has no place in the table and
    // is skipped.
    if (change.row >= 0)
        reloadRowsAtIndexPaths({ ui::IndexPath { 1, change.row } }, RowAnimation::None);
    if (change.delta > 0)
        insertRowsAtIndexPaths(paths(change.row + 1, change.delta), RowAnimation::None);
    else if (change.delta < 0)
        deleteRowsAtIndexPaths(paths(change.row + 1, -change.delta), RowAnimation::None);
    // If the table does not accept the batch, a full reload brings it back in line with the rows.
    if (!endUpdates())
        reloadData();
    // Rows that were just inserted have no table selection yet, so their ticks are set from the
    // marks. In normal mode cellForRowAtIndexPath has already set the highlight.
    if (m_tagsSelecting)
        refreshSelection();
}

void CvBookTagTableView::updateDirty()
{
    const std::optional<QString> roots = m_rows.writeBack();
    EditCommit edit;
    edit.commit();
    // An unset value leaves the stored root order alone; an empty string would still be written.
    // loadTags reads the UserDefaults copy, and the cloud store gets the same string.
    if (roots) {
        fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
        defaults.setObject(*roots, kRootTagLinksKey);
        defaults.synchronize();
        fnd::UbiquitousKeyValueStore &cloud = fnd::UbiquitousKeyValueStore::defaultStore();
        cloud.setString(*roots, kRootTagLinksKey);
        cloud.synchronize();
    }
    fnd::NotificationCenter::defaultCenter().post(notif::kBookMetaDirty, senderKey(this));
}

void CvBookTagTableView::reloadTagRows(const QList<int> &rows)
{
    // Row numbers outside the visible list are dropped: with five rows, { -1, 2, 5 } reloads only
    // row 2.
    QList<ui::IndexPath> paths;
    for (int r : rows) {
        if (r >= 0 && r < m_rows.visible().size())
            paths.append(ui::IndexPath { 1, r });
    }
    if (!paths.isEmpty() && !reloadRowsAtIndexPaths(paths, RowAnimation::None))
        reloadData();
}

// ---- Modes ----------------------------------------------------------------------------------------

void CvBookTagTableView::setTagsSelecting(bool selecting)
{
    // The flag is set before setEditing so that table callbacks already see the new mode. It also
    // decides section 0's row count and the cell pool, and no reload is made here, so the caller
    // has to follow with one, such as loadTags.
    m_tagsSelecting = selecting;
    setEditing(selecting, false);
}

void CvBookTagTableView::setSelectedBooks(const std::optional<QList<std::shared_ptr<CvRecord>>> &records)
{
    // Only stores the records. The marks are computed in loadTags, so set the records before
    // calling it.
    m_selectedBooks = records;
}

void CvBookTagTableView::setEditMode(bool on)
{
    if (m_editMode == on)
        return;
    m_editMode = on;
    // The menu button's visibility is set while a cell is configured, so the rows must be reloaded
    // to show the new mode.
    reloadData();
    refreshSelection();
}

// ---- Table ----------------------------------------------------------------------------------------

int CvBookTagTableView::numberOfRowsInSection(ui::TableView *, int section)
{
    if (section == 0)
        return m_tagsSelecting ? 0 : 2;
    return int(m_rows.visible().size());
}

std::shared_ptr<ui::TableViewCell> CvBookTagTableView::cellForRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &indexPath)
{
    if (indexPath.section == 0) {
        auto cell = std::static_pointer_cast<CvAllBooksTableCell>(
            dequeueReusableCell(CvAllBooksTableCell::kReuseIdentifier, indexPath));
        cell->textLabel()->setText(localized(indexPath.row == 0 ? "ViewAllBooks" : "Uncategorized"));
        cell->textLabel()->setNumberOfLines(0);
        cell->textLabel()->setFont(ui::Font::systemFont(16));
        cell->tableView = this;
        cell->uncategorized = indexPath.row == 1;
        cell->setAllBooks();
        cell->setCurrentSelect(false);
        if (!m_tagsSelecting) {
            const QString tag = currentTag();
            cell->setCurrentSelect(
                indexPath.row == 0 ? tag.isEmpty() : tag == CvModelTool::kUncategorizedTag);
        } else if (cell->numLabel()) {
            cell->numLabel()->setHidden(true);
        }
        return cell;
    }
    const QString identifier = m_tagsSelecting ? CvBookTagTableCell::kSelectingReuseIdentifier
                                               : CvBookTagTableCell::kReuseIdentifier;
    auto cell = std::static_pointer_cast<CvBookTagTableCell>(dequeueReusableCell(identifier, indexPath));
    cell->tableView = this;
    const BookTagRowPtr row
        = indexPath.row < m_rows.visible().size() ? m_rows.visible()[indexPath.row] : nullptr;
    // 1. The dragged row's place shows empty.
    if (!row || (m_grabbedObject && row == m_grabbedObject)) {
        // Also reached when the index lies past the visible rows, which then gives an empty cell
        // instead of an out-of-range read.
        cell->setTag(nullptr);
        cell->setCurrentSelect(false);
        return cell;
    }
    // 2.-4.
    cell->setTag(row->tag);
    cell->setCurrentSelect(false);
    cell->titleLabel()->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));
    cell->textLabel()->setFont(ui::Font::systemFont(16));
    if (!m_tagsSelecting)
        cell->setCurrentSelect(currentTag() == row->tag->tagid());
    cell->menuBtn()->setHidden(!m_editMode);
    // 5. The last count until the recount runs.
    const QString id = row->tag->tagid();
    // A tag not yet counted shows 0; cacheCount supplies the later values.
    if (!id.isEmpty())
        cell->refreshTopicCount(m_tagCache.value(id, 0));
    // Comes after the count is set, so that a row in tags-selecting mode ends up without a badge.
    if (m_tagsSelecting)
        cell->removeBadge();
    return cell;
}

std::optional<ui::IndexPath> CvBookTagTableView::willSelectRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &indexPath)
{
    // Only the tag rows of tags-selecting mode carry marks. Otherwise a click (the table's own,
    // which leaves the row's buttons their clicks) filters, and a second one on the same row soon
    // after renames.
    if (m_tagsSelecting)
        return indexPath.section == 1 ? std::optional<ui::IndexPath>(indexPath) : std::nullopt;
    const double now = ui::AnimationClock::shared().now();
    // With clicks on one row at 10.0, 10.3 and 10.5 seconds, the second is a double click (0.3 is
    // within 0.35). It clears m_lastClick, so the third counts as a first click again.
    const bool second
        = m_lastClick && *m_lastClick == indexPath && now - m_lastClickTime <= kDoubleClickSeconds;
    m_lastClick = second ? std::nullopt : std::optional<ui::IndexPath>(indexPath);
    m_lastClickTime = now;
    // The handlers take a point and look the row up again, so the row's centre stands for the
    // click. By the time a double click renames, its first click has already filtered.
    const QPointF at = rectForRowAtIndexPath(indexPath).center();
    if (second)
        handleDoubleTap(at);
    else
        handleTap(at);
    // Refusing the selection keeps the table from marking the row itself; the highlight comes from
    // setCurrentSelect alone.
    return std::nullopt;
}

void CvBookTagTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath)
{
    if (indexPath.section == 1 && indexPath.row < m_rows.visible().size())
        toggleTag(m_rows.visible()[indexPath.row]->tag->tagid(), true);
}

void CvBookTagTableView::didDeselectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath)
{
    if (indexPath.section == 1 && indexPath.row < m_rows.visible().size())
        toggleTag(m_rows.visible()[indexPath.row]->tag->tagid(), false);
}

// ---- Selection and filter -------------------------------------------------------------------------

void CvBookTagTableView::refreshSelection()
{
    if (m_tagsSelecting) {
        // These ticks mirror marks that are already set. As in UIKit, selecting from code must not
        // call didSelectRowAtIndexPath, or every refresh would write the tags to the chosen items
        // again.
        for (int r = 0; r < m_rows.visible().size(); ++r) {
            const ui::IndexPath path { 1, r };
            if (m_rows.visible()[r]->selected)
                selectRowAtIndexPath(path, false, ScrollPosition::None);
            else
                deselectRowAtIndexPath(path, false);
        }
        return;
    }
    const QString tag = currentTag();
    // Only cells on screen need this; others get their highlight when cellForRowAtIndexPath
    // configures them.
    for (ui::TableViewCell *cell : visibleCells()) {
        if (auto *all = dynamic_cast<CvAllBooksTableCell *>(cell)) {
            all->setCurrentSelect(false);
            all->setCurrentSelect(all->uncategorized ? tag == CvModelTool::kUncategorizedTag : tag.isEmpty());
        } else if (auto *row = dynamic_cast<CvBookTagTableCell *>(cell)) {
            row->setCurrentSelect(false);
            // The placeholder has no tag and is never highlighted, and an empty filter belongs to
            // the all-books row.
            row->setCurrentSelect(row->tag() && !tag.isEmpty() && row->tag()->tagid() == tag);
        }
    }
}

void CvBookTagTableView::toggleTag(const QString &tagId, bool selected)
{
    // A tag that is unknown or hidden under a folded parent has no visible index, and the call
    // then changes nothing.
    const int r = m_rows.visibleIndex(tagId);
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (r < 0 || !tool)
        return;
    QList<store::RecordPtr> items;
    if (m_selectedBooks) {
        for (const auto &item : *m_selectedBooks)
            items.append(item);
    }
    EditCommit edit;
    if (selected)
        tool->addTag(tagId, items);
    else
        tool->removeTag(tagId, items);
    edit.commit();
    // Keeps the row's mark in step with the store, so a later refreshSelection shows the same tick
    // without a rebuild.
    m_rows.visible()[r]->selected = selected;
    auto &center = fnd::NotificationCenter::defaultCenter();
    center.post(notif::kRefreshTagOnShelf, senderKey(this));
    center.post(notif::kBookMetaDirty, senderKey(this));
}

void CvBookTagTableView::viewAllBooks()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kSwitchTag, senderKey(this));
}

void CvBookTagTableView::handleTap(const QPointF &at)
{
    const std::optional<ui::IndexPath> path = indexPathForRowAtPoint(at);
    if (!path)
        return;
    auto &center = fnd::NotificationCenter::defaultCenter();
    if (path->section == 0) {
        if (path->row == 0)
            viewAllBooks();
        else
            center.post(notif::kSwitchTag, senderKey(this), { { QStringLiteral("uncategorized"), true } });
        return;
    }
    if (path->row >= m_rows.visible().size())
        return;
    // Declared as the base record pointer on purpose: QVariant keeps the exact type, so an
    // observer has to read it back as store::RecordPtr.
    const store::RecordPtr tag = m_rows.visible()[path->row]->tag;
    center.post(notif::kSwitchTag, senderKey(this), { { QStringLiteral("tag"), QVariant::fromValue(tag) } });
}

void CvBookTagTableView::handleDoubleTap(const QPointF &at)
{
    const std::optional<ui::IndexPath> path = indexPathForRowAtPoint(at);
    // The two fixed rows of section 0 have no tag to rename, so a double click there does nothing
    // more.
    if (!path || path->section != 1 || path->row >= m_rows.visible().size())
        return;
    renameLine(m_rows.visible()[path->row]->tag->tagid());
}
