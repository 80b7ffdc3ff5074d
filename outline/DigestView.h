#pragma once
// The body of the card editor: one note as an HTML page (title, excerpt text or picture, comment
// items, the mind-map picture of its children) in a web view, with the page's taps answered here.
//
// The page: "digest-template.html" filled with the view's size, its style sheet and colours
// (DigestViewPage), loaded from the card's private folder (mode 0700, made on the first refresh,
// removed with the card), which also holds the page's icons, its three bundled scripts ("zepto.js",
// "app.js", "digest-functions.js": the only scripts that run in it) and every picture it shows.
// After the load the notes go over as one call: the Base64 text of their JSON list
// (DigestViewNoteList). Values never become script text: every call passes them as arguments.
// Where the note's parts lie comes from the page's mirror ("digestRects"), posted on every
// layout, scroll and load.
//
// Taps come back as action links (corvane://corvane/events/<action>/<args>/, each part
// percent-encoded) and are answered in webViewShouldStartLoad (DigestViewActions.cpp): comment
// taps, deletes, reorders, colours, audio, the title and excerpt boxes (DigestViewEditing.cpp),
// page turns near the edges; hashtags, note links and web links too. Links that comments bring
// resolve to the page's own site or the web, never to the action host, so a comment cannot act.
//
// Without the web set-up of the process (programs that show no web pages) the card shows the
// note's title, else its excerpt, in a label, and its title box opens over the label.
// Thread contract: main thread only.
#include "base/NoteEditTarget.h"
#include "outline/DigestViewStyle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/View.h"
#include "platform/web/WebViewDelegate.h"

#include <QImage>
#include <QList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class CvBookNote;
class DigestViewNeighbor;
class DigestViewTitleEditor;
class QTemporaryDir;
namespace fnd {
class OperationQueue;
}
namespace ui {
class Label;
class ScrollView;
class TapGestureRecognizer;
class WebView;
} // namespace ui

class DigestView : public ui::View,
                   public ui::GestureRecognizerDelegate,
                   public ui::WebViewDelegate,
                   public NoteEditTarget
{
public:
    // Clicks this close to the left or right edge (points) page to the neighbouring card.
    static constexpr qreal kPagingEdge = 54;
    // Normal mode turns pages from page taps only at this width or wider.
    static constexpr qreal kWideWidth = 640;
    static const QString kLastTitleFirstKey; // "corvane_lasttitlefirst"
    static const QString kRectsMirror; // "digestRects"
    static const QString kDrawnMirror; // "digestDrawn"
    static const QString kErrorMirror; // "digestError"

    // `miniMode`: the compact body used inside the card editor.
    DigestView(const QRectF &frame, bool miniMode);
    ~DigestView() override;

    bool miniMode() const { return m_miniMode; }
    const QList<std::shared_ptr<CvBookNote>> &notes() const { return m_notes; }
    void setNotes(const QList<std::shared_ptr<CvBookNote>> &notes) { m_notes = notes; }
    // The first note, null without notes.
    std::shared_ptr<CvBookNote> firstNote() const { return m_notes.isEmpty() ? nullptr : m_notes.first(); }
    // The list of the last load; findNote() searches it.
    const QList<std::shared_ptr<CvBookNote>> &bookNotes() const { return m_bookNotes; }
    std::shared_ptr<CvBookNote> findNote(const QString &noteId) const;

    // Rebuilds the page and loads it; the notes follow when it has loaded.
    void refresh();
    int renderCount() const { return m_renderCount; }
    // The page of the last refresh (empty without a web view).
    const QString &pageHtml() const { return m_pageHtml; }
    // The last note list handed to the page: Base64 of its JSON.
    const QString &noteListBase64() const { return m_noteListBase64; }
    // Loads `notes` into the loaded page.
    void loadBookNotes(const QList<std::shared_ptr<CvBookNote>> &notes);
    // The web view showing the page; null without the web set-up.
    ui::WebView *webView() const { return m_webView.get(); }
    // The scroll view of the rendered content; null without a web view.
    ui::ScrollView *innerScrollView() const;
    // The card's private folder, made on first use; empty when it cannot be made.
    QString resourceFolder();
    // The folder with the page's icons and scripts in it; empty when it cannot be made.
    QString prepareResourceFolder();

    DigestViewNeighbor *neighborDelegate() const { return m_neighbor; }
    // Not owned; the neighbour clears it (null) before it goes.
    void setNeighborDelegate(DigestViewNeighbor *neighbor) { m_neighbor = neighbor; }

    // ---- Parts of the shown note on screen ---------------------------------------------------
    // Part 1 the title, 2 the excerpt, 3 + n displayed comment n: its rectangle in the view; null
    // for parts below 1 and for parts the page has not placed.
    QRectF itemRectOfIndex(int part);
    // The page rectangles of a note's parts as the page last posted them.
    std::optional<QRectF> titleOffset(const QString &noteId);
    std::optional<QRectF> highlightOffset(const QString &noteId);
    std::optional<QRectF> noteOffset(const QString &noteId, int displayIndex);
    // Scrolls so that the bottom of comment `index` plus `reserve` shows.
    void scrollTo(const QString &noteId, int index, qreal reserve);
    // The anchor of comment `innerIndex` for menus and editors, scrolling it into view above
    // `reserve`; a 10 x 10 square in the middle when the page has not placed it.
    QRectF getContextRect(const QString &noteId, int innerIndex, qreal reserve);
    // A rectangle narrowed to its vertical middle, 20 points high.
    static QRectF bandRect(const QRectF &r);

    // ---- Refresh and bookkeeping ---------------------------------------------------------------
    // The note's date becomes now and its notebook is marked dirty.
    void setSyncDirty(const std::shared_ptr<CvBookNote> &note);
    // setSyncDirty, then ReloadDigestNotes {note, "modify"} and RefreshAfterDBChange {topicid}.
    void refreshNoteView(const std::shared_ptr<CvBookNote> &note);
    // The latest note_date of the note and its direct children.
    static QDateTime getNewestDateOfNote(const CvBookNote &note);
    // The size of the note's one-level mind map at `width`.
    static QSizeF getSizeOfNote(const CvBookNote &note, qreal width);
    // Sets the inner scroll view's content width to the frame's and posts DigestViewResize.
    void resetScroll();
    // resetScroll at 0.1, 0.2, ... 0.9 s.
    void longResetScroll();
    // Number of mind-map pictures rendered (not taken from the one-picture cache).
    int thumbnailRenders() const { return m_thumbnailRenders; }

    // ---- Commands of the card editor (DigestViewActions.cpp) -----------------------------------
    void addText(ui::View *sender);
    void addPaint(ui::View *sender);
    void addImage(ui::View *sender);
    void addAudio(ui::View *sender);
    // {"note", "index" (inner index)}: opens the text editor on that comment.
    void openTextNoteEditor(const QVariantMap &subNote);
    void editImage();
    void viewImage();
    void copyImage();
    void editLinkNote();
    void viewLinkNote();
    int currentCommentIndex() const { return m_currentIndex; }
    // "tarnel-annotation<c>" without a fill (fill below 0), else "tarnel-annotation<f><c>".
    static QString getHighlightStyleFromColorType(int colorType, int fillType);
    // "%02d:%02d" of minutes within the hour and seconds.
    static QString progressText(double seconds);
    // The audio state shown in the page; stops the poll when nothing plays.
    void audioPlayCheck();

    // NoteEditTarget: a comment was saved; the page loads again and scrolls to it 0.5 s later.
    void setCurrentNoteText(
        const QString &text, const QString &html, const QString &noteId, int index) override;
    void setCurrentNoteImage(const QString &hash, const QString &noteId, int index) override;
    void setCurrentNoteAudio(const QString &hash, const QString &noteId, int index) override;

    // ---- In-place editing (DigestViewEditing.cpp) ---------------------------------------------
    // True while a title or excerpt box is open.
    bool writing() const { return m_writing; }
    void setWriting(bool writing) { m_writing = writing; }
    // Opens the title box over the note's title (scrolled into view first); nothing when the page
    // has not placed it.
    void editNoteTitle(const std::shared_ptr<CvBookNote> &note);
    void editNoteHighlight(const std::shared_ptr<CvBookNote> &note);
    // Where the title box of `note` opens (view coordinates) after scrolling; nullopt when the
    // page has not placed the title. The box itself is the installed title editor's.
    std::optional<QRectF> titleBoxRect(const std::shared_ptr<CvBookNote> &note);
    std::optional<QRectF> highlightBoxRect(const std::shared_ptr<CvBookNote> &note);
    // Where a box goes for an element at `r` (view coordinates) in a view `viewHeight` high, and
    // how far the page scrolls first. A title below the view scrolls up until its bottom shows,
    // never so far that its top leaves the view; an excerpt keeps 20 points below it and is cut
    // to start at the view's top.
    struct BoxPlacement
    {
        QRectF rect;
        qreal scroll = 0;
        bool operator==(const BoxPlacement &) const = default;
    };
    static BoxPlacement titleBoxPlacement(const QRectF &r, qreal viewHeight);
    static BoxPlacement highlightBoxPlacement(const QRectF &r, qreal viewHeight);
    // Stores a title typed over the page (NoteTextEdit::setTitle: cleaned, and nothing stored
    // when it equals the note's) and renders the card again when it changed.
    void setNoteTitle(const QString &text, const std::shared_ptr<CvBookNote> &note);
    // Stores an excerpt typed over the page (NoteTextEdit::setExcerpt: an empty or equal text
    // stores nothing) and renders the card again when it changed.
    void setNoteHighlight(const QString &text, const std::shared_ptr<CvBookNote> &note);
    // The page's selected text becomes the shown note's title.
    void setTitleHighlight();
    // Ends in-place editing; the scroll offset is clamped into the content.
    void editOver() override;
    bool canPerformAction(const QString &action) const;
    // Where the card shows the first note's title without a page (the label), in its own
    // coordinates.
    QRectF titleRect() const;

    // The card editor that opens the title box (see DigestViewTitleEditor); none edits no title.
    void setTitleEditor(DigestViewTitleEditor *handler) { m_titleEditor = handler; }

    void layoutSubviews() override;

    // GestureRecognizerDelegate: the paging tap takes only touches near the edges.
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer *recognizer, ui::Touch *touch) override;
    // WebViewDelegate: the page's taps (DigestViewActions.cpp).
    bool webViewShouldStartLoad(ui::WebView *view, const QUrl &url, ui::WebNavigationType type) override;
    void webViewDidFinishLoad(ui::WebView *view) override;
    bool webViewMenuWillShow(ui::WebView *view, const QRectF &target) override;

    const DigestViewStyle &style() const { return m_style; }

private:
    void handleEdgeTap(ui::GestureRecognizer &recognizer);
    void renderLabel(const std::shared_ptr<CvBookNote> &note);
    void pageLoaded();
    void observe();
    std::optional<QRectF> mirroredRect(const QString &noteId, const QString &part, int index = -1);
    QRectF toView(const QRectF &pageRect);
    void scrollBy(qreal dy);
    void setContentOffsetY(qreal y);
    // Pictures of formula comments and the mind-map picture (DigestViewPictures.cpp).
    void refreshHtmlSubNote();
    void didLoadHtml(const QImage &image, const QVariantMap &param);
    void loadMindMap(const std::shared_ptr<CvBookNote> &note);
    void saveNoteImage(const QVariantMap &info);
    // Actions (DigestViewActions.cpp).
    bool answerAction(const QStringList &parts, bool linkClicked);
    void prelude(bool plus);
    // The note's subtree as a read-only map in a form sheet over the window.
    void showNoteMap(const std::shared_ptr<CvBookNote> &note);
    bool refuseWhileEditing();
    void deleteComment(const QString &noteId, int displayIndex);
    void reorderComment(const QString &noteId, int from, int to);
    void tapComment(const QString &noteId, int displayIndex);
    void changeStyle(const QString &noteId, const QString &text, bool fill);
    void tapHighlight(const QString &noteId);
    void playStopAudio(const QString &noteId, const QString &hash);
    bool refuseReadOnly(const std::shared_ptr<CvBookNote> &note);
    void scheduleRefresh(const std::shared_ptr<CvBookNote> &note);
    void showMenu(const QList<std::pair<QString, std::function<void()>>> &items, const QRectF &at);
    void afterItemSaved(const QString &noteId, int index);
    void openBox(const std::shared_ptr<CvBookNote> &note, const QRectF &rect, bool highlightMode);
    void delayedContentOffset(qreal y);
    void afterTextStored(const std::shared_ptr<CvBookNote> &note);
    void post(const QString &name, const QVariantMap &info);
    std::weak_ptr<NoteEditTarget> editTarget();
    void openTextEditor(const std::shared_ptr<CvBookNote> &note, int index, const QRectF &anchor);

    const DigestViewStyle m_style;
    bool m_miniMode;
    bool m_writing = false;
    DigestViewTitleEditor *m_titleEditor = nullptr;
    bool m_loading = false;
    bool m_navigationLock = false;
    bool m_editingExcerptPicture = false;
    int m_currentIndex = -1;
    int m_renderCount = 0;
    int m_thumbnailRenders = 0;
    QList<std::shared_ptr<CvBookNote>> m_notes;
    QList<std::shared_ptr<CvBookNote>> m_bookNotes;
    QVariantList m_shownLinks; // the shown note's comment entries of the last load
    DigestViewNeighbor *m_neighbor = nullptr;
    std::shared_ptr<ui::Label> m_label;
    std::shared_ptr<ui::WebView> m_webView;
    std::shared_ptr<ui::TapGestureRecognizer> m_edgeTap;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<fnd::OperationQueue> m_queue;
    QString m_pageHtml;
    QString m_noteListBase64;
    QString m_thumbnailKey;
    QImage m_thumbnail; // the one-picture cache
    QList<fnd::NotificationCenter::ObserverId> m_observers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
