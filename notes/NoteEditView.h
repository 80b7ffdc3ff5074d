#pragma once
// The note card editor over the reader pane: the notes of a list one at a time as cards, paged
// horizontally, with a 30-point title strip, a 40-point toolbar, previous and next buttons and a
// question-state button around the card.
//
// Placement, fixed at construction: beside the note line (a floating card left of the column with
// a NoteArrow pointing at the note's card) or full (the card frame fills the editor). The desktop
// reports the regular idiom, so the compact-idiom layouts do not exist here.
//
// The note line opens and closes the editor (PopupEditNote, CancelEditNote) and hands it its note
// list; the editor writes to the store only in the commands that remove an excerpt, unmerge or
// delete the shown note; comments go out by notification to the popover comment editor. While the
// note line reviews flashcards the editor is their surface: question sides, ratings into the store,
// the contents overlay, and the end of the review.
//
// Sources: NoteEditView.cpp (structure, toolbar, gestures, teardown), NoteEditViewPaging.cpp
// (paging, layout, the arrow and the toolbar states), NoteEditViewComment.cpp (comment editing),
// NoteEditViewCommands.cpp (the commands on the shown note), NoteEditViewKeys.cpp (keys, closing,
// drops and the hand-off to the notebook pane), NoteEditViewReview.cpp (flashcard review).
// Thread contract: main thread only; delayed actions are delayed calls on the main thread,
// cancelled when the editor goes.
#include "base/views/CvUIDragProcess.h"
#include "model/NoteInfo.h"
#include "notes/NoteEditViewStyle.h"
#include "notes/comments/NoteArrowCard.h"
#include "outline/DigestViewNeighbor.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/View.h"
#include "review/FlashPageHost.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AudioButton;
class CvBookNote;
class DigestTableView;
class CardTitleEditing;
class NoteTitleEditing;
class DigestView;
class CvAudioPlayer;
class FlashPageView;
class FUISegmentedControl;
class NoteArrow;
class NoteEditHost;
class NoteEditViewController;
class NoteLineViewController;
namespace ui {
class Label;
class PanGestureRecognizer;
class Pasteboard;
class ScrollView;
class Switch;
class TapGestureRecognizer;
} // namespace ui

class NoteEditView : public ui::View,
                     public ui::GestureRecognizerDelegate,
                     public ui::ScrollViewDelegate,
                     public DigestViewNeighbor,
                     public CvUIDragProcess,
                     public NoteArrowCard,
                     public FlashPageHost
{
public:
    enum class Placement { Full, BesideNoteLine };
    enum class FlipStart { None, Flip };

    static constexpr qreal kTitleHeight = 30;
    static constexpr qreal kToolbarHeight = 40;
    static constexpr qreal kArrowWidth = 25;
    // The hashtag pane's width in mark and review mode.
    static constexpr double kMarkWidth = 200;
    // Narrower than this (points), a pane or window counts as narrow.
    static constexpr qreal kNarrowWidth = 640;
    static const QString kFullEditKey; // "corvane_fulledit"
    static const QString kHashtagsKey; // "corvane_hashtags"
    static const QString kFirstCommentNotAsTitleKey; // "corvane_firstcommentnotastitle"

    // The empty space at each side of a card inside its page, shared by every editor and the
    // flashcard pages: 20 when the reader pane is narrower than kNarrowWidth after the mark
    // width, else 50; set by each construction.
    static double cardPagePadding();
    // Whether the first preferred language ("en" when none) widens the buttons whose titles run
    // long in it (German and Italian).
    static bool isLongLanguage(const QStringList &preferredLanguages);

    // `frame` in the parent; `noteLine` (may be empty) is the column that owns the editor: its
    // pane's width places the card, its modes give the mark width.
    NoteEditView(const QRectF &frame, Placement placement, FlipStart flip,
        std::weak_ptr<NoteLineViewController> noteLine = {});
    ~NoteEditView() override;

    // ---- State read by the shell ------------------------------------------------------------
    bool hasNoteLine() const { return m_noteLineMode; }
    // A comment editor is open.
    bool isCommenting() const { return m_commentController != nullptr; }
    // Text is being typed: in a comment editor or in the card (a title).
    bool writing() const;
    // The card side a flashcard review shows: during a review, the question side while the shown
    // page's flip view is visible, the answer side while it is hidden (neither without one).
    bool studyQuestion() const;
    bool studyAnswer() const;
    // The shown note's id, empty when none.
    QString editingNoteId() const;

    bool fromNotebook() const { return m_fromNotebook; }
    void setFromNotebook(bool fromNotebook) { m_fromNotebook = fromNotebook; }
    double markWidth() const { return m_markWidth; }
    bool longLan() const { return m_longLan; }
    const QStringList &sysHashtags() const { return m_sysHashtags; }

    // ---- Views -------------------------------------------------------------------------------
    ui::View *editFrameView() const override { return m_editFrameView.get(); }
    NoteArrow *editFrameArrow() const { return m_editFrameArrow.get(); }
    ui::View *toolbarView() const { return m_toolbarView.get(); }
    ui::View *titleView() const { return m_titleView.get(); }
    ui::ScrollView *pagesView() const { return m_pagesView.get(); }
    // The card of the shown page; its first note is the shown note.
    DigestView *noteEditor() const { return m_noteEditor.get(); }
    ui::View *hashtagPane() const { return m_hashtagPane.get(); }
    FUISegmentedControl *testResult() const { return m_testResult.get(); }
    ui::PanGestureRecognizer *panG() const { return m_panG.get(); }
    ui::TapGestureRecognizer *tapG() const { return m_tapG.get(); }

    // The controls (null where the placement leaves one out: flipButton beside the note line;
    // marginButton and zoomButton are never made).
    ui::Button *commentButton() const { return m_commentButton.get(); }
    ui::Button *editButton() const { return m_editButton.get(); }
    ui::Button *audioButton() const { return m_audioButton.get(); }
    ui::Button *paintButton() const { return m_paintButton.get(); }
    ui::Button *imageButton() const { return m_imageButton.get(); }
    ui::Button *tagButton() const { return m_tagButton.get(); }
    ui::Button *moreButton() const { return m_moreButton.get(); }
    ui::Button *zoomEditButton() const { return m_zoomEditButton.get(); }
    ui::Button *deleteButton() const { return m_deleteButton.get(); }
    ui::Button *flipButton() const { return m_flipButton.get(); }
    ui::Button *bookButton() const { return m_bookButton.get(); }
    ui::Button *closeButton() const { return m_closeButton.get(); }
    ui::Button *listButton() const { return m_listButton.get(); }
    ui::Button *titleButton() const { return m_titleButton.get(); }
    ui::Button *questionButton() const { return m_questionButton.get(); }
    ui::Button *shareButton() const { return m_shareButton.get(); }
    ui::Button *speechButton() const { return m_speechButton.get(); }
    ui::Button *markButton() const { return m_markButton.get(); }
    ui::Button *prevButton() const { return m_prevButton.get(); }
    ui::Button *nextButton() const { return m_nextButton.get(); }
    ui::Button *prevButton2() const { return m_prevButton2.get(); }
    ui::Button *nextButton2() const { return m_nextButton2.get(); }
    ui::Button *questionMark() const { return m_questionMark.get(); }
    ui::Switch *titleSwitch() const { return m_titleSwitch.get(); }
    ui::Label *titleSwitchLabel() const { return m_titleSwitchLabel.get(); }

    // Removal first dismisses the popover.
    void removeFromSuperview() override;

    // ---- Gestures ----------------------------------------------------------------------------
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer) override;
    void handlePanGesture(ui::GestureRecognizer &recognizer);
    void handleTapGesture(ui::GestureRecognizer &recognizer);
    // Stores the negation of the switch under corvane_firstcommentnotastitle.
    void titleSwitchChanged();

    // ---- Paging and layout (NoteEditViewPaging.cpp) ------------------------------------------
    // The paged list: one entry per page; the shown note must not occur twice.
    const NoteInfoList &noteInfoLst() const { return m_noteInfoLst; }
    int noteInfoIndex() const { return m_noteInfoIndex; }
    // Installs a new list, keeping the shown note's page when it is still listed.
    void refreshNoteList(const NoteInfoList &list);
    // Makes, places and drops pages for the scroll position, then updates the shown index, the
    // title and the previous/next buttons.
    void tilepages();
    QRectF frameForPageAtIndex(int index) const;
    int findIndexOfDigest(const DigestView *card) const;
    bool isDisplayingPageForIndex(int index) const;
    DigestView *findDigestViewOfIndex(int index) const;
    bool isInVisiblePages(const DigestView *card) const;
    void configurePage(FlashPageView &page, int index);
    int visiblePageCount() const { return int(m_visiblePages.size()); }
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void delayOpenDigest();
    void prevNote();
    void nextNote();
    void prevPage() override;
    void nextPage() override;
    void zoomNoteEdit();
    void layoutSubviews() override;
    float yOff() const { return m_yOff; }
    // Hides the arrow for a y above the editor or below its height, else points it there.
    void setYOff(float yOff);
    // The toolbar's controls for the shown card.
    void refreshEditable();
    // Property lockScrollUpdate: other panes set it around their reloads; it only holds back the
    // delayed focusing of the shown note in the notebook.
    bool lockScrollUpdate() const { return m_lockScrollUpdateProperty; }
    void setLockScrollUpdate(bool lock) { m_lockScrollUpdateProperty = lock; }

    // ---- Comment editing (NoteEditViewComment.cpp) -------------------------------------------
    // The open comment editor (the rich-text web editor above the toolbar), null when none.
    NoteEditViewController *commentController() const { return m_commentController.get(); }
    // Opens the web editor above the toolbar and lends it to the popover comment editor, which
    // loads the comment of `subNote` ({"note", "index"}) into it, or nothing for a new comment
    // (empty subNote).
    void startNoteEditMode(const QVariantMap &subNote) override;
    // Ends comment editing. Saving posts SaveTextNote (object the editor) when the user changed
    // the text: {"text"} for plain-like content, {"text", "html", "size"} for rich content. The
    // web editor fades out and leaves 0.4 s later. Nothing without an open comment editor.
    void endNoteEditMode(bool save);
    // The comment button: Done while editing (saves and ends), else a new text comment.
    void commentButtonPressed();
    // Toggles corvane_fulledit: the comment editor takes the card's height less 44, else 300.
    void zoomEdit();
    // The note line's entry points: when notes may be edited, a new text comment (addText) or the
    // title (addTitle) half a second later; a second request within that time replaces the first.
    // After addText the editor closes itself once that text is finished.
    void addText();
    void addTitle();
    bool autoCloseMode() const { return m_autoCloseMode; }
    // The card's neighbour: ends editing before a tapped note operation runs.
    void noteOperation() override { endNoteEditMode(true); }

    // ---- Commands (NoteEditViewCommands.cpp) ------------------------------------------------
    // Each works on the shown note (the card's first note); without one it changes nothing.
    // The one popover the editor shows (the more menu, the hashtag editor or the note-service
    // chooser), null when none. Opening a command's popover first dismisses the current one.
    ui::View *popover() const { return m_popover.get(); }
    void dismissPopover(bool animated);
    // The hashtags the user has used (corvane_hashtags), read now.
    static QStringList knownHashtags();
    // An item of the more menu: its localisation key, its bundle image (empty: the palette picture
    // of the comment style) and its command.
    struct MoreMenuItem
    {
        QString titleKey;
        QString image;
        std::function<void()> command;
    };
    // The items for the shown note as the more menu would list them now: by whether the note may
    // be edited, its excerpt and merges, and what the general pasteboard holds. The note-service
    // comment is left out while the note service is signed out, which it always is here.
    QList<MoreMenuItem> moreMenuItems() const;
    // Ends comment editing, saving, then shows the more menu at `sender` (null: the editor's
    // origin).
    void moreMenu(ui::View *sender);
    void changeColor();
    // Posts DragToNote with the general pasteboard and the shown note.
    void paste();
    // The note's copy item, the note URL as text, the note's cut item: each the clipboard's only
    // content, then a HUD (also when there was no note to copy).
    void copyLink();
    void copyUrl();
    void cutNote();
    // Clears the note's excerpt and place in the book as one undo step ("changeHighlightRange").
    void removeHighlight();
    // Splits the note's merged highlights as one undo step ("unmergeNote").
    void unmerge();
    // Ends comment editing, saving, and opens the hashtag editor for the shown notes at `sender`.
    void changeTag(ui::View *sender);
    // addImage and addPaint (a new drawing in the paint pad) end comment editing first; addAudio
    // leaves it open.
    void addImage();
    void addPaint();
    void addAudio();
    void addEvernote();
    void share();
    void titleClick();
    void questionSetting();
    void questionSide();
    // Rebuilds the question side after a question changed (also on QuestionSaved).
    void questionSaved();
    void flip();
    void flipFlashcard();
    // Outside a review closes the editor; in a review moves the card between covering the
    // document and showing its bottom 40 points over it.
    void bookSwitch();
    // Outside a review the question settings; in a review leaves it to edit the shown note.
    void editModeAction();
    // The note-service chooser's result, taken only while this editor's popover is that chooser.
    void ImportNotesFromEvernote(const QVariantMap &info);
    void EvernoteImportFinished(const QVariantMap &info);

    // ---- Keys and closing (NoteEditViewKeys.cpp) ----------------------------------------------
    // Closes the editor: ends a running review, or shows the note in the notebook pane (an editor
    // opened from the notebook pane over the document alone shows the notebook instead), then
    // posts CancelEditNote, on which the note line removes the editor.
    void closeNoteEdit();
    // The close button: turns a card left on its question side, else closes.
    void closeNoteEditAction();
    // Escape: ends comment editing, else dismisses the popover editor, else closes.
    void EscapeCommand();
    // Deletes the shown note without asking, then closes.
    void deleteNote();
    // Hand the shown notes to the notebook pane's outline or mind map, then close.
    void goTableview();
    void goMindmap();
    // Keys as the root sends them: an arrow input of ui::KeyCommand or a command name, with the
    // modifier flags (0 once the root translated a key). `checked` may be null.
    bool canProcessKeyDown(const QString &key, unsigned flags, bool *checked) const;
    void keyDown(const QString &key, unsigned flags);
    // Drops onto the card: taken inside the editor while notes may be edited; the drop posts
    // DragToNote for the shown note.
    CvUIDragProcess *checkDragging(const QVariantMap &info) override;
    void exitDragging(const QVariantMap &info) override;
    bool performDragOperation(const QVariantMap &info) override;

    // ---- Text to speech (NoteEditViewSpeech.cpp) -----------------------------------------------
    // The speech button: the notebook pane reads its listed cards aloud from the shown note, or
    // stops reading.
    void speech();

    // ---- Flashcard review (NoteEditViewReview.cpp) ---------------------------------------------
    // The player of the cards' recordings: the answer side plays them, the question side stops
    // them (the shared player unless set).
    void setAudioPlayer(CvAudioPlayer &player) { m_audioPlayer = &player; }
    CvAudioPlayer &audioPlayer() const;
    // Question-and-answer mode: latched once the editor sees the note line studying (review mode
    // 2), until the review ends; never outside a review.
    bool isQAMode();
    // Rated in this review and accepted by the store, until the review closes.
    bool studyDirty() const { return m_studyDirty; }
    // The card whose repetition check is pending (or last ran).
    QString reviewingNoteId() const { return m_reviewingNoteId; }
    // Builds the question side of a page from its note's question part (a text, or a picture
    // fitted into the flip view; a picture whose media is missing gives an empty side), and
    // removes it.
    void createFlip(FlashPageView &page);
    void closeFlip(FlashPageView &page);
    // Where a question picture of `picture` size lies in a flip view of `view` size: the width
    // filled and centred vertically, or, when that is too tall, the height filled and centred
    // horizontally.
    static QRectF questionPictureRect(const QSizeF &view, const QSizeF &picture);
    // The rating control's action (sender: the control; null from a key): records the shown
    // card's rating (the control's segment: 0 Hard, 1 Good, 2 Easy) in the store and in the note
    // line's reviewNoteStates, and shows the next card 0.2 s later. A rating the store refuses
    // still counts for the review and advances, without RecalcDueCount.
    void testResult(ui::Control *sender);
    // A card shown for 2 s (with at least two question parts) is offered to the store's automatic
    // repetition; a change of card, a flip back or leaving the window within that time cancels it.
    void checkRepetition();
    void cancelCheckRepetition();
    void delayCheckRepetition();
    // The mark button: on a wide editor toggles mark mode and reopens the editor on the shown
    // note (with or without the hashtag pane); narrower, opens the tag editor.
    void mark(ui::View *sender);
    // Hands the hashtag pane's editor the known hashtags and the shown notes.
    void delayUpdateHashtags();
    // Stores the review position: the note id under {topics, "#QA#"} and, with a filter on the
    // note line, under {topics, filter} as well.
    void saveFlashcardsProgress(const QString &noteId);
    // The contents overlay of a review, over a dimmed ground; a tap on the ground, a leftward pan
    // or dismissContents closes it. Opening it again while it is open does nothing.
    void popupContents();
    void dismissContents();
    DigestTableView *flashContentsView() const { return m_flashContentsView.get(); }
    ui::View *backView() const { return m_backView.get(); }
    void setQuestionAlpha(double alpha);

    const NoteEditViewStyle &style() const { return m_style; }

private:
    using ButtonPtr = std::shared_ptr<ui::Button>;
    void makeControls(qreal W, qreal H);
    ButtonPtr makeButton(const QRectF &frame, ui::AutoresizingMask mask, std::function<void()> action,
        ui::Button::ButtonType type = ui::Button::ButtonType::Custom);
    // Takes the hashtag editor's view as the pane in mark mode; gives the editor whose view it
    // took (null when none), to be told it appears once the pane lies in the card.
    std::shared_ptr<ui::ViewController> placeHashtagPane(qreal W, qreal H);
    void stackSubviews();
    void registerObservers();
    std::shared_ptr<NoteLineViewController> noteLine() const { return m_noteLine.lock(); }
    // The workspace's answers, as the note line that opened the editor was handed them (null:
    // none, and the editor answers as if no document were open).
    NoteEditHost *host() const;
    // The shown page (the one whose card is noteEditor), null when none.
    FlashPageView *shownPage() const;
    bool shownFlipVisible() const;
    std::shared_ptr<CvBookNote> shownNote() const;
    bool isRegularWide() const;
    std::shared_ptr<FlashPageView> makePage();

    const NoteEditViewStyle m_style;
    CvAudioPlayer *m_audioPlayer = nullptr;
    std::weak_ptr<NoteLineViewController> m_noteLine;
    bool m_noteLineMode = false;
    bool m_fromNotebook = false;
    double m_markWidth = 0;
    bool m_longLan = false;
    QStringList m_sysHashtags;

    std::shared_ptr<ui::View> m_editFrameView;
    std::shared_ptr<NoteArrow> m_editFrameArrow;
    std::shared_ptr<ui::View> m_toolbarView;
    std::shared_ptr<ui::View> m_titleView;
    std::shared_ptr<ui::ScrollView> m_pagesView;
    std::shared_ptr<DigestView> m_noteEditor;
    std::shared_ptr<ui::View> m_hashtagPane;
    std::shared_ptr<FUISegmentedControl> m_testResult;
    std::shared_ptr<ui::Switch> m_titleSwitch;
    std::shared_ptr<ui::Label> m_titleSwitchLabel;
    std::shared_ptr<ui::PanGestureRecognizer> m_panG;
    std::shared_ptr<ui::TapGestureRecognizer> m_tapG;
    ButtonPtr m_commentButton, m_editButton, m_audioButton, m_paintButton, m_imageButton, m_tagButton,
        m_moreButton, m_zoomEditButton, m_deleteButton, m_flipButton, m_bookButton, m_closeButton,
        m_listButton, m_titleButton, m_questionButton, m_shareButton, m_speechButton, m_markButton,
        m_prevButton, m_nextButton, m_prevButton2, m_nextButton2, m_questionMark;

    // Pan: where it started and where the card frame was then.
    QPointF m_startPoint;
    QPointF m_startViewOrigin;
    // The running pan began by closing the contents overlay: the card does not follow it.
    bool m_panClosedContents = false;

    // ---- Paging (NoteEditViewPaging.cpp) -----------------------------------------------------
    NoteInfoList m_noteInfoLst;
    int m_noteInfoIndex = 0;
    QList<std::shared_ptr<FlashPageView>> m_visiblePages;
    float m_yOff = 0;
    // Set around the zoom command's re-layout: scrolling then changes nothing.
    bool m_lockScrollUpdate = false;
    bool m_lockScrollUpdateProperty = false;
    // Never set by the editor; page tiling reads it.
    bool m_lockingTilePages = false;

    // ---- Comment editing (NoteEditViewComment.cpp) -------------------------------------------
    void addTextTimer();
    void addTitleTimer();
    void invalidateTimer();
    // The one pending delayed entry (add text or add title); 0 when none.
    quint64 m_timer = 0;
    bool m_autoCloseMode = false;
    bool m_doneButtonClicked = false;
    std::shared_ptr<NoteEditViewController> m_commentController;
    // Made by the comment button's click, shown a turn later (startNoteEditMode).
    std::shared_ptr<NoteEditViewController> m_openingComment;
    void layoutCommentEditor();
    void CreateSubNote();

    // ---- Commands (NoteEditViewCommands.cpp) ------------------------------------------------
    enum class PopoverKind { None, MoreMenu, Hashtags, NoteService };
    void connectCommands();
    void registerCommandObservers();
    // Takes `popover` as the editor's one popover; its dismissal clears it.
    void setPopover(std::shared_ptr<ui::View> popover, PopoverKind kind);
    void showHud(const char *messageKey);
    // The copy and cut commands: closes the popover, puts the shown note (one with an id) on the
    // general pasteboard through `put`, then shows the HUD of `messageKey` either way.
    void putShownNoteOnPasteboard(
        const std::function<void(ui::Pasteboard &, const CvBookNote &)> &put, const char *messageKey);
    // The remove-highlight and unmerge commands: closes the popover, then runs `edit` on the shown
    // note inside one undo step named `undoName`, marks its notebook changed and asks for a refresh.
    void editShownNoteAsOneStep(const char *undoName, const std::function<void(CvBookNote &)> &edit);
    bool inReview() const;
    // The general pasteboard holds something a paste adds to a note (text, a picture, a note
    // link or a file).
    static bool pasteboardHoldsPasteable();
    // The shown notes (the card's), as notification values.
    QVariantList shownNoteValues() const;
    std::shared_ptr<ui::View> m_popover;
    PopoverKind m_popoverKind = PopoverKind::None;

    // ---- Keys and closing (NoteEditViewKeys.cpp) ----------------------------------------------
    // The part of ending a review that the card editor does itself.
    void endReview();

    // ---- Flashcard review (NoteEditViewReview.cpp) ---------------------------------------------
    // What the page's flip does at rest: the answer side shows the rating, checks repetition and
    // plays the note's audio; the question side hides the rating and stops both.
    void flipCameToRest(FlashPageView &page, bool answerSide) override;
    // Saves the ratings of the review when one was accepted (RepetitionDirty, store saved).
    void saveStudy();
    bool m_isQAMode = false;
    bool m_studyDirty = false;
    QString m_reviewingNoteId;
    std::shared_ptr<DigestTableView> m_flashContentsView;
    std::unique_ptr<NoteTitleEditing> m_contentsTitleEditing; // its rows retyped in place
    // The cards' titles and excerpts retyped in place.
    std::unique_ptr<CardTitleEditing> m_cardTitleEditing;
    std::shared_ptr<ui::View> m_backView;
    void scrollCard(int direction);
};
