#pragma once
// The note line beside the page: a column of note cards at the height of their notes, its width
// steps, its pane switch and its review and mark modes. The active reader hands it the entries of
// the visible pages (UpdateNoteline, through the pane, its note line host); it keeps one card per
// entry key, reuses cards across updates and lays the visible ones out in one column that does not
// overlap and fits its height.
//
// View tree (loadView): the root (NoteLineFrameView, lets clicks on its empty parts through) holds
// the pane switch at its left edge and the pane; the pane holds the cards' view and the two status
// bands above and below it; the cards' view holds the cards and the two width buttons.
//
// Sources: NoteLineViewController.cpp (structure, width, modes, placing the cards),
// NoteLineViewControllerListing.cpp (the ordered list of the notebook's notes),
// NoteLineViewControllerPopup.cpp (opening and closing the card editor and the link popups),
// NoteLineViewControllerGestures.cpp (the column's gestures, the colour picker and drops).
// Thread contract: main thread only.
#include "base/NoteEditTarget.h"
#include "base/views/CvUIDragProcess.h"
#include "base/views/CvUIPopoverControllerDelegate.h"
#include "base/views/NEOColorPickerViewControllerDelegate.h"
#include "model/NoteInfo.h"
#include "model/NoteLineEntry.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineStyle.h"
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/TextViewDelegate.h"
#include "platform/uikit/ViewController.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace fnd {
class Notification;
}

class CvBookNote;
class CvPaneSwichButton;
class FootNoteView;
class LinkPopupView;
class NEOColorPickerBaseViewController;
class NoteEditHost;
class NoteLineHost;
class NoteSearchViewController;
namespace ui {
class Button;
class GestureRecognizer;
class Label;
class LongPressGestureRecognizer;
class Switch;
class TapGestureRecognizer;
class TextView;
} // namespace ui

class NoteLineViewController : public ui::ViewController,
                               public CvUIDragProcess,
                               public NoteEditTarget,
                               private ui::GestureRecognizerDelegate,
                               private ui::TextViewDelegate,
                               private NEOColorPickerViewControllerDelegate,
                               private CvUIPopoverControllerDelegate
{
public:
    // Makes the highlight colour and fill-style picker from the 16 highlight colours (the picker
    // lives with the reader, which this folder cannot include; the reader pane hands the maker in).
    using ColorPickerMaker
        = std::function<std::shared_ptr<NEOColorPickerBaseViewController>(const QList<QColor> &colors)>;

    // Width steps of the column, in points, and the user default that keeps the chosen one.
    static constexpr float kWidthSteps[3] = { 160, 300, 450 };
    static constexpr float kDefaultWidth = 300;
    static const QString kNotelineWidthKey; // "corvane_notelinewidth"
    static const QString kMarkModeKey; // "corvane_flashcardsmarkmode"
    static const QString kHideLinksKey; // "corvane_hidelinks"
    // Highlight colour indices run from 0 to kColourCount - 1.
    static constexpr int kColourCount = 16;
    // The pane switch's width: the root view is the column's width plus this.
    static constexpr qreal kPaneSwitchWidth = 24;

    explicit NoteLineViewController(ColorPickerMaker makeColorPicker = {});
    ~NoteLineViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // The reader pane that holds the column (weak; null outside a pane).
    void setHost(std::weak_ptr<NoteLineHost> host) { m_host = std::move(host); }
    // The reader pane that holds the column (null once it is gone).
    std::shared_ptr<NoteLineHost> host() const { return m_host.lock(); }
    // The workspace's answers to the card editor, handed on to the card editors this column opens
    // (not owned; null: none). The workspace takes them back before it goes.
    void setNoteEditHost(NoteEditHost *host) { m_noteEditHost = host; }
    NoteEditHost *noteEditHost() const { return m_noteEditHost; }

    // ---- Views --------------------------------------------------------------------------------
    ui::View *notelinePane() const { return m_notelinePane.get(); }
    // The cards' view (the stand-in before loadView answered the root view; it loads the view).
    ui::View *notelineView();
    CvPaneSwichButton *paneSwitch() const { return m_paneSwitch.get(); }
    ui::Button *incWidthBtn() const { return m_incWidthBtn.get(); }
    ui::Button *decWidthBtn() const { return m_decWidthBtn.get(); }
    // The bands above and below the pane; the reader pane shows them while its bars are hidden.
    ui::View *statusView() const { return m_statusView.get(); }
    ui::View *statusViewBottom() const { return m_statusViewBottom.get(); }
    NEOColorPickerBaseViewController *colorPickerController() const { return m_colorPickerController.get(); }

    // ---- Width ----------------------------------------------------------------------------------
    // Enables both width buttons, then disables widen at the widest step and narrow at the
    // narrowest (the saved width, 300 when none is saved).
    void refreshButtons();
    // End inline editing, then step the saved width (300 when none is saved) up or down and ask
    // the reader pane to re-lay the column. Widen: from [160, 300) to 300, from [300, 450] to 450,
    // from anything else to 300. Narrow: from [160, 300] to 160, from (300, 450] to 300, from
    // anything else to 160.
    void incWidth();
    void decWidth();
    // Saves width step 0, 1 or 2 (any other step saves nothing), then always posts SwitchNoteLine
    // {refreshmargin: 1.0}.
    void refreshWidth(int step);
    // The pane switch: posts SwitchNoteLine without user info; the reader pane toggles the column.
    void switchNoteLine();

    // ---- Observers ------------------------------------------------------------------------------
    // Drops the cards (an empty UpdateNoteline), closes the editor and the link popup and forgets
    // the note list and its filter: the book or the notebook changed.
    void ResetNoteline();
    // Re-colours the views and makes the colour picker again (its colours follow the theme).
    void RefreshTheme();
    // With a card being edited inline: empties its comment field and ends the editing, so nothing
    // is saved. Otherwise nothing.
    void EscapeCommand();

    // ---- Modes ----------------------------------------------------------------------------------
    // Non-zero while a flashcard review runs in the card editor: 1 browsing, 2 studying.
    int reviewMode() const { return m_reviewMode; }
    // Starting a review stamps its start and empties the reviewed states; ending one lists the
    // notes again only when the store changed meanwhile (dbDirtyInReview, which keeps its value).
    void setReviewMode(int mode);
    int markMode() const { return m_markMode; }
    // Kept in the user default corvane_flashcardsmarkmode.
    void setMarkMode(int mode);
    QDateTime reviewStartDate() const { return m_reviewStartDate; }
    QVariantMap &reviewNoteStates() { return m_reviewNoteStates; }
    bool dbDirtyInReview() const { return m_dbDirtyInReview; }
    void setDbDirtyInReview(bool dirty) { m_dbDirtyInReview = dirty; }
    bool reviewFromHome() const { return m_reviewFromHome; }
    void setReviewFromHome(bool fromHome) { m_reviewFromHome = fromHome; }
    bool lockDigestPos() const { return m_lockDigestPos; }
    void setLockDigestPos(bool lock) { m_lockDigestPos = lock; }

    // ---- Cards ----------------------------------------------------------------------------------
    // One card of the card table and the update that placed it last.
    struct CardEntry
    {
        std::shared_ptr<FootNoteView> footView;
        int updateTick = 0;
    };
    // The card update: an entry per note or link of the visible pages; an entry without key makes
    // no card. `notesDirty`: every card is made again. Reuses the card of a known key, drops the
    // cards of keys not given, decides the hidden and focus cards, then lays them out
    // (reLayoutAllFootviews).
    void UpdateNoteline(const QList<NoteLineEntry> &entries, bool notesDirty);
    // Lays the visible cards out in one column: sorted by anchor (links first at equal anchors,
    // then older highlights), shrunk to fit H - 100 when they are taller, pushed down past each
    // other and pulled up to end at H - 50, numbered from 1; cards more than 500 points from their
    // anchor give up their content.
    void reLayoutAllFootviews();
    // Whether a note card's anchor lies in the visible part of the reader (hidden cards count).
    bool hasVisibleNotes() const;
    // The card (hidden or not) of the note with this note's noteid; null when none.
    FootNoteView *findFootNoteView(const CvBookNote &note) const;
    // CloseAllFootBadge / OpenAllFootBadge: the page starts and stops moving. Badges open again
    // only while the reader pane shows the column.
    void closeAllFootBadge();
    void openAllFootBadge();
    bool badgeLock() const { return m_badgeLock; }
    int updateTick() const { return m_updateTick; }
    const QHash<QString, CardEntry> &footnoteViewLst() const { return m_footnoteViewLst; }
    // The key of the note or link whose editor or popup is open (empty: none).
    QString popupKey() const { return m_popupKey; }
    void setPopupKey(const QString &key) { m_popupKey = key; }

    // ---- Inline comment editing (NoteLineViewControllerInline.cpp) ----------------------------
    // While a card is edited the column shows only that card, at y 50, with a comment field under
    // it, a voice button, a Done button and, for an untitled note, the switch that decides whether
    // the first comment becomes the title. Return or Done saves what was typed; Escape does not.
    // The card whose inline comment is being typed, or null.
    FootNoteView *editingFootNoteView() const { return m_editingFootNoteView.lock().get(); }
    // The note of the card whose inline comment is being typed, or null.
    std::shared_ptr<CvBookNote> editingNote() const;
    // Saves what was typed into the card being edited, then opens the editor on `card` or closes
    // it (null). A note left empty by the card editing moves away from is deleted 0.2 s later.
    // A card without a note (a link's card) is only remembered.
    void setEditingFootNoteView(const std::shared_ptr<FootNoteView> &card);
    // Starts editing the card of a note just made (the reader lists it first when it has no card).
    void checkNewNoteEditing(const std::shared_ptr<CvBookNote> &note);
    // Re-lays the open editor (the cards' updates do only this while a card is edited).
    void refreshEditingFootNoteView();
    // Done: ends editing, saving, then drops the reader's focus note when it is empty.
    void doneEditFootNote();
    // Opens the voice recorder for a new audio comment of the edited note, the note line its
    // target.
    void voiceComment();
    // The comment editor closed: the note line holds nothing for it (its cards follow the store).
    void editOver() override { }
    // Keeps NOT the switch's state in corvane_firstcommentnotastitle.
    void titleSwitchChanged();
    // Deletes the note and announces it (RefreshAfterDBChange {topicid}).
    void delayRefreshDB(const std::shared_ptr<CvBookNote> &note);
    // Runs 0.2 s after Return: with text, saves it and opens a fresh field on the same card;
    // without, closes the editor and drops an empty focus note.
    void delayResetEditing();
    // InputSuggestion {userInfo: the field, text}: a picked hashtag replaces the word being typed.
    void InputSuggestion(const fnd::Notification &notification);
    // A text dropped on the column while a card is edited inline replaces what was typed; false
    // (nothing changes) when no card is edited or the text is empty.
    bool replaceTypedText(const QString &text);
    // Appends text to the inline comment and gives the field the keyboard (nothing without one).
    void appendTypedText(const QString &text);
    ui::TextView *commentInputField() const { return m_commentInputField.get(); }
    ui::View *commentBack() const { return m_commentBack.get(); }
    ui::Button *voiceCommentButton() const { return m_voiceCommentButton.get(); }
    ui::Button *doneButton() const { return m_doneButton.get(); }
    ui::Switch *titleSwitch() const { return m_titleSwitch.get(); }
    ui::Label *titleSwitchLabel() const { return m_titleSwitchLabel.get(); }
    CvUIPopoverController *popoverSuggestion() const { return m_popoverSuggestion.get(); }
    int lastHashFlagPosition() const { return m_lastHashFlagPosition; }
    // The notebook pane, told which note is edited inline (weak; none outside the workspace).
    void setNotebookPaneController(std::weak_ptr<NoteSearchViewController> pane)
    {
        m_notebookPaneController = std::move(pane);
    }
    // The open card editor, null when none.
    NoteEditView *noteEditView() const { return m_noteEditView.get(); }

    // ---- The card editor and link popups (NoteLineViewControllerPopup.cpp) --------------------
    // At most one of them is open; other panes open and close them only by notification
    // (PopupEditNote, CancelEditNote, PopupLink, CancelPopupLink, NoteEditCommand).
    // PopupEditNote {note (may be absent: the first listed note), hasNoteLine, lockDigestPos,
    // FromNotebook, needsFlip, autoAddText}: shows the reader's bars, ends inline editing, picks the
    // note (a merged note's leader; clears a filter that hides it) and opens the editor on it.
    // Nothing opens while no note can be listed.
    void PopupEditNote(const QVariantMap &info);
    struct EditorRequest
    {
        bool hasNoteLine = false;
        bool fromNotebook = false;
        bool needsFlip = false;
        bool autoAddText = false;
    };
    // Makes the editor on the note of `key` in the reader pane's view, replacing an open editor
    // (ended, without a slide-in) or link popup; gives it the note list.
    void delayPopupEditNote(const QString &key, const EditorRequest &request);
    // Ends the editor's editing and slides it out; posts NoteEditCancelled, also with none open.
    void CancelEditNote();
    // PopupLink {linkKey}: opens the popup of a link card; the column moves into it.
    void PopupLink(const QVariantMap &info);
    void delayPopupLink(const QString &key);
    void CancelPopupLink();
    // NoteEditCommand {command, nodelay}: the command reaches the open editor 0.5 s later (at
    // once with nodelay).
    void NoteEditCommand(const QVariantMap &info);
    void delayProcessCommand(const QString &command);
    // Hides the shared edit menu now and 15 more times, every 0.1 s (a menu that shows while an
    // editor opens goes away again).
    void CloseContext(int n);
    LinkPopupView *linkPopupView() const { return m_linkPopupView.get(); }

    // ---- Listing the notes (NoteLineViewControllerListing.cpp) ------------------------------
    // What the notebook pane shows: the notebooks shown together (unset when only one) and its
    // current notebook. The reader pane's owner installs the source; without one nothing is listed.
    struct NotebookChoice
    {
        std::optional<QStringList> topicList;
        QString currTopic;
    };
    void setNotebookPane(std::function<NotebookChoice()> pane) { m_notebookPane = std::move(pane); }
    // The ordered list of the notebook's notes that the card editor pages through. Made on demand
    // (checkNoteInfoLst, opening the editor, a filter change after a first listing) and rebuilt
    // whole on every change; nullopt until the first listing and after a reset.
    const std::optional<NoteInfoList> &noteInfoLst() const { return m_noteInfoLst; }
    // Lists the notebooks of the notebook pane: its topicList when set, else its currTopic. An
    // empty choice lists nothing and keeps the list as it was.
    void listNotes();
    void listNotesInTopics(const QStringList &topicIds);
    // Clears the parent and first-note links of every entry of the old list, then keeps `list`.
    void setNoteInfoLst(std::optional<NoteInfoList> list);
    // Lists the notes unless a list exists (the notebook pane asks before it reads the list).
    void checkNoteInfoLst();
    // Forgets the list and its filter without listing (the book or the notebook changed).
    void forgetNoteList();
    int getNoteLevel(const QString &noteId, const QHash<QString, std::shared_ptr<NoteInfo>> &noteMap) const;
    QString searchFilter() const { return m_searchFilter; }
    // Keeps the filter; with a list, lists again and hands the list to the open card editor.
    void setSearchFilter(const QString &filter);
    // Store events, observed from the first listing on (before it both would do nothing). Both do
    // nothing while no list exists. A store change during a review only marks dbDirtyInReview
    // (the review's end lists again); a notebook reload lists at once, also during a review. Both
    // hand a new list to the open card editor.
    void RefreshAfterDBChange(const fnd::Notification &notification);
    void ReloadDigestNotes(const fnd::Notification &notification);

    // ---- Gestures, colours and drops (NoteLineViewControllerGestures.cpp) ---------------------
    // A click on an empty part of the column: closes the card editor (CancelEditNote) or the link
    // popup (CancelPopupLink) when one is open and no review runs, else the reader pane toggles its
    // bars.
    void handleTapGesture(ui::GestureRecognizer &recognizer);
    // A double click (when it ends) or a long press (when it begins): the reader makes a page note
    // at that height.
    void handleDTapGesture(ui::GestureRecognizer &recognizer);
    void handleLongPressGesture(ui::GestureRecognizer &recognizer);
    // ChangeNoteColor {notes, rect, view}: the colour picker for the notes, shown from `rect` of
    // `view` (a ui::View * held as void *). Nothing for no notes.
    void ChangeNoteColor(const fnd::Notification &notification);
    // The notes take colour index c (0-15), each keeping its fill, as one undo step
    // "changeNoteStyle"; a colour new to the colour queue joins its front. A single note's style
    // becomes the style of new highlights. Posts RefreshAfterDBChange {topicid, noupdate, note}.
    void setColorType(int colorType, const QList<std::shared_ptr<CvBookNote>> &notes);
    // The notes take fill type f (-1: none), each keeping its colour, as "changeNoteStyle".
    void setFillType(int fillType, const QList<std::shared_ptr<CvBookNote>> &notes);
    static QString getHighlightStyleFromColorType(int colorType, int fillType);
    // The open colour picker popover (null: none).
    CvUIPopoverController *popover() const { return m_popover.get(); }
    // The column as drop target: a card under the drag takes it (and highlights), else the column
    // itself (blue border) unless the drag is a note link; outside the column the card editor
    // answers. The column's own drop gives a picture to the card edited inline and a text to its
    // comment field (replacing what was typed), anything else to a page note the reader makes at
    // the drop point, by posting DragToNote.
    CvUIDragProcess *checkDragging(const QVariantMap &info) override;
    void exitDragging(const QVariantMap &info) override;
    bool performDragOperation(const QVariantMap &info) override;
    FootNoteView *lastDropFootNote() const { return m_lastDropFootNote.lock().get(); }

    const NoteLineStyle &style() const { return m_style; }

private:
    // The column's three recognisers may begin only away from the width buttons and the cards'
    // frames (those take their own clicks), never while a card is edited inline or the reader
    // draws, and the double click and long press only on an open column. Others: always.
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer) override;
    // The tap, the double click and the long press (null before viewDidLoad).
    std::array<ui::GestureRecognizer *, 3> columnRecognizers() const;
    void registerObservers();
    void colourWidthButtons();
    // Title colours of the width buttons: tint, the disabled colour, the pressed tint.
    static void colourLikeWidthButtons(ui::Button &button);
    void makeColorPicker();
    // Whether a single note's new style becomes the default before or after the undo group ends.
    enum class DefaultStyleWrite { InsideUndoGroup, AfterUndoGroup };
    // Whether RefreshAfterDBChange carries noupdate.
    enum class RefreshUpdate { Update, NoUpdate };
    // The body of setColorType and setFillType: each note takes styleOf(note) and the current
    // date in one undo group "changeNoteStyle", inUndoGroup (may be empty) runs before the group
    // ends, a single note's style becomes the default, the topic is marked dirty and
    // RefreshAfterDBChange {topicid, noupdate, note} is posted. Nothing for no notes.
    void restyleNotes(const QList<std::shared_ptr<CvBookNote>> &notes,
        const std::function<QString(const CvBookNote &)> &styleOf, const std::function<void()> &inUndoGroup,
        DefaultStyleWrite defaultStyleWrite, RefreshUpdate refreshUpdate);
    float savedWidth() const;
    QRectF readerRectInRoot() const;
    bool cardHidden(const FootNoteView &card, bool hideLinks) const;
    std::shared_ptr<FootNoteView> makeCard(const NoteLineEntry &entry, float anchorY);
    void updateCards(const QList<NoteLineEntry> &entries, bool notesDirty);

    const NoteLineStyle m_style;
    ColorPickerMaker m_makeColorPicker;
    std::weak_ptr<NoteLineHost> m_host;
    NoteEditHost *m_noteEditHost = nullptr;

    // ---- Inline comment editing (NoteLineViewControllerInline.cpp) ----------------------------
    bool textViewShouldChangeTextInRange(
        ui::TextView *textView, const ui::TextRange &range, const QString &text) override;
    void textViewDidChange(ui::TextView *textView) override;
    void textViewDidEndEditing(ui::TextView *textView) override;
    void saveComment(FootNoteView &card);
    void openEditor(FootNoteView &card);
    void removeEditorControls();
    void layOutEditor(FootNoteView &card, bool firstLayout);
    bool noSwitch(const FootNoteView &card) const;
    void checkEmptyNote(const QString &oldId, const QString &newId);
    void dropEmptyFocusNote();
    void closeSuggestions(bool animated);
    // The suggestion list closed by a tap beside it: forgotten, with the field it served.
    void forgetDismissedSuggestions();
    std::weak_ptr<FootNoteView> m_editingFootNoteView;
    std::weak_ptr<NoteSearchViewController> m_notebookPaneController;
    std::shared_ptr<ui::TextView> m_commentInputField;
    std::shared_ptr<ui::View> m_commentBack;
    std::shared_ptr<ui::Button> m_voiceCommentButton;
    std::shared_ptr<ui::Button> m_doneButton;
    std::shared_ptr<ui::Switch> m_titleSwitch;
    std::shared_ptr<ui::Label> m_titleSwitchLabel;
    std::shared_ptr<CvUIPopoverController> m_popoverSuggestion;
    int m_lastHashFlagPosition = -1;

    // ---- The card editor and link popups (NoteLineViewControllerPopup.cpp) --------------------
    void registerEditorObservers();
    // The reader pane's view: the parent of the column's root.
    ui::View *readerPaneView() const;
    // What both openings begin with: downloads stop, `key` becomes popupKey, and the reader pane
    // and the card of `key` are found. Without a pane nothing can open.
    struct PopupPlace
    {
        ui::View *pane = nullptr;
        FootNoteView *card = nullptr; // null when the key has no card
        float cardYOff = 0; // the top of the card's frame in the column (far above without a card)
    };
    PopupPlace beginPopup(const QString &key);
    // The column back into its pane after a link popup took it.
    void restoreNotelineView();
    void slideOut(const std::shared_ptr<ui::View> &view, ui::View *cardFrame);
    // Points the open editor's arrow at the card of popupKey (0 when it has none).
    void followPopupCard();
    std::shared_ptr<NoteEditView> m_noteEditView;
    std::shared_ptr<LinkPopupView> m_linkPopupView;

    // ---- Listing the notes (NoteLineViewControllerListing.cpp) ------------------------------
    void listNotesAndRefreshEditor();
    void observeStoreEvents();
    std::function<NotebookChoice()> m_notebookPane;
    std::optional<NoteInfoList> m_noteInfoLst;
    QString m_searchFilter;
    // Ends the store-event registrations when the controller goes.
    std::shared_ptr<void> m_listingObservers;

    // ---- Gestures, colours and drops (NoteLineViewControllerGestures.cpp) ---------------------
    void colorPickerViewControllerDidChangeColor(
        NEOColorPickerBaseViewController *picker, const QColor &color) override;
    void colorPickerViewControllerDidChangeStyle(
        NEOColorPickerBaseViewController *picker, int style) override;
    void colorPickerViewControllerDidSelectColor(
        NEOColorPickerBaseViewController *picker, const QColor &color) override;
    void colorPickerViewControllerDidCancel(NEOColorPickerBaseViewController *picker) override;
    void registerColourObservers();
    void closeColourPopover(bool animated);
    // The user closed the suggestion list or the colour picker by a tap beside it: it is forgotten
    // (the suggestion list also forgets the field it served).
    void popoverControllerDidDismissPopover(CvUIPopoverController &popover) override;
    // A page note at a point of the cards' view; its card opens for typing 0.5 s later.
    void makePageNoteAt(const QPointF &pointInColumn);
    static void exitCardDragging(FootNoteView &card, const QVariantMap &info);
    void setColumnBorder(bool shown);
    // The picker's colour of index 0-15 (the highlight colour as the theme shows it).
    static QColor pickerColour(int index);
    std::shared_ptr<CvUIPopoverController> m_popover;
    std::weak_ptr<FootNoteView> m_lastDropFootNote;

    // Views (made by loadView).
    std::shared_ptr<ui::View> m_notelinePane;
    std::shared_ptr<ui::View> m_notelineView;
    std::shared_ptr<CvPaneSwichButton> m_paneSwitch;
    std::shared_ptr<ui::Button> m_incWidthBtn;
    std::shared_ptr<ui::Button> m_decWidthBtn;
    std::shared_ptr<ui::View> m_statusView;
    std::shared_ptr<ui::View> m_statusViewBottom;
    // The recognisers of the cards' view; their handlers belong to the cards' gestures.
    std::shared_ptr<ui::TapGestureRecognizer> m_tapG;
    std::shared_ptr<ui::TapGestureRecognizer> m_dtapG;
    std::shared_ptr<ui::LongPressGestureRecognizer> m_longG;
    std::shared_ptr<NEOColorPickerBaseViewController> m_colorPickerController;

    // Cards.
    int m_updateTick = 0;
    QHash<QString, CardEntry> m_footnoteViewLst;
    QString m_popupKey;
    bool m_badgeLock = false;

    // Modes.
    int m_reviewMode = 0;
    int m_markMode = 0;
    bool m_reviewFromHome = false;
    bool m_dbDirtyInReview = false;
    bool m_lockDigestPos = false;
    QDateTime m_reviewStartDate;
    QVariantMap m_reviewNoteStates;
};
