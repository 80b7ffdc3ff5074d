#pragma once
// The notebook outline: a table that is its own data source and delegate and shows a notebook's
// notes as rows, either as the note tree (children under their parents, indented by level, folded
// subtrees hidden) or as a flat list sorted by a date or title and cut into sections with headers.
//
// Owners set the inputs (currTopic, searchText, sortType, showHidden, flashCardsOutline) and call
// initTemplate; every later change of the store or the inputs rebuilds through loadBookNotes, which
// replaces the whole row model (DigestTableViewRows.cpp). Row heights come from the row model, which
// measures each note once per width and level (the height cache survives builds); a cell is made
// new for every row shown and never reused.
//
// Row model invariants after a build: every row of infoLst is in infoLstBack; noteMap maps to rows
// of infoLstBack; the sections cover infoLst without gap or overlap, in order; following a row's
// parentNote ends at a root. Rows link each other weakly, so an old build dies with its list.
//
// The gesture recognisers are made here; clicks, double clicks and right clicks select rows
// (DigestTableViewTaps.cpp), sideways drags swipe rows (DigestTableViewSwipe.cpp), mainly vertical
// ones reorder them (DigestTableViewReorder.cpp) and the pinch folds them. Editing a
// row's title opens the title editor its owner sets (setTitleEditor), from the note editing side
// this folder cannot include. The whole outline draws into PDF pages (DigestTableViewPdf.cpp), and
// content dragged over it drops onto a row or between two rows (DigestTableViewDrop.cpp).
// Thread contract: main thread only.
#include "base/views/CvUIDragProcess.h"
#include "base/views/CvUIPopoverControllerDelegate.h"
#include "base/views/RowEdgeScroller.h"
#include "base/views/RowGestureRoom.h"
#include "base/views/RowLift.h"
#include "model/NoteInfo.h"
#include "platform/foundation/BoundedCache.h"
#include "platform/uikit/AttributedString.h"
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/TextRange.h"

#include <QColor>
#include <QFont>
#include <QRectF>

#include <QHash>
#include <QList>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class CvAudioPlayer;
class CvBookNote;
class CvUIPopoverController;
class EditCommit;
class DigestTableViewCell;
class OutlineHost;
class OutlineTitleEditor;
namespace fnd {
class Operation;
class OperationQueue;
} // namespace fnd
namespace pdfkit {
class PdfOutput;
}
namespace ui {
class AlertController;
class Event;
class GestureRecognizer;
class Label;
class LongPressGestureRecognizer;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class PopupMenu;
class TapGestureRecognizer;
class TextView;
class ViewController;
} // namespace ui

class DigestTableView : public ui::TableView,
                        public ui::TableViewDataSource,
                        public ui::TableViewDelegate,
                        public CvUIPopoverControllerDelegate,
                        public CvUIDragProcess
{
public:
    // A section of infoLst: rows offset .. offset + count - 1; exactly one of topicid,
    // modifiedDate and createDate is set and decides its header.
    struct Section
    {
        int offset = 0;
        int count = 0;
        QString topicid;
        QString modifiedDate;
        QString createDate;
    };
    // A measured note: valid while the note's note_date and its row level are unchanged.
    struct HeightEntry
    {
        QDateTime contentDate;
        int level = 0;
        qreal maxHeight = 0;
        qreal minHeight = 0;
    };
    struct HeightCache
    {
        QString topicid; // empty for the list over all notebooks
        qreal width = -1;
        QHash<QString, HeightEntry> cache;
    };
    using ImageCache = fnd::BoundedCache<QString, ui::Image>;

    static constexpr int kAllNotebooksLimit = 300;
    static constexpr qreal kSectionHeaderHeight = 40;
    static constexpr int kWidthRebuildDelayMs = 500;
    static constexpr int kOrientationDelayMs = 100;
    static constexpr int kOrientationRebuildDelayMs = 200;
    static constexpr int kDuplicateRefreshDelayMs = 200;
    static const QString kCurrentNoteSortKey; // "corvane_currentnotesort"

    explicit DigestTableView(const QRectF &frame = {});
    ~DigestTableView() override;

    // What the outline asks of the pane that shows it, set by that pane, which outlives its use
    // (OutlineHost). Null: the outline stands alone (the card editor's, the library's): one
    // notebook, never beside a map, nothing to tell. What the whole workspace answers (the reader,
    // the note line, speech) the outline asks StudyPaneQuestions.
    void setHost(OutlineHost *host) { m_host = host; }
    OutlineHost *host() const { return m_host; }

    // ---- Inputs -------------------------------------------------------------------------------
    QString currTopic() const { return m_currTopic; }
    void setCurrTopic(const QString &topicid) { m_currTopic = topicid; }
    QString currBook() const { return m_currBook; }
    // The main book of the notebook shown (new group notes take it).
    void setCurrBook(const QString &bookmd5);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text) { m_searchText = text; }
    // 0 tree, 1 sorted by date or title (corvane_currentnotesort chooses), 2 sorted by due date.
    int sortType() const { return m_sortType; }
    void setSortType(int type) { m_sortType = type; }
    bool showHidden() const { return m_showHidden; }
    void setShowHidden(bool on) { m_showHidden = on; }
    bool flashCardsOutline() const { return m_flashCardsOutline; }
    void setFlashCardsOutline(bool outline) { m_flashCardsOutline = outline; }
    // Fold zoom from 0.5 (every row folded) to 1.5 (every row full).
    qreal foldScale() const { return m_foldScale; }
    void setFoldScale(qreal scale) { m_foldScale = scale; }

    // ---- The row model ------------------------------------------------------------------------
    const NoteInfoList &infoLst() const { return m_infoLst; }
    const NoteInfoList &infoLstBack() const { return m_infoLstBack; }
    const QList<Section> &sectionLst() const { return m_sectionLst; }
    const QHash<QString, std::shared_ptr<NoteInfo>> &noteMap() const { return m_noteMap; }
    const HeightCache &heightCache() const { return m_heightCache; }
    // The row of an index path (nothing outside the rows).
    std::shared_ptr<NoteInfo> rowAt(const ui::IndexPath &indexPath) const;
    // The same as the outline holds it, without taking a reference to it (thousands of rows).
    const NoteInfo *rowInfoAt(const ui::IndexPath &indexPath) const;
    // Shows these notes as the rows of one section, without a store build (owners and tests that
    // list given notes); an empty list empties the outline.
    void setRowNotes(const QList<std::shared_ptr<CvBookNote>> &notes);

    // Makes the measuring cell and builds the first time.
    void initTemplate();
    // Rebuilds everything from the store and reloads (see DigestTableViewRows.cpp). `note`, when
    // given and not editing, is selected and scrolled to; `clear` fetches nothing (the outline
    // empties: one section without rows in tree mode).
    void loadBookNotes(const std::shared_ptr<CvBookNote> &note, bool clear);
    void loadBookNotes(const std::shared_ptr<CvBookNote> &note) { loadBookNotes(note, false); }
    // 0 in the sorted modes; in tree mode the number of ancestors of the note's row; -1 when the id
    // has no row.
    int getNoteLevel(const QString &noteid) const;
    // Posts the refresh every view of the notebook reloads on.
    void delayRefreshAll();
    // Builds that measured a row (tests count them).
    int rowsMeasured() const { return m_rowsMeasured; }

    // ---- Cells and selection ------------------------------------------------------------------
    std::shared_ptr<DigestTableViewCell> newCell();
    DigestTableViewCell *tempCell() const { return m_tempCell.get(); }
    // The selected row in single selection; a path that no longer lies inside the rows is cleared
    // and reads as nothing.
    std::optional<ui::IndexPath> selIndexPath();
    std::optional<ui::IndexPath> selIndexPath() const;
    // Records the current row (and, without Shift, the anchor of a Shift range); with reload the
    // row is selected in the table too.
    void setSelIndexPath(const std::optional<ui::IndexPath> &path) { setSelIndexPath(path, false, false); }
    void setSelIndexPath(const std::optional<ui::IndexPath> &path, bool reload, bool shift = false);
    // Where the Shift range began.
    std::optional<ui::IndexPath> shiftStartIndexPath() const { return m_shiftStartIndexPath; }
    // In multi-selection: selects every row from the anchor to the current row (section 0 only).
    void syncMultiSelection();
    int selectType() const { return m_selectType; }
    void setSelectType(int type) { m_selectType = type; }
    const QSet<QString> &selNotes() const { return m_selNotes; }
    // In editing mode: selNotes becomes the ids of the selected rows' notes.
    void updateMultiSelSet();
    QList<ui::IndexPath> sortedIndexPathsForSelectedRows() const;
    qreal lastWidthOnLoadBookNotes() const { return m_lastWidthOnLoadBookNotes; }

    // Excerpt pictures of the cells: at most 100, and (screen scale)^2 x 2 MiB of pixels.
    ImageCache &imageCache() { return *m_imageCache; }
    // The cache key of a picture: its media hash, note and pixel size; a rendered rich comment's
    // key also names the theme it was rendered in.
    static QString imageKey(const QString &hash, const QString &noteid, const QSizeF &pixelSize);
    static QString imageKey(
        const QString &hash, const QString &noteid, const QSizeF &pixelSize, const QString &theme);
    void clearCache();
    void didReceiveMemoryWarning();
    // Loads an excerpt picture (media `hash` at `pixelSize`) in the background on `queue`, or at
    // once while the host asks for synchronous loads, filed under `key`: a newer request under the
    // same key cancels the older one. The result enters the
    // image cache and every shown row waiting for that key takes it; a row that left the table
    // meanwhile is not touched.
    void loadExcerptImage(const QString &key, const QString &hash, const QSizeF &pixelSize);
    // The serial queue of the cells' picture loads.
    fnd::OperationQueue &queue() { return *m_queue; }
    // The serial queue of the cells' rich comment renders.
    fnd::OperationQueue &queueHtml() { return *m_queueHtml; }
    // Loads still pending, by key.
    int pendingImageLoads() const { return int(m_waiting.size()); }
    bool isLoadPending(const QString &key) const;
    // True while loads run at once on the calling thread (the outline is being rendered).
    bool loadsSynchronously() const;
    // Files `operation` as the one pending load under `key` (cancelling an older one under the same
    // key), then runs it at once with `syncLoad` while loads are synchronous, else adds it to
    // `onQueue`.
    void startLoad(const QString &key, const std::shared_ptr<fnd::Operation> &operation,
        fnd::OperationQueue &onQueue, const std::function<void()> &syncLoad);
    // A load under `key` delivered: it is no longer pending.
    void loadDelivered(const QString &key, const fnd::Operation *operation);
    // Expires with the table: deliveries arriving later find no table.
    std::weak_ptr<const int> aliveToken() const { return m_alive; }
    // The player of the rows' audio comments: the application's shared one unless an owner set
    // another.
    CvAudioPlayer &audioPlayer() const;
    void setAudioPlayer(CvAudioPlayer *player) { m_audioPlayer = player; }
    // An orientation change: the rebuild is armed 0.1 s later, and then 0.2 s after that.
    void UpdateOrientation();
    void delayUpdateOrientation();

    // The recognisers: sideways drags swipe (panGM, panG), mainly vertical ones reorder (longGM;
    // longG, the long press, stays off), the pinch folds.
    ui::PanGestureRecognizer *panGM() const { return m_panGM.get(); }
    ui::PanGestureRecognizer *panG() const { return m_panG.get(); }
    ui::PinchGestureRecognizer *pinchG() const { return m_pinchG.get(); }
    ui::LongPressGestureRecognizer *longG() const { return m_longG.get(); }
    ui::PanGestureRecognizer *longGM() const { return m_longGM.get(); }
    ui::TapGestureRecognizer *tapG() const { return m_tapG.get(); }
    ui::TapGestureRecognizer *dtapG() const { return m_dtapG.get(); }
    ui::ScrollView *innerScrollView() { return this; }

    // ---- Data source and delegate -------------------------------------------------------------
    int numberOfSectionsInTableView(ui::TableView *tableView) override;
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> heightForHeaderInSection(ui::TableView *tableView, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView *tableView, int section) override;
    using ui::TableView::cellForRowAtIndexPath;
    using ui::TableView::numberOfRowsInSection;

    void layoutSubviews() override;
    void removeFromSuperview() override;

    // ---- Selection and focus -------------------------------------------------------------------
    static constexpr int kFocusScrollPauseMs = 15000;
    static constexpr int kSelStatusDelayMs = 500;
    static constexpr int kFocusRefreshDelayMs = 1500;

    // Index in infoLst of the first row of the note; -1 when it has none.
    int indexOfNote(const CvBookNote &note) const;
    // The note of the row before or after the note's row; null at either end or without a row.
    std::shared_ptr<CvBookNote> prevNote(const CvBookNote &note) const;
    std::shared_ptr<CvBookNote> nextNote(const CvBookNote &note) const;
    // The first section that reaches past row `index` of infoLst; -1 when none does.
    int findSection(int index) const;
    // Every visible cell redraws its selection state.
    void updateSelStatus();
    // Shows a note asked for from elsewhere: a merged member stands for its leader, folded
    // ancestors are opened, and a focus subtree the note lies outside is dropped (only for a note
    // of this notebook, not hidden, not the focus note itself); the row is selected in the middle.
    // Ignored while the outline is not on screen (see FocusNoteInDigestView(note, inParent)).
    void FocusNoteInDigestView(const std::shared_ptr<CvBookNote> &note);
    void FocusNoteInDigestView(const std::shared_ptr<CvBookNote> &note, bool findInParent);
    // While the user scrolls during speech the outline stops following the spoken note, until
    // 15 s after the last drag.
    bool disableFocusScroll() const { return m_disableFocusScroll; }
    void tempDisableFocusScroll();
    void cancelDisableFocusScroll() { m_disableFocusScroll = false; }
    // A drag during speech pauses the following of the spoken note; a shown popup menu goes.
    void scrollViewWillBeginDragging(ui::ScrollView *scrollView) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void didDeselectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

    // ---- Structure edits ------------------------------------------------------------------------
    // The tree lives in the store: a note's mindlinks lists its children, the notebook's root list
    // (focusMindlinks) its roots. An edit changes the rows' levels, parents and order in memory,
    // marks every row whose child list is now wrong "dirty" (and topicLinksDirty for the root
    // list), then updateDirty writes those lists from the full row list. Ids a list holds without a
    // row here (hidden, filtered out, merged, another notebook's, never fetched) keep their place
    // after the id that preceded them, so an edit never drops what the outline does not show.
    // Sorted lists and the list over all notebooks carry no tree: the edits refuse there.
    static constexpr int kReadOnlyWarningDelayMs = 200;
    static constexpr double kReadOnlyWarningSeconds = 2.0;
    static constexpr int kBeginEditDelayMs = 100;
    static constexpr int kRefreshDBDelayMs = 200;

    // Writes the child lists of the dirty rows and, when marked, the root list; saved on return.
    void updateDirty();
    // After a build: rewrites the root list when its ids with rows and the root rows differ in
    // number (an empty stored list stays empty).
    void checkTopicDirty();
    // Indents the note's row under its previous sibling. True when it had none and a new parent
    // row was made around it instead; false also when nothing changed.
    bool increaseLevel(const QString &noteid);
    // Outdents the note's row; its following siblings become its children.
    void decreaseLevel(const QString &noteid);
    // The indent command: one undo step.
    void increaseLineLevel(const QString &noteid);
    // The outdent command: one undo step.
    void decreaseLineLevel(const QString &noteid);
    // A new note's row at `row` of infoLst (see the .cpp for the combinations); the index path of
    // the new row, nothing when refused.
    std::optional<ui::IndexPath> createGroupFor(
        int row, bool increaseLevel = true, bool edit = true, bool append = false);
    // Indent or outdent every selected row of the multi-selection; false when refused.
    bool increaseMultiLineLevel();
    bool decreaseMultiLineLevel();
    // Index in infoLstBack of the row of the same note; -1 when none.
    int indexInBackArray(const NoteInfo &row) const;
    // Posts the read-only message over the outline.
    void showReadOnlyWarning();
    // Toggles one note's fold and updates the shown rows (the caller opens any undo group).
    void expandOrCollapseNote(const std::shared_ptr<CvBookNote> &note);
    // Opens the installed title editor over the text of the note's row the last click fell on
    // (its title without one), when the note has a shown row; an open editor ends first.
    void beginEditNote(const std::shared_ptr<CvBookNote> &note);
    bool topicLinksDirty() const { return m_topicLinksDirty; }
    // The note the last new row made (its empty title deletes it again when editing ends).
    const std::shared_ptr<CvBookNote> &tempEditNote() const { return m_tempEditNote; }
    void setTempEditNote(std::shared_ptr<CvBookNote> note) { m_tempEditNote = std::move(note); }
    bool lockSelChange() const { return m_lockSelChange; }
    void setLockSelChange(bool lock) { m_lockSelChange = lock; }

    // ---- Commands on the selection ------------------------------------------------------------
    // The selection: the selected rows in multi-selection (editing) mode, else the row of
    // selIndexPath. Every command that changes notes is one undo step, saved before it returns;
    // with nothing selected none opens a group. Commands that act on subtrees take the top notes
    // (those with no selected ancestor row), so no subtree is handled twice.
    static constexpr int kSelChangeDelayMs = 400;

    // The notes of the table's selected rows, ascending, whatever the mode.
    QList<std::shared_ptr<CvBookNote>> selectedNotes() const;
    // The same records as the rows hold them, without taking a reference to each (thousands of
    // selected rows).
    QList<const CvBookNote *> selectedRecords() const;
    QList<std::shared_ptr<CvBookNote>> getNoteArrayInSelection();
    QList<std::shared_ptr<CvBookNote>> getTopNoteArrayInSelection();
    bool isEmpty() const { return m_infoLst.isEmpty(); }
    // Opens (or folds) the top notes with all their descendants that have children.
    void multiExpandOrCollapse(bool expand);
    // The same for every note of the notebook.
    void expandOrCollapseAll(bool expand);
    // Deletes one note: a folded note with its subtree (asking first when that is two notes or
    // more), an open one alone, its children taking its place in its parent's list.
    void deleteLine(const QString &noteid);
    // The delete key: folded notes go with their subtrees.
    void multiDelete() { deleteMultiCard(true); }
    // "Delete card": the selected notes alone.
    void deleteMultiCard() { deleteMultiCard(false); }
    // Deletes the selected notes, asking first when two notes or more go.
    void deleteMultiCard(bool autoDeleteTree);
    // The subtrees of the top notes, without asking.
    void deleteMultiTree();
    // The menu of the delete tool: "Delete card" and "Delete tree".
    std::shared_ptr<ui::PopupMenu> createDeleteMenu();
    // The confirmation shown by the last delete that asked, while it is up.
    const std::shared_ptr<ui::AlertController> &deleteAlert() const { return m_deleteAlert; }
    // Hides the subtrees of the top notes.
    void multiHide();
    // The note line's colour picker for the selected notes, pointing at `sender`.
    void multiColor(ui::View *sender);
    // The notebook chooser that copies the top notes, pointing at `sender`.
    void multiCopyTo(ui::View *sender);
    // A new note before the first top note: grouping adopts the top notes (with their subtrees)
    // under it, titled "Group"; merging merges every selected note, at any depth, into it.
    void multiGroup(bool merge);
    // True when the selected row's next row is its first child.
    bool canMergeChildren();
    // Merges every descendant of the selected row's note into it.
    void mergeChildren();
    // Gives the selected row's note's merged notes back as separate notes.
    void unmerge();
    // The author a delete keeps to in a discussion notebook (empty elsewhere): the signed-in user.
    QString authorForWriting() const;
    // The table's single popover slot.
    std::shared_ptr<CvUIPopoverController> createPopover(const std::shared_ptr<ui::ViewController> &content);
    void removePopover();
    CvUIPopoverController *popover() const { return m_popover.get(); }
    void popoverControllerDidDismissPopover(CvUIPopoverController &popover) override;
    // Posts the refresh of the notebook shown (object: the table).
    void delayRefreshDB();
    // Posts the refresh of `topicid` (no object); commands arm it for the next run-loop pass.
    void delayRefreshDB(const QString &topicid);
    void delayReload() { loadBookNotes(nullptr, false); }

    // ---- Taps and the selected row ---------------------------------------------------------------
    // Announces the selection: the mind map follows it (unless the table lists hidden notes), and
    // while notebook and document show side by side the selected note becomes the active one.
    void delaySelChange();
    // Tells the pane that shows the outline that its selection changed (OutlineHost); with
    // `mapTakesIt` the map beside it takes the same notes. Nothing without a host.
    void tellSelectionChanged(bool mapTakesIt);
    // The note of selIndexPath; null when none.
    std::shared_ptr<CvBookNote> getFocusNote();
    static constexpr double kEditPromptSeconds = 3.0;
    // The "CurrentEditing" message over the window for 3 s.
    void delayShowEditPrompt();
    // A click: outside multi-selection it selects the row (Shift enters multi-selection with the
    // range from the anchor); in multi-selection the table's own selection toggles rows.
    void handleTapGesture(ui::GestureRecognizer &recognizer);
    // A double click: leaves multi-selection, else selects the row.
    void handleDTapGesture(ui::GestureRecognizer &recognizer);
    // A right click at a point of the outline selects the row there.
    void rightClick(const QPointF &point);
    bool rightMouseDown(ui::Event &event) override;
    // Which recogniser may begin: the row's own buttons keep their clicks, a row swipe must be
    // mainly horizontal over a row of an editable tree, and nothing swipes while filtering (the
    // mouse) or in multi-selection; a reorder drag must be mainly vertical, clear of the right
    // edge, over the tree of an editable notebook.
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer);
    // Outside multi-selection the outline's click selects; the table's own selection stays out.
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(
        ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    // Every scroll is reported to the notebook pane.
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;

    // ---- In-place text editing (DigestTableViewEditing.cpp) ---------------------------------------
    static constexpr int kUpdateHashtagsDelayMs = 2000;
    // True while a title editor is open over a row (or the owner says text is typed).
    bool writing() const { return m_writing || m_titleEditingView; }
    void setWriting(bool writing) { m_writing = writing; }
    // What the editor over a row is told: everything is decided here, the editor only shows it.
    struct TitleEdit
    {
        std::shared_ptr<CvBookNote> note;
        // The label the box lies over (null when the row's cell was not loaded).
        std::shared_ptr<ui::Label> label;
        // The note part edited: 1 or less the title, 2 the excerpt, 3 + n comment n (the comment
        // count + 3: a new comment).
        int subIndex = 0;
        // The overlay covers this view (the study workspace's); the rectangles are in it.
        ui::View *board = nullptr;
        QRectF rect;
        QRectF inputFrame;
        QColor background;
        QColor textColor;
        std::optional<QFont> font;
        QString text;
        // A rich comment's text as its RTF reads (the plain text is `text`).
        std::optional<ui::AttributedString> attributedText;
        bool richEditing = false;
        ui::TextRange selectedRange;
        // Return types a line break; `returnEnds` marks the title's "done" Return.
        bool supportReturn = false;
        bool returnEnds = false;
        // The text's inset above and below inside the box.
        qreal verticalInset = 0;
    };
    // The note editing side that lays the text box over a row (see OutlineTitleEditor); an outline
    // without one edits no title in place.
    void setTitleEditor(OutlineTitleEditor *editor) { m_titleEditor = editor; }
    // The row under a point (outline coordinates) starts editing its text 0.5 s later when the
    // point lies on text; false when no row or no text is there.
    bool startEditAtPoint(const QPointF &point);
    // A double click on the study workspace (a point in its view) edits the row text under it.
    void doubleClickRidovezuze(const QPointF &boardPoint);
    // Stores the text of `note`'s part `subIndex` as the editor hands it back, in one undo step,
    // whether or not a row still shows the note; a new row left without a title goes again.
    void setNoteTitle(ui::TextView *textView, const std::shared_ptr<CvBookNote> &note, int subIndex);
    // The index in the stored text (with its emphasis markers) of a character index in the label
    // that shows the text without them.
    static int correctLabelClickIndex(const QString &text, int index);
    // Posts UpdateHashtags (object: the outline).
    void UpdateHashtags();
    // Ends the open editor (storing its text) and takes it down.
    void endTitleEditing();
    const std::shared_ptr<ui::View> &titleEditingView() const { return m_titleEditingView; }
    void setTitleEditingView(std::shared_ptr<ui::View> view) { m_titleEditingView = std::move(view); }

    // ---- Keys and menu commands (DigestTableViewKeys.cpp) ---------------------------------------
    static constexpr int kLockSiblingMs = 400;
    static constexpr double kCopyMessageSeconds = 2.0;
    // Whether the outline handles the command name or arrow input now (flags: the key's modifier
    // flags, 0 for a command name); `checked`, when given, receives a menu item's check mark.
    bool canProcessKeyDown(const QString &key, unsigned flags, bool *checked) const;
    // Carries out every command the key names (see the .cpp for the table).
    void keyDown(const QString &key, unsigned flags);
    // True for 0.4 s after a row command or a new sibling row: key repeat makes one row.
    bool lockNewSibling() const { return m_lockNewSibling; }
    void delayCancelLockSibling();

    // ---- Fold zoom (DigestTableViewZoom.cpp) ---------------------------------------------------
    static constexpr int kSnippetStepMs = 50;
    // A row's height at a fold scale: its compact height at 0.5, its full height at 1.5.
    static qreal heightAtFoldScale(const NoteInfo &row, qreal scale);
    // One fold step: the scale becomes the pinch's start scale times `scale` (kept within 0.5 and
    // 1.5); the pinched row keeps its place on screen. Nothing without a row path.
    void updateForPinchScale(double scale, const std::optional<ui::IndexPath> &path);
    // Every row at the current fold scale, reloaded.
    void updateForFoldScale();
    // The snippet switch: from full rows to one-line rows (or back) in steps of a cube root of 3
    // every 0.05 s around the row at the middle of the outline.
    void switchSnippet();
    void animateForSwitchSnippet(float scale, float step);
    // The pinch folds the outline around the pinched row and snaps to an end when released.
    void handlePinchGesture(ui::GestureRecognizer &recognizer);
    // The row a fold step keeps in place (none between steps).
    const std::optional<ui::IndexPath> &pinchedIndexPath() const { return m_pinchedIndexPath; }

    // ---- Swipes (DigestTableViewSwipe.cpp) -----------------------------------------------------
    // A sideways drag slides the row: released more than 20 points to the right it indents the
    // row, to the left it outdents it; beyond two thirds of the row's width either way it deletes
    // the note with its subtree. An open note with children travels folded and opens again.
    void handlePanGesture(ui::GestureRecognizer &recognizer);
    // The row being swiped, or where the placeholder of a dragged row stands; nothing otherwise.
    const std::optional<ui::IndexPath> &addingIndexPath() const { return m_addingIndexPath; }
    // The note folded for the swipe or drag running now.
    const std::shared_ptr<CvBookNote> &dragNote() const { return m_dragNote; }

    // ---- Reordering (DigestTableViewReorder.cpp) ------------------------------------------------
    // A mainly vertical drag lifts the row (a folded subtree with it) as a floating picture over
    // the window while an empty placeholder row travels under the pointer; every step of the
    // placeholder is a real move of the tree, written at once, and the whole drag is one undo
    // step. Near the top and bottom sixths the outline scrolls by itself on the animation clock.
    static constexpr qreal kRightEdgeMargin = 10;
    static constexpr qreal kPlaceholderOverlap = 10;
    static constexpr qreal kAutoScrollMaxStep = 15;
    static constexpr double kMoveWarningSeconds = 2.0;
    void handleLongpressGesture(ui::GestureRecognizer &recognizer);
    void needsCreatePlaceholderForRowAtIndexPath(const ui::IndexPath &indexPath);
    // Moves one row of the tree from one place of the shown rows to another: its level and parent
    // come from its new neighbours (the deeper one wins), its folded subtree follows it level-
    // shifted, and the changed child lists and root list are written.
    void needsMoveRowAtIndexPath(const ui::IndexPath &from, const ui::IndexPath &to);
    void needsReplacePlaceholderForRowAtIndexPath(const ui::IndexPath &indexPath);
    // Moves the placeholder one row towards the pointer when the dragged row covers that row's
    // middle with at least 10 points; nothing while no drag runs.
    void updateAddingIndexPathForCurrentLocation(ui::GestureRecognizer &recognizer);
    // One auto-scroll step at scrollingRate, kept inside the content.
    void scrollTable(ui::GestureRecognizer &recognizer);
    void reloadVisibleRowsExceptIndexPath(const ui::IndexPath &indexPath);
    // Points per animation clock tick; negative towards the top.
    qreal scrollingRate() const { return m_scroller.rate(); }
    // The dragged row while its placeholder stands in for it.
    const std::shared_ptr<NoteInfo> &grabbedObject() const { return m_grabbedObject; }
    // The lifted picture of the dragged row, while it shows.
    ui::View *floatingView() const { return m_lift.picture(); }

    // ---- PDF pages (DigestTableViewPdf.cpp) -----------------------------------------------------
    // Appends the whole outline, drawn as on screen, to `context` (open, no page begun) as pages as
    // wide as `pageSize` and as tall as the whole rows they hold: a page takes rows until it is at
    // least `pageSize`'s height, a row taller than that gets a page of its own, and an outline
    // without rows gives one empty page of `pageSize`. Each row's page badge carries a link that
    // opens its note. Row labels go in as text (AppServices::pdfRendering) and pictures load at
    // once; the frame, content offset and loading mode are restored afterwards.
    void renderToPDFPages(pdfkit::PdfOutput &context, const QSizeF &pageSize);

    // ---- Drops (DigestTableViewDrop.cpp) ---------------------------------------------------------
    // A drag over the middle of a row targets its note (a blue border); over the top or bottom 15
    // points of a row a 30-point bar across the outline stands over the boundary between that row
    // and its neighbour, and a drop there makes a new note at that place first, with the level of
    // the deeper neighbour (below the last row: at the end). A link to a note always targets the
    // row under it and is refused over empty space. The drop goes to the reader as DragToNote
    // {the drag's info, "note", "copy": true for a note made by the drop}.
    static constexpr qreal kDropEdge = 15;
    static constexpr qreal kInsertBarHeight = 30;
    static constexpr qreal kDropBorderWidth = 1.5;
    // The outline while it takes the drag at its location ("draggingLocation", window
    // coordinates), null otherwise; outside the outline nothing else changes.
    CvUIDragProcess *checkDragging(const QVariantMap &info) override;
    // Hands the drop to the target row's note, or to a new note made at the bar; always true.
    bool performDragOperation(const QVariantMap &info) override;
    // The bar and the border go.
    void exitDragging(const QVariantMap &info) override;
    // The row the drag targets now; nothing while none.
    const std::optional<ui::IndexPath> &draggingIndexPath() const { return m_draggingIndexPath; }
    // Where a note made by a drop goes (the end unless an edge is hovered).
    const ui::IndexPath &insertIndexPath() const { return m_insertIndexPath; }
    // The insertion bar while a drag is over the outline; null otherwise.
    ui::Label *tooltipView() const { return m_tooltipView.get(); }

private:
    qsizetype rowIndex(const ui::IndexPath &indexPath) const;
    friend class DigestTableViewRows;
    // The recognisers' delegate (the table's own delegate role is its base's).
    class GestureRules : public ui::GestureRecognizerDelegate
    {
    public:
        explicit GestureRules(DigestTableView &table)
            : m_table(table)
        {
        }
        bool gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer) override;
        bool gestureRecognizerShouldRecognizeSimultaneously(
            ui::GestureRecognizer *recognizer, ui::GestureRecognizer *other) override;

    private:
        DigestTableView &m_table;
    };
    void initInternal();
    void unlinkRows();
    // Arms (after cancelling) a rebuild selecting `note` in `delayMs`.
    void armRebuild(const std::shared_ptr<CvBookNote> &note, int delayMs);
    // True while the rows carry the notebook's tree (tree mode with a current notebook).
    bool hasTree() const;
    bool editable(const CvBookNote *note) const;
    // Arms the read-only message 0.2 s later (a burst of refusals shows one).
    void scheduleReadOnlyWarning();
    int shownIndexOf(const QString &noteid) const;
    // Shown rows again from infoLstBack, by the fold of every ancestor.
    void refilterShownRows();
    // `stored` rewritten as `rowIds`, every id of it without a row kept after its predecessor.
    QString keptList(const QString &stored, const QStringList &rowIds) const;
    // Indexes in infoLstBack of the selected rows and their subtrees, ascending; nothing (after
    // arming the read-only message) when a selected note, or with `parentsToo` its parent, may
    // not be changed.
    std::optional<QList<int>> selectedBackRowsWithSubtrees(bool parentsToo);
    // The index paths of the selection (see the commands above), ascending.
    QList<ui::IndexPath> selectionPaths();
    // Arms delaySelChange 0.4 s later (a pending one is cancelled).
    void armSelChange();
    // Arms delayRefreshDB of the shown notebook `delayMs` later (a pending one is cancelled).
    void armRefreshDB(int delayMs);
    // Arms delayRefreshDB(topicid) for the next run-loop pass.
    void armRefreshTopic(const QString &topicid);
    // Deletes `notes` in one undo step (see deleteMultiCard); `tree` decides per note.
    void deleteNotes(const QList<std::shared_ptr<CvBookNote>> &notes, bool autoDeleteTree);
    // Asks whether `count` notes may go; `confirmed` runs only on the confirming button.
    void confirmDelete(int count, std::function<void()> confirmed);
    // Deletes the empty new row's note; its subtree moves up a level into its place.
    void removeEmptyNewRow(const std::shared_ptr<CvBookNote> &note);
    // The key conditions: a row target (the focus row, or selected rows in multi-selection), the
    // note line not reviewing, and a row command allowed now.
    bool hasRowTarget() const;
    bool notReviewing() const;
    bool rowCommandAllowed() const;
    // Sets lockNewSibling and arms its end 0.4 s later.
    void takeSiblingLock();
    // The notes the copy keys act on: the selected rows in row order, else the focus row.
    QList<std::shared_ptr<CvBookNote>> keyTargetNotes() const;
    void copyNotes(const QString &command);
    void pasteNotes();
    void sortNotes(bool byPage);
    void rowCommand(const QString &command);
    std::optional<ui::IndexPath> firstVisibleRow() const;
    std::optional<ui::IndexPath> lastVisibleRow() const;
    void arrowKey(const QString &key, bool shift);
    void armSnippetStep(float scale, float step);
    // Snaps the fold scale to `scale` (an end), reloads and remembers it for the notebook.
    void endFoldScale(qreal scale);
    // True when no ancestor of `row` within `bound` steps is folded.
    static bool shownUnderFolds(const NoteInfo &row, qsizetype bound);
    // The swipe's row content slides back and its delete mark hides.
    void slideBack(const ui::IndexPath &path);
    // Opens the note folded for the swipe or drag again (when it still is folded).
    void reopenDragNote();
    // The view the lifted row floats in: the root view, else the window.
    ui::View *floatingHost() const;
    // Keeps the placeholder on the dragged row's info after a rebuild replaced the rows; false
    // when the dragged note has no row any more.
    bool placeholderInPlace();
    void finishReorder();
    // The height each row takes on a PDF page, a section's header counted with its first row.
    QList<float> pagingHeights() const;
    void removeInsertBar();
    void setDropHighlight(const std::optional<ui::IndexPath> &path, bool on);

    // Inputs.
    QString m_currTopic;
    QString m_currBook;
    QString m_searchText;
    int m_sortType = 0;
    bool m_showHidden = false;
    bool m_flashCardsOutline = false;
    qreal m_foldScale = 1.5;

    // Row model.
    NoteInfoList m_infoLst;
    NoteInfoList m_infoLstBack;
    QList<Section> m_sectionLst;
    QHash<QString, std::shared_ptr<NoteInfo>> m_noteMap;
    HeightCache m_heightCache;
    int m_rowsMeasured = 0;

    std::shared_ptr<DigestTableViewCell> m_tempCell;
    std::unique_ptr<ImageCache> m_imageCache;
    std::unique_ptr<fnd::OperationQueue> m_queue;
    std::unique_ptr<fnd::OperationQueue> m_queueHtml;
    CvAudioPlayer *m_audioPlayer = nullptr;
    QHash<QString, std::weak_ptr<fnd::Operation>> m_waiting;
    // Expires with the table: a load delivered later finds no table.
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
    std::optional<ui::IndexPath> m_selIndexPath;
    int m_selectType = 1;
    QSet<QString> m_selNotes;
    qreal m_lastWidthOnLoadBookNotes = 0;
    // The rows of the last build were measured while the outline was not on screen (outside a
    // window, or at no width), and have not been laid out on screen since.
    bool m_rowsMeasuredUnseen = false;
    std::shared_ptr<NoteInfo> m_grabbedObject;
    std::optional<ui::IndexPath> m_addingIndexPath;
    std::shared_ptr<CvBookNote> m_dragNote;
    qreal m_dragOrderOffset = 0;
    ui::GestureRecognizer *m_reorderRecognizer = nullptr;
    RowLift m_lift { *this };
    RowEdgeScroller m_scroller { *this, kAutoScrollMaxStep };
    // Room below the rows while a swipe runs (a drag gives it up as it begins).
    RowGestureRoom m_room { *this };
    // The drag's undo step, open from the lift until the row settles.
    std::unique_ptr<EditCommit> m_reorderEdit;

    std::shared_ptr<ui::PanGestureRecognizer> m_panGM, m_panG, m_longGM;
    std::shared_ptr<ui::PinchGestureRecognizer> m_pinchG;
    std::shared_ptr<ui::LongPressGestureRecognizer> m_longG;
    std::shared_ptr<ui::TapGestureRecognizer> m_tapG, m_dtapG;
    std::unique_ptr<GestureRules> m_gestureRules;
    std::optional<ui::IndexPath> m_shiftStartIndexPath;
    int m_memoryWatch = 0;

    bool m_writing = false;
    std::shared_ptr<ui::View> m_titleEditingView;

    bool m_topicLinksDirty = false;
    bool m_disableFocusScroll = false;
    bool m_lockSelChange = false;
    bool m_lockNewSibling = false;
    double m_pinchInitFoldScale = 1.5;
    std::optional<ui::IndexPath> m_pinchedIndexPath, m_pinchedIndexPathStart, m_pinchedIndexPathEnd;
    std::shared_ptr<CvBookNote> m_tempEditNote;
    std::shared_ptr<ui::AlertController> m_deleteAlert;
    std::shared_ptr<CvUIPopoverController> m_popover;
    std::optional<ui::IndexPath> m_draggingIndexPath;
    ui::IndexPath m_insertIndexPath;
    std::shared_ptr<ui::Label> m_tooltipView;
    // Page renders running now: every table's pictures load at once meanwhile.
    static int s_pageRendering;
    OutlineHost *m_host = nullptr;
    OutlineTitleEditor *m_titleEditor = nullptr;
};
