/*
 * Routes what the page does into the view and on to the reader. Navigations enter through
 * shouldStartLoad(), which refuses page-made ones and turns clicked links into a foot-note card or
 * a delayed open; reported events enter through routeEvent(), which splits a path and picks a
 * handler. Handlers edit the note, redraw highlights, post notifications or call the delegate,
 * which may be null. Much of the work runs as delayed calls filed under this view, so that a later
 * event can withdraw it. Taps, links and highlight events share the pending tap and the tap lock,
 * so one touch does not also count as a page tap.
 */
#include "epub/EPubWebView.h"

#include "base/views/NoteEditability.h"
#include "epub/EUIHighlightingView.h"
#include "epub/EUIWebView.h"
#include "epub/EpubNotifications.h"
#include "model/CvBookNote.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/web/CorvaneSchemeHandler.h"

#include <QDir>
#include <QJsonObject>

// What the page reports and the navigations it asks for: the event table, the tap lock, clicked
// links and their foot-note popups.

namespace {

// One stored flag for all highlights: highlightToggle() flips it and epubRefreshHighlightsToggle()
// hands its current value to the page.
const QString kEmbeddedKey = QStringLiteral("corvane_epubembedded");
// Holds back the context menu after a newly added highlight; changed highlights and focus changes
// still get theirs.
const QString kNoMenuOnNewHighlightKey = QStringLiteral("corvane_nomenuonnewhighlight");
const QString kEvents = QStringLiteral("/events/");

// The view's address serves as the owner of delayed calls and the sender of notifications. A
// cancel has to use the same owner as its perform, so both go through here.
const void *target(const EPubWebView *view)
{
    return static_cast<const void *>(view);
}

fnd::NotificationCenter &notifications()
{
    return fnd::NotificationCenter::defaultCenter();
}

// An index argument of an event: a decimal integer, nothing else.
std::optional<int> indexArgument(const QString &text)
{
    bool ok = false;
    // An argument missing from the path arrives as an empty string, fails to parse, and so gives
    // nullopt rather than index 0.
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The last "/"-separated part of an address, its fragment included ("c.xhtml#fn1").
QString lastComponent(const QString &address)
{
    QString text = address;
    // Without this, "a/b/" would yield an empty last part instead of "b".
    while (text.size() > 1 && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text.section(QLatin1Char('/'), -1);
}

bool isWebAddress(const QString &address)
{
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

// Strips the book folder from a path so that events compare equal wherever the book lies: with
// resPath "/books/x/" (9 characters), "/books/x/events/tapNote/7/0" is cut at 8 and becomes
// "/events/tapNote/7/0". A path outside the folder comes back unchanged.
QString EPubWebView::eventPath(const QString &path, const QString &resPath)
{
    if (!resPath.isEmpty() && path.startsWith(resPath, Qt::CaseInsensitive))
        return path.mid(resPath.size() - 1); // the folder's closing "/" stays as the leading one
    return path;
}

QString EPubWebView::bookFilePath(const QUrl &url) const
{
    // Our pages' addresses are the files' own paths (under the load's token).
    return url.scheme() == QLatin1String("corvane") ? QDir::cleanPath(url.path(QUrl::FullyDecoded))
                                                    : url.path();
}

// ---- Navigations ----------------------------------------------------------------------------------

bool EPubWebView::shouldStartLoad(const QUrl &url, ui::WebNavigationType type, bool expectingLoad)
{
    // The refusals come first, so that neither a refused address nor an event path can reach the
    // link handling below.
    if (url.host() == QLatin1String("debugger"))
        return false;
    // Events come only as the page's messages: a navigation to an event path (a book's own link to
    // one, say) is refused and does nothing, as are the action links.
    if (eventPath(bookFilePath(url), m_resPath).startsWith(kEvents))
        return false;
    if (url.scheme() == QLatin1String("corvane") && url.host() == ui::CorvaneSchemeHandler::actionHost())
        return false;
    currNote();
    // A clicked link is never loaded by the web view itself; followClickedLink() decides where it
    // goes and the navigation is refused either way.
    if (type == ui::WebNavigationType::LinkClicked) {
        followClickedLink(url);
        return false;
    }
    if (expectingLoad && type == ui::WebNavigationType::Other)
        return true; // the load this view started
    // A script's jump to a fragment becomes a search update instead of a navigation:
    // "p.xhtml#word" posts the text "#word", percent-decoded. It is skipped where editing without
    // a note is not allowed.
    if (type == ui::WebNavigationType::Other && url.hasFragment() && NoteEditability::isEditable(nullptr)) {
        notifications().post(notif::kUpdateSearch, target(this),
            { { QStringLiteral("text"), QLatin1Char('#') + url.fragment(QUrl::FullyDecoded) } });
    }
    // The page never leaves the file the view shows by itself.
    return false;
}

void EPubWebView::followClickedLink(const QUrl &url)
{
    // A card that pops up settles the click, so no open is queued behind it. Links without a
    // fragment cannot name a foot note and skip the search.
    if (url.hasFragment() && footNotePopup(url))
        return;
    QVariantMap link { { QStringLiteral("path"), bookFilePath(url) },
        { QStringLiteral("absoluteString"), url.toString(QUrl::FullyEncoded) } };
    if (url.hasFragment()) {
        // The anchor stays percent-encoded, but an escaped percent sign is undone: a fragment that
        // reads "%25C3%25A9" when fully encoded is passed on as "%C3%A9".
        link.insert(QStringLiteral("anchor"),
            url.fragment(QUrl::FullyEncoded).replace(QLatin1String("%25"), QLatin1String("%")));
    }
    // Kept because cancelDelayOpenLink() hands this map back as the call's argument; it has to
    // equal the one scheduled on the next line. A non-empty map also tells tapNote() that a link
    // may be waiting.
    m_delayOpenLinkInfo = link;
    fnd::DelayedCalls::perform(target(this), "delayOpenLinkWithPath", link, kOpenLinkMs,
        [this, link] { delayOpenLinkWithPath(link); });
    // The touch that clicked the link must not also arrive at the reader as a tap on the page.
    applyTapLock();
}

// Withdraws a clicked link during its waiting time; tapNote() uses it when the touch turns out to
// belong to a comment.
void EPubWebView::cancelDelayOpenLink()
{
    fnd::DelayedCalls::cancel(target(this), "delayOpenLinkWithPath", m_delayOpenLinkInfo);
}

void EPubWebView::delayOpenLinkWithPath(const QVariantMap &link)
{
    const QString address = link.value(QStringLiteral("absoluteString")).toString();
    // Web addresses leave the book through a notification and never reach the delegate; other
    // links go to the reader as file path and anchor, after which popups are told to close.
    if (isWebAddress(address)) {
        notifications().post(notif::kWebDownload, target(this), { { QStringLiteral("url"), address } });
        m_delayOpenLinkInfo.clear();
        return;
    }
    if (m_delegate) {
        m_delegate->webViewOpenLinkWithPath(*this, link.value(QStringLiteral("path")).toString(),
            link.value(QStringLiteral("anchor")).toString());
    }
    m_delayOpenLinkInfo.clear();
    notifications().post(notif::kCancelPopupLink, target(this));
}

// Looks for the clicked link among the page's cached links and pops up its foot-note card. Returns
// true when a card was found; false lets the caller open the link normally. The note line may be
// shown for the search and is hidden again on both ways out if it was hidden before.
bool EPubWebView::footNotePopup(const QUrl &url)
{
    if (!m_footNoteCache)
        fillFootNoteCache();
    // Filling may leave no cache at all, so the pointer is tested again along with its contents.
    if (!m_footNoteCache || m_footNoteCache->isEmpty())
        return false;
    // Read once, before the loop: it records the state at entry, which decides whether the note
    // line has to be switched back after the search.
    const int noteMode = m_delegate ? m_delegate->noteMode() : 0;
    const QString source = m_delegate ? m_delegate->bookSourceUrl() : QString();
    // Links are compared by file name and fragment, such as "c.xhtml#fn1", so folders in front of
    // the name play no part.
    const QString clicked = lastComponent(url.toString(QUrl::FullyEncoded));
    const QUrl page = m_web ? m_web->url() : QUrl();
    auto switchNoteLine = [this](int mode) {
        if (m_delegate)
            m_delegate->setDisableMargin(mode == 1);
        notifications().post(notif::kSwitchNoteLine, target(this), { { QStringLiteral("notemode"), mode } });
    };
    bool matched = false;
    for (const QJsonValue &value : std::as_const(*m_footNoteCache)) {
        const QJsonObject item = value.toObject();
        if (!item.value(QStringLiteral("_href")).isString())
            continue;
        QString href = item.value(QStringLiteral("_href")).toString();
        const QString xpath = item.value(QStringLiteral("_xpath")).toString();
        if (xpath.isEmpty())
            continue;
        // The page names the link as the book wrote it; resolved against the page it stands in.
        if (lastComponent(page.resolved(QUrl(href)).toString(QUrl::FullyEncoded)) != clicked)
            continue;
        // A hidden note line is opened for the search, because the cards asked for below belong to
        // it.
        if (noteMode == 0)
            switchNoteLine(1);
        // Refreshes at once on the first match when the note line was hidden, and on any match
        // while it holds no cards. A note line already shown with cards is left as it is.
        if ((!matched && noteMode == 0) || !(m_delegate && m_delegate->hasFootnoteViews())) {
            if (m_delegate)
                m_delegate->refreshNotelineAsync(0);
        }
        if (!source.isEmpty() && href.startsWith(source + QLatin1Char('#'), Qt::CaseInsensitive))
            href = href.mid(source.size());
        const QString key = href + QLatin1Char('|') + xpath;
        // Set even when this entry has no card. The loop goes on, since the same link may occur at
        // another xpath whose key does have one.
        matched = true;
        if (m_delegate && m_delegate->hasFootnoteView(key)) {
            notifications().post(notif::kPopupLink, target(this), { { QStringLiteral("linkKey"), key } });
            lockTapsBriefly();
            if (noteMode == 0)
                switchNoteLine(0);
            return true;
        }
    }
    // A link matched but no card was found: the note line opened for the search is hidden again
    // before the link is followed.
    if (noteMode == 0 && matched)
        switchNoteLine(0);
    return false;
}

// ---- Taps -------------------------------------------------------------------------------------------

void EPubWebView::lockTapsBriefly()
{
    // Each call starts the lock period afresh: the earlier unlock is cancelled first, or it would
    // end the new lock too soon.
    m_lockPageTap = true;
    fnd::DelayedCalls::cancel(target(this), "unlockPageTap", {});
    fnd::DelayedCalls::perform(
        target(this), "unlockPageTap", {}, kUnlockPageTapMs, [this] { unlockPageTap(); });
}

// Keeps a touch already used by a link or highlight from counting as a page tap, whichever is
// reported first: a recorded tap is cancelled, otherwise taps are locked for a short time.
void EPubWebView::applyTapLock()
{
    if (m_lastBodyTap) {
        // The tap waiting to be delivered was the page's own: it never reaches the reader.
        fnd::DelayedCalls::cancel(target(this), "delayBodyTap", *m_lastBodyTap);
        return;
    }
    // No tap is recorded yet, but one may still follow; delayBodyTap() drops it if it fires while
    // the lock holds.
    lockTapsBriefly();
}

void EPubWebView::delayBodyTapAfter(const QPointF &point, int ms)
{
    // The point doubles as the delayed call's argument, so applyTapLock() can name exactly this
    // call when it cancels.
    m_lastBodyTap = point;
    fnd::DelayedCalls::perform(
        target(this), "delayBodyTap", point, ms, [this, point] { delayBodyTap(point); });
}

void EPubWebView::delayBodyTap(const QPointF &point)
{
    // Cleared before the lock is tested, so a tap that gets dropped does not remain recorded as
    // waiting.
    m_lastBodyTap.reset();
    if (m_lockPageTap)
        return;
    if (m_delegate)
        m_delegate->webViewTap(*this, point);
}

// ---- The event table ----------------------------------------------------------------------------------

bool EPubWebView::routeEvent(const QString &path)
{
    currNote();
    // The leading slash makes part 0 empty: "/events/tapNote/7/0" splits into "", "events",
    // "tapNote", "7", "0", so an event's own arguments begin at index 3.
    const QStringList parts = path.split(QLatin1Char('/'));
    auto argument = [&parts](int i) { return i < parts.size() ? parts.at(i) : QString(); };
    auto prefix = [&path](const char *name) { return path.startsWith(QLatin1String(name)); };
    // Needed where one event name begins another: "/events/highlightChangedNoMenu" also starts
    // with "/events/highlightChanged" and would be taken for it by a prefix test.
    auto whole = [&path](const char *name) { return path == QLatin1String(name); };

    if (prefix("/events/bodyDoubleTap/") || prefix("/events/bodyTap/"))
        return true; // taps are the gestures'
    if (prefix("/events/startHighlighting") || prefix("/events/onHighlighting")) {
        highlightDragged();
        return true;
    }
    if (prefix("/events/endSelection"))
        return true;
    if (whole("/events/viewportResized")) {
        rePaginate();
        return true;
    }
    if (prefix("/events/endHighlighting")) {
        m_highlightingRects.clear();
        m_highlightingView->setHidden(true);
        m_highlighting = false;
        return true;
    }
    if (prefix("/events/playStopAudio/")) {
        playStopAudio(argument(3), argument(4));
        return true;
    }
    if (prefix("/events/delNote/")) {
        // A missing or malformed index does nothing, yet the event still counts as handled; false
        // is returned for unknown names alone.
        if (const std::optional<int> index = indexArgument(argument(4)))
            changeCommentItems(argument(3), *index, std::nullopt);
        return true;
    }
    if (prefix("/events/reorderNote/")) {
        const std::optional<int> from = indexArgument(argument(4));
        const std::optional<int> to = indexArgument(argument(5));
        if (from && to)
            changeCommentItems(argument(3), *from, *to);
        return true;
    }
    if (prefix("/events/tapNote/")) {
        if (const std::optional<int> index = indexArgument(argument(4)))
            tapNote(argument(3), *index);
        return true;
    }
    if (prefix("/events/highlightToggle/")) {
        highlightToggle(argument(3));
        return true;
    }
    if (prefix("/events/highlightAdded/"))
        highlightListEvent(ListEvent::Added);
    else if (prefix("/events/highlightDeleted/"))
        highlightListEvent(ListEvent::Deleted);
    else if (whole("/events/highlightChanged"))
        highlightListEvent(ListEvent::Changed);
    else if (whole("/events/highlightChangedNoMenu"))
        highlightListEvent(ListEvent::ChangedNoMenu);
    else if (whole("/events/highlightFocusChanged"))
        highlightListEvent(ListEvent::FocusChanged);
    else
        return false;
    return true;
}

void EPubWebView::highlightDragged()
{
    m_highlighting = true;
    // The page mirrors the rectangles before it reports the drag: [{left, top, width, height}] in
    // view coordinates, in page order. Anything else clears them.
    QList<QRectF> rects;
    // Without a web view the value is no array, the loop runs zero times and the old rectangles
    // are cleared.
    const QJsonValue mirrored
        = m_web ? m_web->mirrorValue(QStringLiteral("highlightingRects")) : QJsonValue();
    for (const QJsonValue &value : mirrored.toArray()) {
        if (!value.isObject())
            continue; // an entry that is no rectangle draws nothing
        const QJsonObject r = value.toObject();
        rects.append(
            QRectF(r.value(QStringLiteral("left")).toDouble(), r.value(QStringLiteral("top")).toDouble(),
                r.value(QStringLiteral("width")).toDouble(), r.value(QStringLiteral("height")).toDouble()));
    }
    m_highlightingRects = rects;
    if (m_highlightingView->isHidden())
        m_highlightingView->setHidden(false);
    m_highlightingView->setNeedsDisplay();
}

void EPubWebView::playStopAudio(const QString &noteId, const QString &mediaHash)
{
    if (m_delegate)
        m_delegate->playStopAudio(mediaHash, findNote(noteId));
    // The pending check is dropped and the flag cleared before the timer is started again; the
    // check at the end then runs at once instead of waiting for the first tick.
    fnd::DelayedCalls::cancel(target(this), "audioPlayCheck", {});
    m_audioPlayTimer = false;
    startAudioPlayTimer();
    audioPlayCheck();
}

// Removes the comment at `from` when `to` is empty, otherwise moves it to `to`, and stores the
// list as one edit. A refused request returns before the edit is opened, so it leaves no trace.
void EPubWebView::changeCommentItems(const QString &noteId, int from, std::optional<int> to)
{
    const std::shared_ptr<CvBookNote> note = findNote(noteId);
    // Only a note of this page that the reader lets the user edit, and only items it has.
    if (!note || !NoteEditability::isEditable(note.get()))
        return;
    QVariantList items = note->notes();
    if (from < 0 || from >= items.size() || (to && (*to < 0 || *to >= items.size())))
        return;
    EditCommit edit(to ? QStringLiteral("reorderSubNote") : QStringLiteral("delSubNote"),
        { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), note->topicid() } });
    // The item is taken out before it is put back, so `to` is its place in the finished list:
    // moving 0 to 2 in A, B, C gives B, C, A. The range check on the full list also covers the
    // shortened one.
    if (to)
        items.insert(*to, items.takeAt(from));
    else
        items.removeAt(from);
    note->setNotesAndUpdateMediaList(items);
    note->setNote_date(fnd::Clock::now());
    edit.commit();
    showNoteLinks(note);
    fnd::DelayedCalls::perform(target(this), "resetScroll", {}, kResetScrollMs, [this] { resetScroll(); });
    notifications().post(notif::kReloadDigestNotes, target(this),
        { { QStringLiteral("note"), QVariant::fromValue(note) },
            { QStringLiteral("command"), QStringLiteral("modify") } });
}

void EPubWebView::tapNote(const QString &noteId, int index)
{
    // The touch on a comment may have clicked a link as well; the comment wins and the link's
    // delayed open is withdrawn.
    if (!m_delayOpenLinkInfo.isEmpty())
        cancelDelayOpenLink();
    if (m_delegate)
        m_delegate->webViewRefreshPageCount(*this);
    const std::shared_ptr<CvBookNote> note = findNote(noteId);
    if (!note)
        return;
    const QVariantList items = note->notes();
    // The index comes from the page and may no longer fit the note's list, so it is checked before
    // use.
    if (index < 0 || index >= items.size())
        return;
    const QVariantMap item = items.at(index).toMap();
    const bool editable = NoteEditability::isEditable(note.get());
    const QString type = item.value(QStringLiteral("type")).toString();
    const QVariantList media = item.value(QStringLiteral("medialst")).toList();
    // An HTML comment without media is edited like plain text; one with media falls through to the
    // rich viewer further down. On a note that can't be edited, the text kinds do nothing.
    if (type == QLatin1String("TextNote") || (type == QLatin1String("HtmlNote") && media.isEmpty())) {
        if (editable) {
            fnd::DelayedCalls::perform(target(this), "openTextNoteEditor", index, kTextEditorMs,
                [this, index] { openTextNoteEditor(index); });
        }
    } else if (type == QLatin1String("PaintNote")) {
        getContextPoint([this, item, index, editable](bool) {
            // Items marked "hand" go to the paint editor, and only on an editable note; other
            // pictures are merely shown, so those open on read-only notes too.
            if (item.value(QStringLiteral("hand")).toBool()) {
                if (editable)
                    paintHighlight_i(index);
                return;
            }
            const QString hash = item.value(QStringLiteral("paint")).toString();
            const QSizeF space = m_delegate ? m_delegate->workspaceSize() : QSizeF();
            // The picture is kept within the workspace less a border: 800 by 600 gives at most 740
            // by 490 pixels.
            const QString html = QStringLiteral("<en-media type=\"image/png\" hash=\"%1\" style=\"max-width: "
                                                "%2px; max-height: %3px;overflow: scroll; "
                                                "-webkit-overflow-scrolling:touch;\" />")
                                     .arg(hash.toHtmlEscaped())
                                     .arg(int(space.width()) - 60)
                                     .arg(int(space.height()) - 110);
            notifications().post(notif::kOpenRichView, target(this),
                { { QStringLiteral("html"), html }, { QStringLiteral("respath"), m_resPath },
                    { QStringLiteral("medialst"),
                        QVariantList { QVariantMap { { QStringLiteral("hash"), hash },
                            { QStringLiteral("type"), QStringLiteral("image/png") } } } } });
        });
    } else if (type == QLatin1String("AudioNote")) {
        getContextPoint([](bool) {}); // playing is the page's own playStopAudio event
    } else if (type == QLatin1String("HtmlNote")) {
        getContextPoint([this, item, media](bool) {
            notifications().post(notif::kOpenRichView, target(this),
                { { QStringLiteral("html"), item.value(QStringLiteral("html")) },
                    { QStringLiteral("respath"), m_resPath }, { QStringLiteral("medialst"), media } });
        });
    } else if (type == QLatin1String("LinkNote")) {
        // The id sent is the one stored in the comment, the note it links to, not the id of the
        // note that was tapped.
        notifications().post(notif::kOpenLinkWithNote, target(this),
            { { QStringLiteral("noteid"), item.value(QStringLiteral("noteid")) } });
    }
}

// Flips the display state for all highlights; `noteId` serves just to anchor the page at the
// tapped note afterwards. An unknown id still toggles, without the anchoring.
void EPubWebView::highlightToggle(const QString &noteId)
{
    const std::shared_ptr<CvBookNote> note = findNote(noteId);
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setBool(!defaults.boolForKey(kEmbeddedKey), kEmbeddedKey);
    fnd::DelayedCalls::perform(
        target(this), "delayRefreshToggle", {}, kToggleMs, [this] { delayRefreshToggle(); });
    if (note) {
        fnd::DelayedCalls::perform(target(this), "delayAnchorNote", note->noteid(), kToggleMs,
            [this, note] { delayAnchorNote(note); });
    }
}

void EPubWebView::delayRefreshToggle()
{
    notifications().post(notif::kEpubRefreshHighlightsToggle, target(this));
}

void EPubWebView::epubRefreshHighlightsToggle()
{
    // Reads the stored flag now instead of taking it as an argument, so the page gets the latest
    // state even after several quick toggles.
    call(QStringLiteral("refreshAllToggle"),
        { fnd::UserDefaults::standardUserDefaults().boolForKey(kEmbeddedKey) });
}

void EPubWebView::delayAnchorNote(const std::shared_ptr<CvBookNote> &note)
{
    if (note)
        setAnchorNote(note->noteid(), true, false);
}

// Common ending of the page's highlight events: clears the drag display, then refreshes
// highlights, menu, focus and note line as far as the kind of event calls for it.
void EPubWebView::highlightListEvent(ListEvent event)
{
    if (m_delegate)
        m_delegate->dismissReference();
    m_highlighting = false;
    m_highlightingRects.clear();
    m_highlightingView->setHidden(true);
    fnd::DelayedCalls::cancel(target(this), "refreshHighlights", {});
    // A focus change edits nothing, so it leaves the edit date alone and asks for no redraw. An
    // added highlight is refreshed at once; other edits wait for a delayed call, which a following
    // event can replace.
    if (event != ListEvent::FocusChanged) {
        m_lastHighlightEditDate = fnd::Clock::now();
        if (event == ListEvent::Added) {
            refreshHighlights(0);
        } else {
            fnd::DelayedCalls::perform(
                target(this), "refreshHighlights", {}, 0, [this] { refreshHighlights(); });
        }
    }
    // With the highlight gone there is nothing to focus or offer a menu for, so the note line and
    // tap steps below are skipped too.
    if (event == ListEvent::Deleted)
        return;
    if (event != ListEvent::ChangedNoMenu) {
        // The stored setting counts for added highlights alone; a change or focus change shows the
        // menu regardless.
        const bool noMenu = event == ListEvent::Added
            && fnd::UserDefaults::standardUserDefaults().boolForKey(kNoMenuOnNewHighlightKey);
        if (!noMenu) {
            fnd::DelayedCalls::cancel(target(this), "refreshContextMenu", {});
            fnd::DelayedCalls::perform(
                target(this), "refreshContextMenu", {}, 0, [this] { refreshContextMenu(); });
        }
        // Cancelling first means a burst of events ends in one focus call, timed from the last of
        // them.
        fnd::DelayedCalls::cancel(target(this), "focusCurrNote", {});
        fnd::DelayedCalls::perform(
            target(this), "focusCurrNote", {}, kFocusNoteMs, [this] { focusCurrNote(); });
    }
    if (m_delegate) {
        m_delegate->clearToggle();
        m_delegate->refreshNotelineAsync(0.2);
    }
    // The touch that ended the highlighting must not also be delivered as a page tap.
    applyTapLock();
}
