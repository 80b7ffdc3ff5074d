#pragma once
// The library's tag tree: the book tags as an indented, foldable list in two sections. Section 0
// holds the all-books and the untagged row (empty in tags-selecting mode), section 1 one row per
// visible tag (infoLst). It is its own data source and delegate.
//
// Normal mode: a click on a row filters the shelf (SwitchTag), the filter's row is highlighted. In
// tags-selecting mode every tag row carries a check mark, and ticking or unticking one adds or
// removes that tag on every chosen book and notebook at once. In edit mode the rows show their menu
// (rename, delete, indent, outdent) and the mouse drags reorder and swipe rows.
//
// The rows and the structural edits are BookTagRows'; this class shows them, runs the gestures and
// commits: every write-back, fold, rename, tag toggle and delete is on disk when its call returns
// (EditCommit) and is followed by BookMetaDirty for the sync engines.
// Thread contract: main thread only.
#include "base/views/CvUIPopoverControllerDelegate.h"
#include "base/views/RowEdgeScroller.h"
#include "base/views/RowGestureRoom.h"
#include "base/views/RowLift.h"
#include "library/BookTagRows.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"

#include <QHash>
#include <QList>
#include <memory>
#include <optional>

class BookTagTreeHost;
class CvBookTag;
class CvRecord;
class CvUIPopoverController;
class TagTitleEditView;
namespace ui {
class AlertController;
class GestureRecognizer;
class PanGestureRecognizer;
class ViewController;
} // namespace ui

class CvBookTagTableView : public ui::TableView,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public CvUIPopoverControllerDelegate
{
public:
    static const QString kRootTagLinksKey; // "corvane_roottaglinks"
    static constexpr qreal kRowHeight = 50;
    static constexpr int kEditorOpenDelayMs = 100;
    static constexpr int kCountDelayMs = 200;
    static constexpr double kDoubleClickSeconds = 0.35;
    static constexpr qreal kEdgeScrollMaxStep = 1;

    explicit CvBookTagTableView(const QRectF &frame = {});
    ~CvBookTagTableView() override;

    void setHost(BookTagTreeHost *host) { m_host = host; }
    QString currentTag() const;

    // ---- Model (rows) ---------------------------------------------------------------------------
    const QList<BookTagRowPtr> &infoLst() const { return m_rows.visible(); }
    const QList<BookTagRowPtr> &infoLstBack() const { return m_rows.all(); }
    // Rebuilds the rows from the store and the root order, marks the chosen items' tags, reloads.
    void loadTags();
    void updateTagRootLinks() { loadTags(); }
    int getTagLevel(const QString &tagId) const { return m_rows.levelOf(tagId); }
    int getAllChildCount(const QString &tagId);
    void expandOrCollapseTag(const std::shared_ptr<CvBookTag> &tag);
    // Stores the child lists of the dirty rows and, when asked, the root order; then BookMetaDirty.
    void updateDirty();
    // Last count shown per tag id.
    const QHash<QString, int> &tagCache() const { return m_tagCache; }
    void cacheCount(const QString &tagId, int count) { m_tagCache.insert(tagId, count); }

    // ---- Modes -----------------------------------------------------------------------------------
    bool tagsSelecting() const { return m_tagsSelecting; }
    void setTagsSelecting(bool selecting);
    // The books and notebooks being tagged; unset (no selection) differs from empty.
    const std::optional<QList<std::shared_ptr<CvRecord>>> &selectedBooks() const { return m_selectedBooks; }
    void setSelectedBooks(const std::optional<QList<std::shared_ptr<CvRecord>>> &records);
    bool editMode() const { return m_editMode; }
    void setEditMode(bool on);
    bool displayTopicCount() const { return m_displayTopicCount; }
    void setDisplayTopicCount(bool on) { m_displayTopicCount = on; }
    bool forumMode() const { return m_forumMode; }
    void setForumMode(bool on) { m_forumMode = on; }

    // ---- Rows, selection and filter ----------------------------------------------------------------
    // Highlights the filter's row, or in tags-selecting mode ticks the carried tags.
    void refreshSelection();
    // Adds (selected) or removes the tag on every chosen item; RefreshTagOnShelf.
    void toggleTag(const QString &tagId, bool selected);
    // Shows the whole library (SwitchTag without a tag).
    void viewAllBooks();
    // A click on a row (the table's own click, which leaves the rows' buttons theirs), and a second
    // one on the same row within kDoubleClickSeconds.
    void handleTap(const QPointF &at);
    void handleDoubleTap(const QPointF &at);

    // ---- Editing ---------------------------------------------------------------------------------
    bool increaseLevel(const QString &tagId);
    void decreaseLevel(const QString &tagId);
    void createGroupFor(int row, bool increase = true);
    // A new first root tag with its name editor.
    void addTag();
    void needsMoveRowAtIndexPath(int from, int to);
    void renameLine(const QString &tagId);
    void beginEditTag(const std::shared_ptr<CvBookTag> &tag);
    void setTagTitle(const QString &name, const std::shared_ptr<CvBookTag> &tag);
    void deleteLine(const QString &tagId);
    void increaseLineLevel(const QString &tagId);
    void decreaseLineLevel(const QString &tagId);
    CvUIPopoverController *createPopover(const std::shared_ptr<ui::ViewController> &content);
    void removePopover();
    void popoverControllerDidDismissPopover(CvUIPopoverController &popover) override;
    std::shared_ptr<CvBookTag> tempEditTag() const { return m_tempEditTag; }
    TagTitleEditView *titleEditor() const { return m_titleEditor.get(); }
    ui::AlertController *shownAlert() const { return m_alert.get(); }

    // ---- Gestures --------------------------------------------------------------------------------
    // The row whose cell shows as an empty placeholder while it is dragged.
    const BookTagRow *grabbedObject() const { return m_grabbedObject.get(); }
    std::optional<ui::IndexPath> addingIndexPath() const { return m_addingIndexPath; }
    ui::PanGestureRecognizer *panG() const { return m_panG.get(); }
    ui::PanGestureRecognizer *panGM() const { return m_panGM.get(); }
    ui::PanGestureRecognizer *longG() const { return m_longG.get(); }
    // Points per animation clock tick of a drag's scrolling; negative towards the top.
    double scrollingRate() const { return m_scroller.rate(); }

    // ---- Table -----------------------------------------------------------------------------------
    using ui::TableView::cellForRowAtIndexPath;
    using ui::TableView::numberOfRowsInSection;
    int numberOfSectionsInTableView(ui::TableView *tableView) override { return 2; }
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForHeaderInSection(ui::TableView *, int) override { return 0; }
    std::optional<qreal> heightForFooterInSection(ui::TableView *, int) override { return 0; }
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didDeselectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

private:
    class GestureRules;
    friend class GestureRules;

    bool shouldBeginGesture(ui::GestureRecognizer *recognizer);
    void handlePanGesture(ui::GestureRecognizer &recognizer, bool mirrored);
    void handleLongpressGesture(ui::GestureRecognizer &recognizer);
    void updateAddingIndexPathForCurrentLocation(const QPointF &at);
    void scrollTable();
    void finishDrag(bool dropped);
    void unfoldDragTag();
    // A reloaded row's cell, laid out.
    class CvBookTagTableCell *shownTagCell(int row);
    void markSelected();
    void reloadTagRows(const QList<int> &rows);
    void confirmDelete(const QString &tagId);
    void deleteTagTree(const QString &tagId);
    void removeNamelessGroup(const std::shared_ptr<CvBookTag> &tag);

    BookTagTreeHost *m_host = nullptr;
    BookTagRows m_rows;
    QHash<QString, int> m_tagCache;
    std::shared_ptr<CvBookTag> m_tempEditTag;
    bool m_tagsSelecting = false;
    std::optional<QList<std::shared_ptr<CvRecord>>> m_selectedBooks;
    bool m_editMode = false;
    bool m_displayTopicCount = false;
    bool m_forumMode = false;

    std::unique_ptr<GestureRules> m_rules;
    std::optional<ui::IndexPath> m_lastClick; // the row of the last click, for a double click
    double m_lastClickTime = 0;
    std::shared_ptr<ui::PanGestureRecognizer> m_panG;
    std::shared_ptr<ui::PanGestureRecognizer> m_panGM;
    std::shared_ptr<ui::PanGestureRecognizer> m_longG;
    std::optional<ui::IndexPath> m_addingIndexPath;
    BookTagRowPtr m_grabbedObject;
    std::shared_ptr<CvBookTag> m_dragTag;
    QPointF m_pointer; // last pointer place of a drag, in this view
    RowLift m_lift { *this }; // the dragged row's picture, floating in the tree
    RowEdgeScroller m_scroller { *this, kEdgeScrollMaxStep };
    RowGestureRoom m_room { *this };

    std::shared_ptr<CvUIPopoverController> m_popover;
    std::shared_ptr<TagTitleEditView> m_titleEditor;
    std::shared_ptr<ui::AlertController> m_alert;
};
