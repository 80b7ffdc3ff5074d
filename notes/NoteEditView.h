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
// list; the editor never writes to the store: comments go out by notification to the popover
// comment editor. Commands, flashcard review and keys belong elsewhere; until they are built the
// buttons take the states of refreshEditable() and do nothing.
//
// Sources: NoteEditView.cpp (structure, toolbar, gestures, teardown), NoteEditViewPaging.cpp
// (paging, layout, the arrow and the toolbar states), NoteEditViewComment.cpp (comment editing).
// Thread contract: main thread only; delayed actions are delayed calls on the main thread,
// cancelled when the editor goes.
#include "notes/NoteInfo.h"
#include "outline/DigestViewNeighbor.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/View.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>

class AudioButton;
class CvBookNote;
class DigestView;
class FlashPageView;
class FUISegmentedControl;
class NoteArrow;
class NoteEditViewController;
class NoteLineViewController;
namespace ui {
class Label;
class PanGestureRecognizer;
class ScrollView;
class Switch;
class TapGestureRecognizer;
} // namespace ui

class NoteEditView : public ui::View,
                     public ui::GestureRecognizerDelegate,
                     public ui::ScrollViewDelegate,
                     public DigestViewNeighbor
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
    // The card side a flashcard review shows; no review runs in the editor yet.
    bool studyQuestion() const { return false; }
    bool studyAnswer() const { return false; }
    // The shown note's id, empty when none.
    QString editingNoteId() const;

    bool fromNotebook() const { return m_fromNotebook; }
    void setFromNotebook(bool fromNotebook) { m_fromNotebook = fromNotebook; }
    double markWidth() const { return m_markWidth; }
    bool longLan() const { return m_longLan; }
    const QStringList &sysHashtags() const { return m_sysHashtags; }

    // ---- Views -------------------------------------------------------------------------------
    ui::View *editFrameView() const { return m_editFrameView.get(); }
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

    // Removal first dismisses the popover (none is shown yet).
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

    // ---- Commands ----------------------------------------------------------------------------
    // Built with the card editor's commands; recorded until then.
    void addImage();
    void addAudio();
    void addEvernote();

    // ---- Text to speech (NoteEditViewSpeech.cpp) -----------------------------------------------
    // The speech button: the notebook pane reads its listed cards aloud from the shown note, or
    // stops reading.
    void speech();

private:
    using ButtonPtr = std::shared_ptr<ui::Button>;
    void makeControls(qreal W, qreal H);
    ButtonPtr makeButton(const QRectF &frame, ui::AutoresizingMask mask, std::function<void()> action,
        ui::Button::ButtonType type = ui::Button::ButtonType::Custom);
    void placeHashtagPane(qreal W, qreal H);
    void stackSubviews();
    void registerObservers();
    std::shared_ptr<NoteLineViewController> noteLine() const { return m_noteLine.lock(); }
    // The shown page (the one whose card is noteEditor), null when none.
    FlashPageView *shownPage() const;
    bool shownFlipVisible() const;
    std::shared_ptr<CvBookNote> shownNote() const;
    bool isRegularWide() const;
    std::shared_ptr<FlashPageView> makePage();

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
    void layoutCommentEditor();
    void CreateSubNote();
};
