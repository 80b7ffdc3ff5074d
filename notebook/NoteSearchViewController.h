#pragma once
// The notebook pane: the current notebook as its outline, its mind map or both side by side,
// under a top bar and the mode controls, above a bottom tool bar. It remembers the chosen mode
// ("NoteViewMode", "NoteViewMixMode"), makes the outline and the map as the mode needs them,
// releases the other, and keeps the one shown last alive for 60 s after closeMap so that showing
// the pane again reuses it (NoteSearchViewController.cpp). Its view tree and looks are made in
// NoteSearchViewControllerViews.cpp, its layout for every width and workspace mode in
// NoteSearchViewControllerLayout.cpp, its imports into the notebook (a map file, the note service,
// the open book's contents and annotations, other notebooks' notes) in
// NoteSearchViewControllerImport.cpp.
//
// Which views exist after updateViewStatus: the outline when the effective hybrid mode (isMixMode)
// holds or the two-segment control selects 0; the map when hybrid or it selects 1. The cache view,
// when set, is a released outline or map that still lies in its container.
// Thread contract: main thread only.
#include "base/views/CvUIDragProcess.h"
#include "base/views/CvUIPopoverControllerDelegate.h"
#include "base/views/PdfPreviewController.h"
#include "notebook/NotebookPaneStyle.h"
#include "notebook/NotebookPaneViews.h"
#include "platform/uikit/SearchBarDelegate.h"
#include "platform/uikit/ViewController.h"
#include "review/FlashcardsSettingCommands.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

class CvBookNote;
class CvUIPopoverController;
class FlashcardsSettingController;
class DigestTableView;
class MindMapCanvas;
class MindMapScrollView;
class NotebookMapHost;
class NotebookOutlineHost;
class OutlineTitleEditor;
class NotebookPaneHost;
namespace fnd {
class Notification;
}
namespace ui {
class AlertController;
class SearchBar;
} // namespace ui

class NoteSearchViewController : public ui::ViewController,
                                 public CvUIDragProcess,
                                 private ui::SearchBarDelegate,
                                 private CvUIPopoverControllerDelegate,
                                 public PdfPreviewControllerDelegate,
                                 private FlashcardsSettingCommands
{
public:
    // Observes the notifications the pane answers; the views are made on first use of the view.
    NoteSearchViewController();
    ~NoteSearchViewController() override;

    // What the pane asks of the workspace around it, set by the workspace that owns the pane; it
    // outlives the pane's use of it. Null: the pane stands alone (no reader, no note line, nothing
    // to undo), and each call site says what that means.
    void setHost(NotebookPaneHost *host) { m_host = host; }
    NotebookPaneHost *host() const { return m_host; }
    // What lays the text box over an outline row retyped in place, set by the workspace (the note
    // editing side lies above the pane); it outlives the pane's use of it. Null: no typing in place.
    void setTitleEditor(OutlineTitleEditor *editor);

    // User defaults of the display mode: the two-segment control's index (any non-zero value
    // reads as the map) and whether the user chose both views.
    static inline const QString kNoteViewModeKey = QStringLiteral("NoteViewMode");
    static inline const QString kNoteViewMixModeKey = QStringLiteral("NoteViewMixMode");

    // ---- Display modes and the views ---------------------------------------------------------
    // The view tree (NoteSearchViewControllerViews.cpp); handles are null before the view loads.
    const NotebookPaneViews &views() const { return m_views; }
    const NotebookPaneStyle &style() const { return m_style; }
    void loadView() override;
    void viewDidLoad() override;
    // Images, titles and theme colours of the views; hides editmenuBtn and booksBtn.
    void updateUIStatus();
    // A theme change: the cached view goes, the views are rebuilt and re-coloured, the outline's
    // pictures are dropped and the map reloads without its node cache.
    void RefreshTheme();

    // The user chose both views side by side (remembered in NoteViewMixMode).
    bool mixMode() const { return m_mixMode; }
    void setMixMode(bool on) { m_mixMode = on; }
    // Both views show: mixMode, a workspace at least 640 points wide showing the notebook alone.
    bool isMixMode() const;
    // Brings the views in line with the mode and the notebook: makes the outline and the map the
    // mode needs (adopting the cache view when it is of the kind needed), releases the other,
    // shows the hidden-notes button when the notebook hides notes, and lays the pane out. Does
    // nothing while the view is in no superview or while it already runs.
    void updateViewStatus();
    // Releases the views: a single one stays in its container as the cache view for 60 s, both
    // (hybrid) go at once.
    void closeMap();
    // Removes the cache view from its container and forgets it.
    void clearCache();
    // The released view kept for reuse (null when none).
    ui::View *cacheView() const { return m_cacheView.get(); }
    // The map checks which nodes show after the workspace changed its layout.
    void refreshAfterResize();
    // Toggles the workspace between the notebook alone and both panes.
    void extend();
    // The mode controls' actions: the two-segment control picks outline or map, the three-segment
    // one also both; each remembers the choice and rebuilds.
    void switchView();
    void switchViewHybrid();

    // Shows the map (the outline) and the first of `notes`, when any.
    void showMindMap(const QList<std::shared_ptr<CvBookNote>> &notes);
    void showTableView(const QList<std::shared_ptr<CvBookNote>> &notes);
    // Rebuilds the views; the outline, the map and the note line then show the first of `notes`.
    void showNotebook(const QList<std::shared_ptr<CvBookNote>> &notes);
    // The three-segment control selects both views (the workspace's hybrid command).
    void selectHybrid();

    // The outline and the map while they exist (null otherwise), and the map's canvas.
    DigestTableView *noteTableView() const { return m_noteTableView.get(); }
    MindMapScrollView *noteMindMap() const { return m_noteMindMap.get(); }
    MindMapCanvas *mindmapView() const;

    // The workspace's layout passes and appearance.
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // The workspace's bars show (the pane's bars and mode controls above the containers) or hide
    // (the containers cover the whole pane).
    void showBar(bool show);
    // ---- The focus bar -------------------------------------------------------------------------
    // Refills the bar and answers the height it takes: 0 without a notebook or a focus note
    // (the bar hides), else the bar's height.
    qreal updateFoucsNote();
    // The focus changed elsewhere: the bar is refilled and the containers move below it.
    void updateFromFocusChanged();
    // The focus button: the focus note opens (OpenBookDigestView, from the notebook).
    void focusClick();
    // A path button (tag 1 ... 9: that ancestor; 0 or a tag beyond the path: the whole notebook)
    // becomes the focus, one undo step "changeFocusNote"; the map then zooms out to all of it.
    void focusAncestorClick(int tag);

    // ---- Following the store --------------------------------------------------------------------
    // RefreshAfterDBChange {topicid, note, noupdate}: the undo and redo buttons; for the current
    // notebook also the focus bar, the hidden-notes button and the views (refreshMap).
    void RefreshAfterDBChange(const fnd::Notification &notice);
    // ReloadDigestNotes {note, noupdate}: the buttons; the views when the note is the notebook's.
    void ReloadDigestNotes(const fnd::Notification &notice);
    // Reloads the outline and the map 0.1 s later, except those `flags` skip (a view does not
    // reload for its own change); with a note (and not `noupdate`) the outline selects it and the
    // map zooms to it 0.2 s later.
    enum RefreshFlag { kRefreshSkipsOutline = 1, kRefreshSkipsMap = 2 };
    void refreshMap(const std::shared_ptr<CvBookNote> &note, bool noupdate, int flags);
    // The workspace loaded a notebook: the outline's rows and the map's badges and links are drawn
    // again as they are (no new query), and a shown note line lists its notes again 0.2 s later.
    void refreshUserGroupDisplay();
    // Shows or hides the hidden-notes button; its first showing ever points a hint at it.
    void setHiddenNotesBtnHidden(bool hidden);
    // OpenBookDigestView {noteid, topicid, NoteClick, MindMap, hasNoteLine, FromNotebook,
    // lockDigestPos, noselect}: the reader goes to the note (openLinkWithNote), the book summary
    // closes (DismissSummary), and 0.2 s later the note's map opens (MindMap: GoMindMap) or its card
    // (NoteClick: PopupEditNote). A note on a page the reader is still loading waits 0.2 s first.
    void OpenBookDigestView(const fnd::Notification &notice);
    void delayOpenWithNote(const QVariantMap &info);
    void delayOpenNote(const QVariantMap &info);
    // The window lost activation: the positions are stored and the cached view goes.
    void applicationWillResignActive();

    // YES while the pane's view is on screen.
    bool visibleMap() const { return m_visibleMap; }

    // ---- Book tips (NoteSearchViewControllerBookTips.cpp) ----------------------------------------
    // The book tip (or the edit-menu hint, which shares its place) while it is shown, else null.
    ui::View *bookToolTip() const { return m_bookToolTip.lock().get(); }
    void setBookToolTip(const ui::ViewPtr &tips) { m_bookToolTip = tips; }
    // A tap on a note's book marker ({"bookmd5", "note", "rect"}, the rectangle tapped in the pane's
    // view): a bubble at the rectangle naming the note's book, and who wrote the note in a shared
    // notebook, with a button to the note's page when the note has one. It replaces any tip shown.
    void showBookTips(const QVariantMap &info);
    // The tip's text: the name of the note's author among the workspace's participants and a line
    // break, then the book's title, after " (k) " for the notebook's k-th extra book.
    QString bookTitleStringForNote(const CvBookNote &note, const QString &bookTitle) const;
    // The button's title: the note's PDF page, or its EPUB page and percent within the page,
    // followed by " >>"; empty for a note without a page position.
    static QString pageNoStringForNote(const CvBookNote &note);
    // The tip's button: the tip goes, and a moment later the note opens in its book.
    void goTipPage();
    void delayOpenBookDigest(const QVariantMap &info);
    // Hides the tip and records when (the reader waits a moment before showing a tip of its own).
    void dismissBookTips();
    const QDateTime &bookToolTipDismissDate() const { return m_bookToolTipDismissDate; }
    const std::shared_ptr<CvBookNote> &tooltipNote() const { return m_tooltipNote; }
    // True while the pane is in multi-edit mode: the map's multi-selection mode when there is a
    // map (in the hybrid layout the map decides), else the outline's editing; NO without either.
    bool isEditing() const;
    // Switches the mode on or off when it differs (edit).
    void setEditing(bool editing);

    // The notebook the pane shows (empty when none) and the current book; the outline and the map
    // take them when they are made.
    QString currTopic() const { return m_currTopic; }
    void setCurrTopic(const QString &topicid) { m_currTopic = topicid; }
    QString currBook() const { return m_currBook; }
    void setCurrBook(const QString &bookmd5) { m_currBook = bookmd5; }
    // Applies the saved positions of the current notebook to the views that exist.
    void loadScrollPos();

    // ---- Positions and the focused note ------------------------------------------------------
    // The pane's focused note: the edited card's while the workspace shows the document alone,
    // else the outline's focused row's, else the first selected map node's (null: none).
    std::shared_ptr<CvBookNote> focusNote() const;
    // The same, only when a person can see it: a map node showing more than 10 square points in
    // the pane, or the outline's focused row among the rows on screen.
    std::shared_ptr<CvBookNote> visibleFocusNote() const;
    // Stores the current notebook's outline row and map offset and zoom in the UI status (other
    // notebooks' entries and other entries unchanged), and applies them.
    void saveScrollPos();
    // Applies the stored positions, then shows the notes the rebuilt views are to show.
    void restorePos();
    // The pinch hint over the outline (ShowHUD "OutlinePinchPrompt", limited by its prompt name):
    // scheduled 2 s after a rebuild that shows outline rows while the pinch has been counted fewer
    // than three times or a coach mark was just asked for; nothing while the pane is off screen or
    // the workspace shows the document alone.
    void delayShowPinchCoach();
    // The positions last recorded for the hand-off: {"digestViewScrollPos", "mindMapScrollPos"},
    // each while its view exists.
    const QVariantMap &scrollPos() const { return m_scrollPos; }

    // ---- What the outline asks of the pane ----------------------------------------------------
    // Switches the multi-edit mode (the edit button's action): the map's multi-selection and the
    // outline's editing follow, the button reads "Done" or "MultiEdit", and the outline reloads
    // 0.2 s later. Outside the hybrid layout entering refreshes only the tools; in it the map's
    // selection is handed to the outline 0.2 s later.
    void edit();
    // The map's selection is copied to the outline.
    void delayUpdateSelection();
    // A view scrolled: the positions are recorded for the hand-off.
    void updateScrollPos();
    // On while the outline is rendered to an image or PDF, so its pictures load at once. Stand-in
    // state.
    bool syncLoadImages() const { return m_syncLoadImages; }
    void setSyncLoadImages(bool on) { m_syncLoadImages = on; }

    // ---- What the note line asks of the pane ---------------------------------------------------
    // The notebooks shown together; empty (nil) while only currTopic is shown. Stand-in state,
    // set through setTopicList.
    QStringList topicList() const { return m_topicList; }
    // The notebooks a flashcard review of the pane covers: topicList when it has entries, else
    // currTopic alone; none without a current notebook.
    QStringList reviewTopics() const;
    // The note whose card the note line is editing inline (null: none).
    const std::shared_ptr<CvBookNote> &editingFootNote() const { return m_editingFootNote; }
    void setEditingFootNote(std::shared_ptr<CvBookNote> note) { m_editingFootNote = std::move(note); }

    // ---- What the card editor's leaving a review asks of the pane (recorded) ---------------------
    // Shows these notebooks together (empty: the current notebook alone).
    void setTopicList(const QStringList &topicids);
    // ---- The filter field ----------------------------------------------------------------------
    // The workspace's search bar, the pane's filter field (held weakly); the pane becomes its
    // delegate. Its text is applied 0.5 s after the last keystroke.
    void setSearchBar(const std::shared_ptr<ui::SearchBar> &bar);
    // The filter text: the field's (the last one set without a field). Setting it applies nothing
    // by itself: the caller then calls loadNotes.
    void setSearchText(const QString &text);
    QString searchText() const;
    // Applies the filter text to the outline, the map and the note line; a workspace showing the
    // document alone brings the notebook beside it (not while the note line reviews cards).
    void loadNotes();
    // True while the note line beside the document reviews flashcards (StudyPaneQuestions): its
    // filter is the review's, so the pane's filter neither replaces it nor brings the notebook
    // beside the document.
    static bool noteLineReviews();
    // True while the field is being edited.
    bool searchBarEditing() const { return m_searchBarEditing; }
    // The hashtags offered for the field's text, in a popover under the field: an empty list closes
    // the pane's popover, a popover already shown stays (the list it holds is updated).
    void checkSuggestion();
    // InputSuggestion {text}: a suggestion the pane offered becomes the filter at once.
    void InputSuggestion(const fnd::Notification &notice);
    // The flashcard filter panel the field's bookmark button opens (made with the view).
    const std::shared_ptr<FlashcardsSettingController> &flashcardsSettingController() const
    {
        return m_flashcardsSettingController;
    }
    // The notebook of the current book changed: a filter applied to another notebook is emptied
    // (not while the note line reviews cards), and the cached view goes.
    void BookTopicSwitch();

    // ---- Keys and select all (NoteSearchViewControllerKeys.cpp) --------------------------------
    // Whether the pane takes `command` with modifier `flags` now (a menu item's tick goes to
    // `checked` when given): multi-edit on and off, a new note and select all are its own; the
    // merge, group, arrange, tag, colour, title and delete commands are refused while a selected
    // note may not be edited; with a popover open or the filter field being edited nothing else
    // passes; the rest is the outline's answer, else the map's.
    bool canProcessKeyDown(const QString &command, unsigned flags, bool *checked) const;
    // Runs `command`: the pane's own, then the outline's when it takes it.
    void keyDown(const QString &command, unsigned flags);
    // EscapeCommand: multi-edit mode ends and the pane's popover closes.
    void EscapeCommand();
    // The select-all button: every outline row, or every visible map node; with every row
    // already selected, none.
    void selall(ui::View *sender);
    // Selects every outline row (toggle: none when all are selected) and hands the selection to
    // the map; without an outline every visible map node, or none when every node was selected.
    void selall(ui::View *sender, bool toggle);
    // The new-note key: with corvane_insertafterfocus set and a focused row, a sibling after it
    // (the outline's "NewSiblingNote"); else newGroupFree.
    void newGroupKey();
    // A new note at the end of the outline (its title being edited), or in the middle of the map.
    void newGroupFree();
    static const QString kInsertAfterFocusKey;

    // Drags over the pane: the map's answer while it shows, else the outline's while it shows
    // (once the outline takes drags; it takes none yet). The pane itself takes no drop.
    CvUIDragProcess *checkDragging(const QVariantMap &info) override;
    void exitDragging(const QVariantMap &) override { }
    bool performDragOperation(const QVariantMap &) override { return false; }

    // ---- The selection of the outline and the map (NoteSearchViewControllerSelection.cpp) -------
    // A selection changed (the outline and the map tell it through their hosts): OutlineToMap
    // copies the outline's selection to the map (selected and zoomed to), MapToOutline the map's
    // to the outline (its last row current, scrolled into view), ToolsOnly neither; then the tools
    // follow the selection and, 0.2 s later, the indent buttons.
    enum class SelectionSync { ToolsOnly, OutlineToMap, MapToOutline };
    void selectionChanged(SelectionSync sync);
    // Whether every selected note (the outline's selected rows in multi-edit mode, else its current
    // row; the map's selected nodes) may be edited in the reader; YES for no selection.
    bool isSelectionEditable() const;
    // The indent and outdent buttons show in multi-edit mode with an editable selection.
    void delayUpdateIndentStatus();

    // ---- Multi-edit mode and its commands (NoteSearchViewControllerEdit.cpp) --------------------
    // Shows the select-all button in the mode, the map's question-mode switch outside it (with a
    // map), and the indent buttons for an editable selection in the mode.
    void refreshButtonForEditMode();
    // The edit menu in the pane's popover, opening above `sender` (none: a zero rectangle): colour,
    // hashtag, merge, group, link, cut, copy to, delete and hide, each disabled without a
    // selection (merge below two notes), all but link and copy to while a selected note may not be
    // edited. 300 points wide, 44 per item.
    void editMenu(ui::View *sender);
    // The commands on the selection, each closing the pane's popover first; the outline carries
    // them out whenever it shows, else the map's canvas (delete, hide, colour). A colour choice
    // without `sender` points at the edit-menu button.
    void regroup(ui::View *sender);
    void multimerge(ui::View *sender);
    void multidel(ui::View *sender);
    void multicopy(ui::View *sender);
    void hide(ui::View *sender);
    void multicolor(ui::View *sender);
    void multitag(ui::View *sender);
    void multiIndent(ui::View *sender);
    void multiOutdent(ui::View *sender);
    // The map arranges its selection; empty clears it.
    void arrage(ui::View *sender);
    void empty(ui::View *sender);
    // The selected notes go on the pasteboard (cut: their cut links; copylink: their note links
    // beside their texts) and a drag starts at the first on-screen one, else the pane's centre
    // (CreateDraggingAtPoint {point in the window, cut}). A map without a selection leaves the
    // pasteboard as it is; the outline always replaces it.
    void cutnote(ui::View *sender);
    void copylink(ui::View *sender);
    static const QString kEditMenuPromptedKey;
    // ---- Commands of the tool bars (NoteSearchViewControllerCommands.cpp) ------------------------
    // The new-card button's menu in the pane's popover, pointing at `sender`: a free card, and a
    // child, a sibling and a parent card, each shown disabled while the pane cannot run its key
    // command ("NewChildNote", "NewSiblingNote", "EditGroupNotes"). 200 points wide, 50 per item.
    void newGroup(ui::View *sender);
    // The menu's items 2 to 4: the menu closes and the key command runs when the pane can run it.
    void newGroupChild(ui::View *sender);
    void newGroupSibling(ui::View *sender);
    void newGroupParent(ui::View *sender);
    // Opens the note line's card editor on the selected note (the outline's current row, else the
    // first selected map node), bringing the document beside a notebook shown alone; closes it
    // (CancelEditNote) when it is already open.
    void comment(ui::View *sender);
    // Leaves the multi-edit mode, shows document and notebook, and sends the reader to the book
    // page of the focused note (the outline's focused row, else the first selected map node).
    void goBook(ui::View *sender);
    // The hidden notes of the notebook, in a 300 x 600 popover pointing at `sender`.
    void viewHidden(ui::View *sender);
    // The undo and redo buttons: the workspace takes back (brings back) the last edit.
    void undo(ui::View *sender);
    void redo(ui::View *sender);
    // The reader pane's notebook switcher for its open book, and its cloud and sync settings,
    // pointing at `sender`.
    void listNotebooks(ui::View *sender);
    void evernoteSetting(ui::View *sender);
    // Closes the pane's popover (animated).
    void cloneNotes(ui::View *sender);

    // The snippet switches: the outline's rows between full and folded height, the map's question
    // mode; the buttons follow 0.2 s later.
    void snippet(ui::View *sender);
    void snippetMindMap(ui::View *sender);
    // Undo and redo follow what can be undone and redone now (the workspace asks every second);
    // the map's question-mode button shows the map's mode.
    void updateButtonStatus();

    // ---- The sort and options menu (NoteSearchViewControllerSortMenu.cpp) ----------------------
    // Three sections: sort, fold and arrange (sent as the pane's key commands); the map layout and
    // the two snippet switches; hiding bare highlights and pen strokes (not in a shared notebook),
    // new notes after the focused one, and new notes into the repetition queue. 300 points wide,
    // 44 per item and 30 per section header.
    void sortMenu(ui::View *sender);
    void sortRootByPage(ui::View *sender);
    void sortRootByDate(ui::View *sender);
    void expandAll(ui::View *sender);
    void collapseAll(ui::View *sender);
    void arrangeMindmap(ui::View *sender);
    // Each flips its setting (stored at once) and reopens the menu when it was open.
    void toggleVerticalMindmap(ui::View *sender);
    void toggleHideHighlights(ui::View *sender);
    void toggleHideScribble(ui::View *sender);
    void insertAfterFocus(ui::View *sender);
    void insertIntoRepetition(ui::View *sender);
    // Hides (shows) every bare highlight of the notebook (no title, comment or child) in one undo
    // step "hideMultiNotes"; the hidden-notes button follows, and with `refresh` the views reload.
    void hideHighlights(bool hide, bool refresh);

    // ---- Imports into the notebook (NoteSearchViewControllerImport.cpp) ------------------------
    // The import button's menu, in a popover pointing at `sender` (the pane's popover before it
    // closes): a map file and the note service always; with a book in the reader also its contents
    // and the notes other notebooks keep on it, with a PDF also its annotations. 400 points wide,
    // 80 points per item.
    void import(ui::View *sender);
    // The popover the pane shows (one at a time; null when none), and closing it.
    CvUIPopoverController *popover() const { return m_popover.get(); }
    void dismissPopover(bool animated);

    // Asks for one ".mmap" file and imports its map as a new root of currTopic, announced with
    // RefreshAfterDBChange {topicid} (object: the pane). A cancelled panel imports nothing; a file
    // that holds no readable map shows "ImportFailedTitle" / "MindMapImportFailed".
    void importFromMindmap();

    // The note-service chooser in a 400 x 400 popover pointing at the import button.
    void importFromEvernote();
    // ImportNotesFromEvernote {"notelist"}: taken only while the pane's popover shows its chooser
    // (another screen asked otherwise). The popover closes, the notes are queued for import into
    // currTopic and the wait display covers the pane.
    void ImportNotesFromEvernote(const fnd::Notification &notice);
    // EvernoteImportFinished {"importOK"}: the wait display goes; success focuses the note made
    // from the first chosen id (FocusNoteInDigestView), failure shows "ImportFailedTitle" /
    // "ImportFailed".
    void EvernoteImportFinished(const fnd::Notification &notice);
    // The note-service ids of the running import (empty when none runs).
    const QStringList &importNoteList() const { return m_importNoteList; }
    // The note made from service note `guid`: a full 36-character id matches exactly, a shorter
    // one any id beginning with it in any case; "%" and "_" are plain characters. Null: none.
    static std::shared_ptr<CvBookNote> getNoteByEvernoteId(const QString &guid);

    // Closes the popover, shows document and notebook, imports the active reader's contents
    // (NotebookPaneHost::importReaderContents) into currTopic: a root note is
    // announced with RefreshAfterDBChange {topicid, note} (object: the pane: the outline selects it
    // and the map zooms to it); no note (or no reader) shows the alert "TOCEmpty" with "OKButton"
    // (in the pane's window when it has one).
    void CreateNoteFromTOC();
    // The alert of the last contents import that found nothing, while it is up.
    const std::shared_ptr<ui::AlertController> &tocAlert() const { return m_tocAlert; }

    // The command, also run by the notification CreateNoteFromPDF: closes the popover, shows
    // document and notebook, posts WaitHUD {view: the pane's window}, imports the active reader's
    // annotations (NotebookPaneHost::importReaderAnnotations) 0.01 s later, posts
    // StopWaitHUD and, when no note was made, shows the alert "AnnotationEmpty".
    void CreateNoteFromPDF();
    void delayCreateNoteFromPDF();
    // The pane's last alert ("AnnotationEmpty", a failed import) while it is up (null otherwise).
    const std::shared_ptr<ui::AlertController> &alert() const { return m_alert; }

    // ---- PDF export and the share button (NoteSearchViewControllerPdfExport.cpp) ---------------
    // US Letter in points: the pages of an exported notebook.
    static constexpr qreal kPdfPageWidth = 612;
    static constexpr qreal kPdfPageHeight = 792;
    // The command: posts WaitHUD {view: the pane's window} and exports 0.1 s later.
    void exportToPdf(ui::View *sender);
    // Writes the view the two-segment control names (the map, else the outline) into the private
    // temporary folder as "MindMap_<title>.pdf" or "Outline_<title>_<1 when folded, else 0>.pdf",
    // replacing the file, posts StopWaitHUD and has the reader pane present the file's preview.
    // The notebook's title is made a plain file name first, so it never names another folder. A
    // file that cannot be written or opened shows no preview.
    void delayExportToPdf();
    // The file the export writes for the current notebook and view (empty when it exports nothing).
    QString pdfExportPath() const;
    // The outline's (the map's) pages of 612 x 792 points written to `path`; false when the file
    // could not be written (an existing file then stays).
    static bool renderDigestTableToPdf(DigestTableView &table, const QString &path);
    static bool renderMindMapToPdf(MindMapScrollView &map, const QString &path);
    // The outline's whole content, top to bottom, as one image (its pictures loaded at once), drawn
    // page by page as it scrolls; its position comes back afterwards. `pagesDrawn` counts the pages.
    QImage renderDigestTableToImage(DigestTableView &table, int *pagesDrawn = nullptr);
    // The visible map at twice its size.
    static QImage renderMindMapToImage(MindMapScrollView &map);
    // The preview's Done and Save: the preview goes (animated) and the pane is rebuilt at its
    // saved positions.
    void dismissReaderViewController(PdfPreviewController *preview) override;
    // The preview shown after the last export while it is up (null otherwise).
    PdfPreviewController *pdfPreview() const { return m_pdfPreview.get(); }
    // The share button: posts OpenFileExport {view: the pane's superview, sender}; the reader pane
    // opens the notebook's export menu at the sender.
    void actionNotebook(ui::View *sender);

    // ---- Flashcard study and speech (NoteSearchViewControllerFlashcards.cpp) ---------------------
    // The flashcards button: the settings panel (its four commands) in the pane's popover, 200
    // points wide, under `sender` (a zero rectangle without one), for the current notebook.
    void flashcards(ui::View *sender);
    // The back button: the workspace opens its board panel.
    void goBack(ui::View *sender);
    // The panel's commands and the workspace's study keys: each closes the pane's popover and has
    // the workspace start the review of the pane's filter text with the choice's tokens (study:
    // "#QA#"; repetition: "#OnlyDue#" and "#QA#"; review: none).
    void study(ui::View *sender) override;
    void review(ui::View *sender) override;
    void repetition(ui::View *sender) override;
    void studyFlashCards(bool study, bool onlyDue);
    // Closes the pane's popover and reads the note line's cards aloud, or stops reading.
    void speech(ui::View *sender) override;
    bool speaking() const override;
    // The panel's filters: the field's text, a new text listed at once, the workspace's due count
    // and the user's stored hashtags (none without a workspace).
    QString filterText() const override { return searchText(); }
    void filterNotes(const QString &text) override;
    int dueCount() const override;
    QStringList libraryHashtags() const override;

    // ---- Tip screens (NoteSearchViewControllerTips.cpp) -----------------------------------------
    // Pictures with captions in a navigation bar with a Close button, presented by the window's
    // root view controller as a form sheet and counted by the coaching counters under their
    // coach-mark name. The outline and map screens wait until the window was left alone for 2 s,
    // asking again every second (at once without the shell's services). Nothing offers them yet.
    enum class TipScreen { Paste, Outline, MindMap };
    void showPasteCoachMark();
    void showOutlineCoachMark();
    void showMindMapCoachMark();
    // The root view controller dismisses the screen it presents.
    void dismissModalViewController();
    // "showPasteCoachMark", "showOutlineCoachMark", "showMindMapCoachMark".
    static QString tipScreenCoachMark(TipScreen screen);

    // ---- Card exports (NoteSearchViewControllerExports.cpp) --------------------------------------
    // The Anki export (stream) and the DEVONthink export (devonthink) of the current notebook: the
    // cards selected in multi-edit mode (the map's when there is a map), else the note line's cards
    // for the pane's filter (the Anki export keeps it only with its option "ExportSelection", the
    // DEVONthink export never), the Anki export within the notebook's focus note alone. With the
    // wait display up the export is queued on the reader pane's queue, titled by the notebook's
    // export name and the kept filter; the filter and topicList are then cleared. No card: the
    // alert "AddTitleCardFirst", and the filter and topicList are cleared.
    void stream(ui::View *sender);
    void devonthink(ui::View *sender);
    // The Anki export's options, written by its dialog: an archived dictionary of switches.
    static const QString kExportAnkiSettingKey;
    // The option "ExportSelection": the Anki export keeps the pane's filter (false without it).
    static bool ankiExportKeepsFilter();

    // Closes the popover, shows document and notebook and asks the reader pane to offer the notes
    // other notebooks keep on the open book (QueryImportableNotes).
    void importFromNotebooks();
    // Closes the popover and shows document and notebook.
    void CreateNoteFromHighlight();

private:
    using NoteList = QList<std::shared_ptr<CvBookNote>>;
    enum class CardExport { Anki, Devon };
    void startCardExport(CardExport kind);
    void showTipScreenWhenQuiet(TipScreen screen);
    void showTipScreen(TipScreen screen);
    ui::ViewController *rootViewController();
    // The cards (notes with a question and an answer) among the multi-edit selection; none outside
    // the mode.
    NoteList selectedCards() const;
    // What the pane's popover shows.
    enum class PopoverKind {
        None,
        ImportMenu,
        NoteService,
        Suggestions,
        FlashcardFilter,
        FlashcardSettings,
        EditMenu,
        Hashtags,
        SortMenu,
        NewCardMenu,
        HiddenNotes
    };
    // The outline and the map made for the current notebook, inserted under the round buttons.
    void makeOutline();
    void makeMindMap();
    void releaseOutline();
    void releaseMindMap();
    void rebuildShowing(const std::shared_ptr<CvBookNote> &focused);
    // The width of the workspace the pane lies in (its own width without a host).
    qreal workspaceWidth() const;
    void buildTopBar(ui::View &root);
    void buildToolBar(ui::View &root);
    void buildContainers(ui::View &root);
    void layoutDocumentBeside(qreal width, qreal focusHeight, bool narrow);
    void layoutNotebookAlone(qreal width, qreal focusHeight, bool narrow);

    // Which views a notice's poster (a view inside the outline or the map) keeps from reloading.
    int refreshFlags(const void *poster) const;
    void updateUndoButtons();
    // Shows `popover` as the pane's one popover, pointing at `anchor` (in `inView`, the pane's view
    // when null) from the `arrows` sides.
    void presentPopover(std::shared_ptr<CvUIPopoverController> popover, PopoverKind kind,
        const QRectF &anchor, ui::View *inView = nullptr, unsigned arrows = 0xF);
    // Shows an alert with one "OKButton" in the pane's window as the pane's alert.
    void showAlert(const QString &title, const QString &message);
    // The study board shows the document beside the notebook.
    static void showDocumentAndNotebook();
    // CvUIPopoverControllerDelegate
    void popoverControllerDidDismissPopover(CvUIPopoverController &popover) override;
    // ui::SearchBarDelegate
    void searchBarTextDidChange(ui::SearchBar *bar, const QString &text) override;
    void searchBarTextDidBeginEditing(ui::SearchBar *bar) override;
    void searchBarTextDidEndEditing(ui::SearchBar *bar) override;
    void searchBarSearchButtonClicked(ui::SearchBar *bar) override;
    void searchBarCancelButtonClicked(ui::SearchBar *bar) override;
    void searchBarBookmarkButtonClicked(ui::SearchBar *bar) override;
    void copyMapSelectionToOutline(DigestTableView &outline, const MindMapCanvas &canvas);
    // Merge, copy, link, the six note-changing tools, select all's title and arrange, for a
    // selection of `selected` notes.
    void updateSelectionTools(int selected);
    // The selected notes counted by the edit mode: the map's when there is a map, else the
    // outline's selected rows.
    int selectionCount() const;
    void pasteboardAndDrag(bool cut);
    void showEditMenuHint();
    void sendCommand(const char *command);
    void toggleSetting(const std::function<void()> &flip);
    void flipOption(const char *key);
    // The positions of the views that exist, in their stored form.
    QVariantMap currentPositions() const;

    NotebookPaneStyle m_style;
    QVariantMap m_scrollPos;
    std::weak_ptr<ui::SearchBar> m_searchBar;
    bool m_searchBarEditing = false;
    bool m_settingSearchText = false;
    QString m_lastUpdateTopic;
    // The notes the map zooms to after a pending reload.
    QList<std::shared_ptr<CvBookNote>> m_updateMindMapNotes;
    // The notes the outline and the map show once rebuilt (restorePos).
    std::shared_ptr<CvBookNote> m_startNoteTableView;
    std::shared_ptr<CvBookNote> m_startNoteMindMap;
    NotebookPaneViews m_views;
    std::shared_ptr<DigestTableView> m_noteTableView;
    std::shared_ptr<MindMapScrollView> m_noteMindMap;
    ui::ViewPtr m_cacheView;
    bool m_mixMode = false;
    bool m_visibleMap = false;
    bool m_inUpdateViewStatus = false;
    bool m_inSelectionChange = false;
    bool m_snippetMode = false; // the map's question mode as snippetBtn shows it
    QString m_currBook;
    std::weak_ptr<ui::View> m_bookToolTip;
    std::shared_ptr<CvBookNote> m_tooltipNote;
    QDateTime m_bookToolTipDismissDate;
    bool m_syncLoadImages = false;
    QString m_currTopic;
    QStringList m_topicList;
    QString m_searchText;
    std::shared_ptr<CvBookNote> m_editingFootNote;
    // Imports.
    std::shared_ptr<CvUIPopoverController> m_popover;
    PopoverKind m_popoverKind = PopoverKind::None;
    std::shared_ptr<FlashcardsSettingController> m_flashcardsSettingController;
    QStringList m_importNoteList;
    bool m_importing = false; // from ImportNotesFromEvernote to EvernoteImportFinished
    std::shared_ptr<ui::AlertController> m_tocAlert;
    std::shared_ptr<PdfPreviewController> m_pdfPreview;
    std::shared_ptr<ui::AlertController> m_alert;
    std::weak_ptr<ui::View> m_commandWindow; // where the annotation import was asked for
    NotebookPaneHost *m_host = nullptr;
    OutlineTitleEditor *m_titleEditor = nullptr;
    // The pane's answers to its outline and its map (NotebookViewHosts.h).
    std::unique_ptr<NotebookOutlineHost> m_outlineHost;
    std::unique_ptr<NotebookMapHost> m_mapHost;
};
