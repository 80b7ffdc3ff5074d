#pragma once
// The view that shows one spine file of an EPUB book in a web view, with the reader's layout:
// paged in CSS columns one screen wide (the page scrolls sideways, page by page) or one column
// that scrolls down. Readers, page counting, search and the library's covers each keep their own.
//
// Loads: type 0 fills the page template (EPubPageTemplate) with the chapter's head and body; any
// other type (a book's cover) shows the file as it is. A file that is no UTF-8 text (a picture)
// shows as a cover page naming it. The page is restricted (WebRestriction): only our four bundled
// page scripts run (none with type 1), never the book's; nothing outside the book's folder is
// reached, but a book made from a web page (setRemotePicturesAllowed) may show its web pictures.
// The site serves the whole book folder ("../Images" from "OEBPS/Text"), and the page parses as
// HTML whatever its file's extension.
//
// States: idle -> loading (loadUrl) -> loaded (the delegate told, either way). A load asked for
// while one runs waits (the latest one) and starts at most 0.5 s after the running one ends. A
// load that takes longer than 1.2 s shows the progress display until it ends; touches are off
// while it runs.
//
// Positions (while not loaded they are kept and applied at the load's end: percent, page offset,
// anchor, note): the percent is the centre of the visible area as a fraction of the content
// (width paged, height scrolling), capped at 1; the page offset the index of the screen page.
// Sizes and offsets are the web view's scroll view's (innerScrollView): reading them never waits
// for the page. Answers a caller needs at once (bookmarks, anchor fractions) wait for the page.
//
// The web view fills this view: in a window it is this view's subview; outside any window it is
// shown off screen at this view's size, so it lays out and draws all the same.
// Thread contract: main thread only.
#include "base/views/NoteMenuItems.h"
#include "epub/EPubWebViewDelegate.h"
#include "model/NoteLineEntry.h"
#include "platform/uikit/View.h"
#include "platform/web/WebNavigationType.h"
#include "platform/web/WebView.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class CvBookNote;
class EpubXMLRequest;
class EUIHighlightingView;
class EUIWebView;
namespace ui {
class AlertController;
class PhotoBrowser;
class PopupMenu;
class ProgressHud;
class ScrollView;
}

class EPubWebView : public ui::View
{
public:
    static constexpr int kRetryMs = 500; // a waiting load is tried again this often
    static constexpr int kProgressDelayMs = 1200; // a load longer than this shows progress
    static constexpr int kHiddenNotesDelayMs = 1000; // notes of a page not shown are drawn later
    static constexpr int kResetScrollMs = 300;

    explicit EPubWebView(const QRectF &frame = {});
    ~EPubWebView() override;

    // Weak: the delegate clears itself before it dies.
    EPubWebViewDelegate *controllerThatObserves() const { return m_delegate; }
    void setControllerThatObserves(EPubWebViewDelegate *delegate) { m_delegate = delegate; }

    // ---- Configuration (before loadUrl) ------------------------------------------------------
    unsigned index() const { return m_index; }
    void setIndex(unsigned index) { m_index = index; }
    unsigned pageNo() const { return m_pageNo; }
    void setPageNo(unsigned pageNo) { m_pageNo = pageNo; }
    // "Family|scale" (EPubPageTemplate::font); changing it reloads a loaded page.
    QString fontName() const { return m_fontName; }
    void setFontName(const QString &name);
    // Percent; changing it reloads a loaded page.
    qreal fontSize() const { return m_fontSize; }
    void setFontSize(qreal size);
    // "#RRGGBB".
    QString backGroundColor() const { return m_backGroundColor; }
    void setBackGroundColor(const QString &color) { m_backGroundColor = color; }
    // 1 paged, 0 scrolling.
    int pageLayout() const { return m_pageLayout; }
    void setPageLayout(int layout);
    // Points; 0 the default by orientation. Takes effect at the next load or rePaginate().
    qreal marginPro() const { return m_marginPro; }
    void setMarginPro(qreal margin) { m_marginPro = margin; }
    // The book's folder: the site of each load serves it whole. Empty: the file's own folder.
    void setBookFolder(const QString &folder) { m_bookFolder = folder; }
    // A book made from a web page may show its pictures from the web.
    void setRemotePicturesAllowed(bool allowed) { m_remotePictures = allowed; }
    // The notes of the book on this page, kept sorted: notes without a merge leader first, then
    // by ascending z level.
    const QList<std::shared_ptr<CvBookNote>> &bookNotes() const { return m_bookNotes; }
    void setBookNotes(const QList<std::shared_ptr<CvBookNote>> &notes);
    static void sortBookNotes(QList<std::shared_ptr<CvBookNote>> &notes);

    // ---- Loads -----------------------------------------------------------------------------
    // Type 0 wraps the file in the page template; any other type shows the file as it is.
    void loadUrl(const QString &path, int type);
    // The retry of a waiting load.
    void checkLoadingOver();
    bool loaded() const { return m_loaded; }
    bool inLoading() const { return m_inLoading; }
    QString currentUrl() const { return m_currentUrl; }
    int currentUrlType() const { return m_currentUrlType; }
    QString pageFile() const;
    // The loaded file's folder, ending in "/".
    QString resPath() const { return m_resPath; }
    // The first two letters of the loaded chapter's language ("zh" for Chinese).
    QString textLan() const { return m_textLan; }
    // Screen pages of the loaded file: 0 while loading and after a failed load.
    unsigned pageCount() const { return m_pageCount; }
    // The fragment text map of the loaded file (views in the reader only).
    const std::shared_ptr<EpubXMLRequest> &epubXml() const { return m_epubXml; }
    // The progress display shown while a load takes long, or null.
    ui::ProgressHud *HUD() const { return m_hud.get(); }

    // Counts the screen pages again from the content width and tells the delegate.
    void refreshPageCount();
    // Pins the content size to the layout: no vertical scroll when paged.
    void resetScroll();

    // ---- Positions ---------------------------------------------------------------------------
    qreal percent();
    void setPercent(qreal percent);
    void lockPercent();
    void unlockPercent() { m_percentLock = false; }
    int pageOff();
    void setPageOff(int page);
    // The viewport, margins, layout and highlights again, for the view's size now; the place read
    // is kept and the observer hears of the page count (webViewRefreshPageCount). The page asks
    // for it itself when its viewport changes size ("/events/viewportResized").
    void rePaginate();
    // Empties the page.
    void clear();
    // Detaches the web view early (a view being dropped): its reports stop and its load stops.
    void terminate();
    void setAnchor(const QString &anchor);
    qreal percentOfAnchor(const QString &anchor);
    void setAnchorNote(const QString &noteId, bool noselect, bool hasMenu);
    // Where the page is now, and at a height of the view, as a note position ("path|offset|fraction").
    QString currentBookMarkString();
    QString currentBookMarkStringFromPos(qreal y);
    // The word at a point of the view; "" (null) when not loaded.
    void getTextAtPoint(const QPointF &point, std::function<void(const QString &text)> done);

    // ---- The page ----------------------------------------------------------------------------
    EUIWebView *uiWebView() const { return m_web.get(); }
    ui::WebView *sysWebView() const;
    EUIHighlightingView *highlightingView() const { return m_highlightingView.get(); }
    ui::ScrollView *innerScrollView() const;
    // A page function with JSON arguments; `done` is not called without a page or once the view
    // is gone.
    void call(const QString &function, const QJsonArray &args = {}, ui::WebView::ScriptResult done = {});
    QString callAndWait(const QString &function, const QJsonArray &args = {});
    // The settled picture of the whole view at `size` pixels; null when it shows nothing.
    void settledPicture(const QSize &size, ui::WebView::PictureResult done);

    // ---- Highlights (EPubWebViewHighlights.cpp) --------------------------------------------------
    // The page's highlight list and the notes of bookNotes() are kept in step: loadHighlights()
    // sends the range notes with page positions ("path|offset") to the page; refreshHighlights()
    // reads the page's list back and reconciles it after a delay, so a burst of page changes
    // reconciles once: an entry without a note becomes one (undo group "newNote", through the
    // delegate; only for a well-formed id no other note has), a note sent to the page that it no
    // longer lists is deleted through the delegate, and every note takes its entry's style, range
    // and place in the list. An answer that is no list of entries changes nothing.
    void loadHighlights();
    // Compact UTF-8 JSON text of the array.
    static QByteArray arrayToJSON(const QJsonArray &array);
    // Waits `delaySeconds` (none: 1 s; 0: reconciles before it returns).
    void refreshHighlights(std::optional<double> delaySeconds = std::nullopt);
    // The reconciliation of the page's list `list`.
    void delayRefresh(const QJsonArray &list);
    bool highlightRefreshWaiting() const { return m_highlightTimer != 0; }
    // The index of the first note with this id, -1 when none.
    static int findHighlight(const QList<std::shared_ptr<CvBookNote>> &notes, const QString &noteId);
    // The page's current note becomes the reader's focus note and the notebook pane's.
    void focusCurrNote();
    // The reader's search text marked in the page again (cleared when it has none).
    void refreshSearchResult();
    // Style names: HighlightStyle::styleName() and HighlightStyle::colorIndexOfStyle().
    static QString getHighlightStyleFromColorType(int colorType, int fillType);
    static int highStyleColorType(const QString &style);
    // Colour slot 0-3 of the colour queue for the current note (keeping its fill type) and for new
    // highlights; with `refreshNote` false only for new highlights.
    void setColorType(int slot, bool refreshNote = true);
    // The colour commands of the note menu: right away with a current note, else 0.2 s later (the
    // note of a highlight just made exists once the page's list is reconciled).
    void highStyleColor(int slot);
    // The current note's fill type (0 fill and border, 1 fill, 2 border), keeping its colour.
    void setFillType(int fillType);
    // The style of the last style command, for 0.5 s after it.
    QString tempHighlightStyle() const { return m_tempHighlightStyle; }

    // ---- Focus (EPubWebViewFocus.cpp) ------------------------------------------------------------
    // The note whose highlight has the page's focus, as the page mirrors it (no wait), or null;
    // kept as currNoteCache().
    std::shared_ptr<CvBookNote> currNote();
    std::shared_ptr<CvBookNote> currNoteCache() const { return m_currNoteCache; }
    std::shared_ptr<CvBookNote> findNote(const QString &noteId) const;
    // Where menus and popovers open: from the focused highlight's start point when it lies in the
    // view at least 70 points below the top (atTop), else from its end point; a point within 30 of
    // an edge gives the view's centre. Without a focused highlight `done` is never called.
    QPointF popoverPoint() const { return m_popoverPoint; }
    void getContextPoint(const std::function<void(bool atTop)> &done);
    // Where a menu opens for a highlight or selection from `start` to `end` (view coordinates), and
    // whether above it (the same rule).
    std::pair<QPointF, bool> contextPointFor(const QPointF &start, const QPointF &end) const;
    // Opens the note menu at the context point; none for a focused note that may not be edited.
    void refreshContextMenu();
    // The box of comment `index` under a note's highlight in view coordinates; a 10 x 10 box at
    // popoverPoint() when the page shows none.
    void getNoteContextRect(
        const QString &noteId, int index, const std::function<void(const QRectF &)> &done);
    // The popover editor of comment `index` of the current note, pointing at its box.
    void noteHighlight_i(int index);
    void paintHighlight_i(int index);
    void audioHighlight_i(int index);
    void openTextNoteEditor(int index);
    // Pushes the audio player's state into the page ("mm:ss", hours dropped); stops the repeating
    // check once nothing plays.
    static QString audioProgress(double seconds);
    void audioPlayCheck();
    void startAudioPlayTimer();
    bool audioPlayTimerRunning() const { return m_audioPlayTimer; }
    // Clears the page's selection and the highlight being made.
    void removeSelection();
    const QList<QRectF> &highlightingRects() const { return m_highlightingRects; }
    void setHighlightingRects(const QList<QRectF> &rects) { m_highlightingRects = rects; }
    // A tap at `point`: the picture under it opens in the rich viewer (only a picture of the book's
    // own folder), and the view's pending delayed calls are cancelled; a tap on text does nothing.
    void handleSingleTap(const QPointF &point);
    // The picture address of the book's folder that `src` (as the page names it, relative to the
    // chapter's folder) resolves to; empty for an address outside it, absolute or with a scheme.
    static QString pictureInBook(const QString &src, const QString &resPath, const QString &bookFolder);

    // ---- Page events (EPubWebViewEvents.cpp) ----------------------------------------------------
    // The page reports what it did as "/events/..." paths, each sent as the page's "event" message
    // (only our page scripts can send one, under the current load): a highlight being dragged out,
    // its list changed, a comment deleted, moved or tapped, audio, the embedded-notes toggle.
    // Navigations never carry events: one whose path is an event path, an action link or the host
    // "debugger" is refused and does nothing. A clicked link is followed kOpenLinkMs later through
    // the delegate (a web link in the in-app browser), unless it opens a foot note's popup.
    static constexpr int kOpenLinkMs = 300;
    static constexpr int kUnlockPageTapMs = 200;
    static constexpr int kToggleMs = 100;
    static constexpr int kFocusNoteMs = 100;
    static constexpr int kTextEditorMs = 100;
    // A navigation's path as an event path: a path inside the loaded file's folder loses the folder.
    static QString eventPath(const QString &path, const QString &resPath);
    // Routes one event path by the event table; false when it names no event.
    bool routeEvent(const QString &path);
    // YES while a highlight is dragged out in the page; its rectangles in view coordinates.
    bool highlighting() const { return m_highlighting; }
    QDateTime lastHighlightEditDate() const { return m_lastHighlightEditDate; }
    // A page tap reaches the delegate `ms` later unless the page handled it meanwhile.
    bool lockPageTap() const { return m_lockPageTap; }
    void unlockPageTap() { m_lockPageTap = false; }
    void delayBodyTapAfter(const QPointF &point, int ms);
    void delayBodyTap(const QPointF &point);
    // The clicked link waiting to be followed: {path, absoluteString, anchor}; stale once followed
    // or cancelled, until the next click.
    const QVariantMap &delayOpenLinkInfo() const { return m_delayOpenLinkInfo; }
    void delayOpenLinkWithPath(const QVariantMap &link);
    void cancelDelayOpenLink();
    void delayRefreshToggle();
    // Every page view shows the notes' comments under their highlights, or hides them, as the user
    // default says.
    void epubRefreshHighlightsToggle();
    void delayAnchorNote(const std::shared_ptr<CvBookNote> &note);

    // ---- Note line (EPubWebViewNoteline.cpp) -------------------------------------------------------
    // The note line's entries of this page, handed to the delegate: one per highlighted note (its
    // group's leader, placed at the member nearest the middle of the view; point notes asked of the
    // page as one character) and one per link with text, each at the height of its end (of its start
    // when the end is off screen), for items up to kNotelineReach above or below the view. Points of
    // the neighbouring screen pages fold above and below the visible one. `inScroll` reuses the
    // page's last answers without calling into the page (scrolling); `asyncUpdate` hands the entries
    // over 0.01 s later.
    static constexpr qreal kNotelineReach = 1000;
    static constexpr int kAsyncNotelineMs = 10;
    void updateNoteline(const QVariantMap &params);
    void delayUpdateNoteline(const QList<NoteLineEntry> &entries, const QVariantMap &params);
    // The highlight entries; none without an answer of the page.
    std::optional<QList<NoteLineEntry>> getHighlightsPoints(bool useCache);
    // The foot-note entries. A link into another file of the book shows its text once that file's
    // fragment map is ready (a later update); a link out of the book folder has none.
    QList<NoteLineEntry> getFootnotes(bool useCache);
    // A point of the page's content in this view's coordinates.
    QPointF viewPointOfContent(const QPointF &point) const;
    // The focused note when its highlight lies in the view, else null.
    std::shared_ptr<CvBookNote> visibleFocusNote();
    // The popover editor changed comment `index` of a note: the page shows the new content under
    // the highlight (a changed text is reported back as highlightChangedNoMenu and stored).
    void setCurrentNoteText(const QString &text, const QString &html, const QString &noteId, int index);
    void setCurrentNoteImage(const QString &mediaHash, const QString &noteId, int index);
    void setCurrentNoteAudio(const QString &mediaHash, const QString &noteId, int index);

    // ---- Selection commands (EPubWebViewCommands.cpp) ----------------------------------------------
    // The edit menu's commands on the page's selection and the commands on its focused note. A
    // highlight is made in the page and becomes a note when the page's list is reconciled, so the
    // commands that act on the new note wait for it (kFollowUpMs apart, giving up after
    // kFollowUpGiveUpMs, and while an undo group closes).
    enum class SelectionAction {
        Highlight,
        HighlightType1,
        HighlightType2,
        HighlightType3,
        HighlightType4,
        AudioHighlight,
        Copy,
        TextHighlight,
        SpeechText,
        GoWiki,
        GoDictionary,
        SetEmphasisHighlight,
        SetTitleHighlight,
        Other,
    };
    static constexpr int kHighlightDelayMs = 10;
    static constexpr int kFollowUpMs = 200;
    static constexpr qint64 kFollowUpGiveUpMs = 10000;
    static constexpr int kFocusedCommandMs = 200;
    // Whether the edit menu offers `action` for the selection now.
    bool canPerformAction(SelectionAction action);
    bool isSelectionEmpty() const;
    QString selectionString() const;
    // A highlight of the selection in the default style, `delayMs` from now (0: at once).
    void highlight(int delayMs = kHighlightDelayMs);
    std::shared_ptr<CvBookNote> highlightFromSelection();
    // A highlight in colour slot 0-3 of the colour queue.
    void highlightType(int slot);
    void delayHighlight();
    // A new highlight id: upper-case hex, 8-4-4-4-12.
    static QString GetUUID();
    // A highlight, then a voice comment recorded for its note / a comment typed in the note line.
    void audioHighlight();
    void textHighlight();
    // The selection as the title of its highlight's note (or of the note whose comment is typed),
    // as an emphasis of its highlight's note, or appended to the comment being typed.
    void setTitleHighlight();
    void setEmphasisHighlight();
    void setCommentHighlight();
    void goWiki(bool update = false);
    void goWikiNote(bool update = false);
    void goDictionary();
    // Copies the selection and starts dragging it from its middle.
    void dragDrop();
    // The focused note's card editor, share menu (from `sender`), deletion (asking first when it
    // has a title or comments), hiding with its subtree, copy and paste.
    void noteHighlight();
    void actionHighlight(const ui::View &sender);
    void delHighlight();
    void showHighlight();
    void copyHighlight();
    void pasteHighlight();
    // The delete question while it shows.
    ui::AlertController *deleteAlert() const { return m_deleteAlert.get(); }
    void zoomSelectFromStartPoint(const QPointF &start, const QPointF &end);
    void stopZoomSelect();
    void setCurrentNote(const QString &noteId, bool hasMenu = true);
    void clearFocus();

    // ---- Menus (EPubWebViewMenus.cpp) ------------------------------------------------------------
    // The selection menu (EUIWebView places it) and the note menu of the focused note show in the
    // reader's menu view (EPubWebViewDelegate::menuView), else the study workspace's view, else
    // this view's window; lastContextMenuRect() is the 10 x 10 box they point at, in that view.
    // Menu commands go by their selectors ("copy:", "goPalette:" ...); the selection menu offers
    // those whose selection rule holds (canPerformAction).
    bool canPerformMenuAction(const QString &action);
    void performMenuAction(const QString &action);
    // A menu item's action: the command, unless the view is gone by then.
    std::function<void()> menuAction(const QString &action);
    // The extent the page answers for a selection ("x0,y0,x1,y1" in the content's coordinates) as
    // its start and end in view coordinates; nullopt for an answer that is none.
    std::optional<std::pair<QPointF, QPointF>> extentOfCorners(const QString &corners) const;
    // "x1,y1,x2,y2" as two points; nullopt unless it holds four finite numbers.
    static std::optional<std::pair<QPointF, QPointF>> pointsOf(const QString &text);
    // Shows `menu` pointing at `point` (view coordinates): below it, or above it when `atTop`; on
    // the other side when it has no room there.
    bool showMenuAt(const std::shared_ptr<ui::PopupMenu> &menu, const QPointF &point, bool atTop);
    ui::View *menuAnchorView() const;
    QRectF lastContextMenuRect() const { return m_lastContextMenuRect; }
    // The note menu of `note` (null: none focused): the EPUB rules of NoteMenuItems, its pictures
    // tinted with the menu's text colour, the palette of three sectors, the four recent colours with
    // the current one ringed (the last style command's for 0.5 s, else the note's, else the new
    // highlights' default).
    std::shared_ptr<ui::PopupMenu> createMenuForNote(const std::shared_ptr<CvBookNote> &note);
    QList<NoteMenuItems::Item> noteMenuItems(const std::shared_ptr<CvBookNote> &note) const;
    // The note menu's commands on the current note; palette, tags and mind map wait
    // kFocusedCommandMs for a note the page made a moment ago, the comment always does.
    void appendHighlight();
    void forumHighlight();
    void goPalette();
    void editHashtags(const QVariant &sender);
    void goMindMap();
    void dragHighlight();
    // Flips the quick-style buttons (the user default "corvane_quickstyles", on disk at once) and
    // opens the menu again.
    void toggleShortcut();
    // The reader pane's notebook chooser clones the current note.
    void copyNoteTo();
    // The reader's edit commands ("EditDeleteNote", "EditAddText" ...); others do nothing.
    void doCommand(const QString &command);
    // The selected text, cleaned (correctSelectionText), to the pasteboard, to the share menu
    // (ShareNote {items, sender}); as it stands to text to speech.
    void copy();
    void shareSelection(const QVariant &sender);
    void speechText();
    // The menu showed: with the automatic dictionary on, the selection is looked up 0.2 s later.
    void menuShown();

    // ---- Taps and pictures (EPubWebViewGestures.cpp) ------------------------------------------------
    // One and two taps on the web view (view coordinates), recognised together. A tap on a
    // highlight, within kMenuTapSeconds after a menu went away, or while text is selected does not
    // reach the reader; a double tap on a highlight opens its card (autoAddText), on a picture the
    // photo browser at it.
    static constexpr double kMenuTapSeconds = 0.2;
    void tapRecognized(const QPointF &point);
    void doubleTapRecognized(const QPointF &point);
    static void delayDismissMenu();
    // The pictures of `path`'s folder in the photo browser (EpubPictureList), at `path` or on the
    // grid, presented as a form sheet over the root view; only a picture file inside the book's
    // folder opens (no link). Closing on a picture (not started on the grid) goes to the spine file
    // showing it. False when nothing opened.
    bool viewPicture(const QString &path, bool showGrid);
    ui::PhotoBrowser *photoBrowser() const { return m_photoBrowser.get(); }
    const QStringList &photos() const { return m_photos; }
    void photoBrowserDidFinishModalPresentation(ui::PhotoBrowser &browser);

protected:
    // The note menu at `point` (view coordinates), above the point when `atTop`; none while the
    // page view's superview is hidden. A note with audio comments plays them (or stops them).
    virtual void openContextualMenuAt(const QPointF &point, bool atTop);

public:
    // Marks an edited note's notebook for sync, dated now.
    static void setSyncDirty(CvBookNote &note);
    // The language of a chapter's HTML (EPubPageTemplate::languageForString).
    static QString languageForString(const QString &html);
    // Text selected in the page as one text again: the page's layout lines joined by a space (none
    // after a character beyond Latin-1, as between Chinese lines), a sentence end kept as a line
    // break when the lines average at least five characters, each line trimmed.
    static QString correctSelectionText(const QString &text);
    // Copies `from` over `to` unless both have the same modification date; errors ignored.
    static void copyItemAtPath(const QString &from, const QString &to);

    // The page a file that is no text shows: the picture `fileName`, as high as the page.
    static QString coverPage(const QString &fileName);
    // What a file of `bytes` shows: its text with the book fixes applied, or the cover page.
    static QString pageText(const QByteArray &bytes, bool readable, const QString &fileName);
    // Whether `bytes` are UTF-8 text (a picture is not).
    static bool isText(const QByteArray &bytes);

    void removeFromSuperview() override;

private:
    class WebDelegate;
    void addTapRecognizers();
    std::shared_ptr<CvBookNote> noteAtPoint(const QPointF &point);
    ui::View *rootView() const;
    QRectF lastContextMenuRectIn(ui::View *view) const;
    int menuColorType(const std::shared_ptr<CvBookNote> &note) const;
    void withCurrentNote(
        const char *action, const std::function<void(const std::shared_ptr<CvBookNote> &)> &act);
    // Whether the web view may load `url`: only the load this view started (`expectingLoad`).
    bool shouldStartLoad(const QUrl &url, ui::WebNavigationType type, bool expectingLoad);
    void followClickedLink(const QUrl &url);
    // The comments of `note` shown again under its highlight, as the store holds them.
    void showNoteLinks(const std::shared_ptr<CvBookNote> &note);
    bool footNotePopup(const QUrl &url);
    QString bookFilePath(const QUrl &url) const;
    void applyTapLock();
    void lockTapsBriefly();
    void highlightDragged();
    void playStopAudio(const QString &noteId, const QString &mediaHash);
    void changeCommentItems(const QString &noteId, int from, std::optional<int> to);
    void tapNote(const QString &noteId, int index);
    void highlightToggle(const QString &noteId);
    enum class ListEvent { Added, Deleted, Changed, ChangedNoMenu, FocusChanged };
    void highlightListEvent(ListEvent event);
    void fillFootNoteCache();
    struct SelectionState
    {
        bool collapsed = true;
        QString text;
        QRectF rect; // view coordinates
        QString corners; // "x0,y0,x1,y1" in the content's coordinates, or empty
        QString rangeId;
    };
    SelectionState selectionState() const;
    // The note of the highlight `rangeId`, or its group's leader; null unless it is of this page.
    std::shared_ptr<CvBookNote> rangeLeader(const QString &rangeId) const;
    enum class FollowUp { Audio, Text };
    void followUp(FollowUp kind, qint64 startMs);
    void delayDelHighlight();
    std::optional<NoteLineEntry> placedEntry(const QPointF &contentStart, const QPointF &contentEnd) const;
    std::optional<QString> fragmentText(const QString &target);
    void ensureWebView();
    void loadEnded(bool finished);
    void loadFinished();
    void loadFailed();
    void settled(const QString &answer);
    void doLoadHighlights();
    void applyStoredPosition();
    void delayHUD();
    void hideHUD();
    qreal frameScrollCorrection() const;
    bool smallMargin() const { return false; } // a desktop window is no phone
    void reloadSameFile();
    void cancelHighlightTimer();
    void restyleCurrentNote(int colorType, int fillType);

    EPubWebViewDelegate *m_delegate = nullptr;
    std::unique_ptr<WebDelegate> m_webDelegate;
    std::shared_ptr<EUIWebView> m_web;
    std::shared_ptr<EUIHighlightingView> m_highlightingView;
    std::shared_ptr<ui::ProgressHud> m_hud;
    std::shared_ptr<EpubXMLRequest> m_epubXml;
    QList<std::shared_ptr<CvBookNote>> m_bookNotes;

    unsigned m_index = ~0u;
    unsigned m_pageNo = 0;
    QString m_fontName = QStringLiteral("");
    qreal m_fontSize = 120;
    QString m_backGroundColor;
    int m_pageLayout = 1;
    qreal m_marginPro = 0;
    QString m_bookFolder;
    bool m_remotePictures = false;

    unsigned m_pageCount = 0;
    bool m_loaded = false;
    bool m_inLoading = false;
    bool m_readable = false;
    QString m_currentUrl;
    int m_currentUrlType = 0;
    QString m_resPath;
    QString m_textLan;
    QString m_delayUrl;
    int m_delayUrlType = 0;
    bool m_delayWaiting = false;

    qreal m_percent = 0;
    int m_pageOff = 0;
    bool m_percentLock = false;
    QString m_loadAnchor;
    QString m_loadAnchorNote;
    bool m_loadAnchorNoteNoselect = false;
    bool m_loadAnchorNoteNomenu = false;
    quint64 m_highlightTimer = 0; // the waiting reconciliation's delayed call
    QString m_tempHighlightStyle;
    std::shared_ptr<CvBookNote> m_currNoteCache;
    QPointF m_popoverPoint;
    QList<QRectF> m_highlightingRects;
    bool m_audioPlayTimer = false;
    bool m_highlighting = false;
    bool m_lockPageTap = false;
    std::optional<QPointF> m_lastBodyTap;
    QVariantMap m_delayOpenLinkInfo;
    QDateTime m_lastHighlightEditDate;
    std::shared_ptr<ui::AlertController> m_deleteAlert;
    QRectF m_lastContextMenuRect;
    std::optional<QJsonArray> m_footNoteCache; // the page's last answer to "getFootnotes"
    std::optional<QJsonArray> m_bookNoteCache; // the page's last answer to "getHighlightsPoints"
    QHash<QString, std::shared_ptr<EpubXMLRequest>> m_epubXmlLinks; // other files foot notes point into
    void commentEditor(EPubWebViewDelegate::CommentEditor editor, int index);
    QStringList m_photos;
    bool m_photosFromGrid = false;
    std::shared_ptr<ui::PhotoBrowser> m_photoBrowser;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
