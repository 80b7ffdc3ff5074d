// The taps of the card's page, its comment commands and the comment editor's answers.
//
// The page sends a tap as a click on an action link of the action host; links that comments bring
// resolve to the page's own site or to the web and so never reach an action. Every edit of a
// note goes through one commit (on disk when the call returns), and notes another author wrote
// are refused with the read-only warning before anything changes.
#include "outline/DigestView.h"

#include "base/Localized.h"
#include "base/views/NoteEditability.h"
#include "base/views/StudyPaneQuestions.h"
#include "mindmap/ForumMindMapController.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/CvAudioPlayer.h"
#include "notes/comments/NotePopoverEditor.h"
#include "outline/DigestViewNeighbor.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/Window.h"
#include "platform/web/CorvaneSchemeHandler.h"
#include "platform/web/WebView.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// False when no questions host is current, so a card outside that pane takes the ordinary,
// non-reviewing branches.
bool isReviewing()
{
    StudyPaneQuestions *host = StudyPaneQuestions::current();
    return host && host->reviewMode();
}

// The hidden complex-question item of a comment list; empty when there is none.
QVariantMap complexItemOf(const CvBookNote &note)
{
    // Callers drop this item to get the displayed list and must hand it back to setNotes, or an
    // edit of the displayed comments would lose it. The first match wins.
    for (const QVariant &v : note.notes())
        if (CvBookNote::isComplexQuestionItem(v.toMap()))
            return v.toMap();
    return {};
}

// The return value must be checked: a missing or malformed text leaves 0 in `out`, which is also a
// valid index. Negative numbers parse, so callers still need their own range checks.
bool toIndex(const QString &text, int *out)
{
    bool ok = false;
    *out = text.toInt(&ok);
    return ok;
}

// The integer of a style text's last character ("c3" -> 3); a letter gives 0.
int lastDigit(const QString &text)
{
    return text.isEmpty() || !text.back().isDigit() ? 0 : text.back().digitValue();
}

} // namespace

// ---- Requests --------------------------------------------------------------------------------

bool DigestView::webViewShouldStartLoad(ui::WebView *, const QUrl &url, ui::WebNavigationType type)
{
    // True lets the web view go on with the request. Loads that are not clicks, such as the page's
    // own, mostly pass, while clicks are answered here and never navigate the card away from its
    // page.
    const bool clicked = type == ui::WebNavigationType::LinkClicked;
    // For 500 ms after an accepted click further requests are turned down, whatever their type, so
    // a double tap on a delete link removes one comment and not the next one too. The lock is
    // taken before the link is examined, so it also follows clicks that lead to no action.
    if (m_navigationLock)
        return false;
    if (clicked) {
        m_navigationLock = true;
        // Cancelling first keeps a single unlock pending, so an older timer can't end the new lock
        // early.
        fnd::DelayedCalls::cancel(static_cast<const void *>(this), "unlockNavigation", {});
        fnd::DelayedCalls::perform(static_cast<const void *>(this), "unlockNavigation", {}, 500,
            [this] { m_navigationLock = false; });
    }
    // A hashtag: the page's fragment links.
    if (url.hasFragment() && !url.fragment().isEmpty()) {
        // This branch does not return: the checks below still see the same link, and a plain
        // fragment click ends at the last line, which refuses the navigation.
        if (m_neighbor)
            m_neighbor->noteOperation();
        if (NoteEditability::isEditable(nullptr) && !isReviewing())
            post(notif::kUpdateSearch,
                { { key("text"), QLatin1Char('#') + url.fragment(QUrl::FullyDecoded) } });
    }
    // The lowered copy serves only the scheme comparisons. What gets posted comes from the
    // original URL, since paths and queries may be case-sensitive.
    const QString lower = url.toString().toLower();
    if (lower.startsWith(key("revuvivudivud://"))) {
        if (m_neighbor)
            m_neighbor->noteOperation();
        // While reviewing, the link counts as a note operation but opens nothing. Otherwise the
        // cancel goes out before the call, so listeners hear that note editing ends before they
        // act on the URL.
        if (!isReviewing()) {
            post(notif::kCancelEditNote, {});
            post(outline::kAppCallFromUrl, { { key("url"), url } });
        }
    }
    if (lower.startsWith(key("http://")) || lower.startsWith(key("https://"))) {
        if (m_neighbor)
            m_neighbor->noteOperation();
        const QString text = url.toString();
        // The address is part of the call's identity here, so a repeated request for the same link
        // restarts its 200 ms wait instead of posting twice.
        fnd::DelayedCalls::cancel(static_cast<const void *>(this), "webDownload", text);
        fnd::DelayedCalls::perform(static_cast<const void *>(this), "webDownload", text, 200, [this, text] {
            post(notif::kWebDownload, { { key("url"), text } });
        });
        // Web addresses are refused even when the request is not a click, so remote pages never
        // replace the card's page.
        return false;
    }
    // Our actions: only on the action host (relative links in a comment resolve to the page's
    // own site and act on nothing). Each part was percent-encoded by the page.
    if (url.scheme() == QLatin1String("corvane") && url.host() == ui::CorvaneSchemeHandler::actionHost()) {
        // The path is split while still encoded and each piece decoded afterwards; decoding first
        // would let a %2F inside an argument create extra parts. The leading slash gives an empty
        // first part: /events/delNote/N1/2/ becomes "", "events", "delNote", "N1", "2", "", so the
        // action is part 2 and its arguments start at part 3.
        QStringList parts = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
        for (QString &p : parts)
            p = QUrl::fromPercentEncoding(p.toUtf8());
        // More than two parts are required because answerAction reads parts[2] without a check of
        // its own.
        if (parts.size() > 2 && parts[1] == QLatin1String("events"))
            return answerAction(parts, clicked);
    }
    return !clicked;
}

// Dispatches one decoded action and returns the answer for the web view. Needs at least three
// parts. A missing argument reads as an empty string, which toIndex rejects and findNote looks up
// like any other id, so a short link reaches no edit by index.
bool DigestView::answerAction(const QStringList &parts, bool clicked)
{
    const QString action = parts[2];
    auto arg = [&parts](int i) { return i < parts.size() ? parts[i] : QString(); };
    if (action == QLatin1String("bodyTap")) {
        prelude(false);
        int x = 0;
        if (!m_miniMode && bounds().width() >= kWideWidth && toIndex(arg(3), &x) && m_neighbor) {
            // The page sends x in page coordinates; subtracting the horizontal scroll gives the
            // position in the view. In a view 800 wide starting at 0, an unscrolled x of 40 is
            // below 54 and goes back, 760 is above 746 and goes forward, and 400 does neither.
            const int xs = x - (m_webView ? m_webView->scrollOffset().x() : 0);
            if (xs < bounds().x() + kPagingEdge)
                m_neighbor->prevPage();
            else if (xs > bounds().x() + bounds().width() - kPagingEdge)
                m_neighbor->nextPage();
        }
        return !clicked;
    }
    if (action == QLatin1String("playStopAudio")) {
        prelude(true);
        playStopAudio(arg(3), arg(4));
        return false;
    }
    if (action == QLatin1String("switchBook")) {
        post(outline::kToggleBookView, {});
        return false;
    }
    if (action == QLatin1String("tapNoteMap")) {
        prelude(false);
        // The map shows the first note, not one named by the link, and the focus notification
        // follows only when there is such a note.
        if (const auto note = firstNote()) {
            showNoteMap(note);
            post(notif::kFocusNoteInDigestView, { { key("note"), QVariant::fromValue(note) } });
        }
        return false;
    }
    int a = 0, b = 0;
    if (action == QLatin1String("delNote")) {
        prelude(true);
        // The note id comes first and the display index second. An index that is not a number
        // drops the request, though prelude has already closed the menu and reported the
        // operation.
        if (toIndex(arg(4), &a))
            deleteComment(arg(3), a);
        return false;
    }
    if (action == QLatin1String("reorderNote")) {
        prelude(true);
        if (toIndex(arg(4), &a) && toIndex(arg(5), &b))
            reorderComment(arg(3), a, b);
        return false;
    }
    if (action == QLatin1String("tapNote")) {
        prelude(false);
        // Runs after prelude(false), which leaves the neighbour alone: refuseWhileEditing reports
        // the operation itself, and only when the tap goes ahead.
        if (refuseWhileEditing())
            return false;
        if (toIndex(arg(4), &a))
            tapComment(arg(3), a);
        return !clicked;
    }
    if (action == QLatin1String("changeNoteStyle") || action == QLatin1String("changeFillStyle")) {
        prelude(true);
        // Both actions share one path; the flag tells whether the digit in the text means a fill
        // or a colour.
        changeStyle(arg(3), arg(4), action == QLatin1String("changeFillStyle"));
        return !clicked;
    }
    if (action == QLatin1String("tapNoteTitle")) {
        prelude(false);
        if (refuseWhileEditing())
            return false;
        const auto note = findNote(arg(3));
        // Read-only notes are passed over silently here, without the warning the editing commands
        // show.
        if (note && NoteEditability::isEditable(note.get()))
            editNoteTitle(note);
        return !clicked;
    }
    if (action == QLatin1String("tapNoteHighlight")) {
        prelude(false);
        if (refuseWhileEditing())
            return false;
        tapHighlight(arg(3));
        return !clicked;
    }
    return !clicked;
}

void DigestView::showNoteMap(const std::shared_ptr<CvBookNote> &note)
{
    ui::Window *w = window();
    // Presenting needs the window's root controller. A card that is not in a window, or whose
    // window has none, shows no map.
    ui::ViewController *root = w ? w->rootViewController() : nullptr;
    if (!root)
        return;
    auto viewer = std::make_shared<ForumMindMapController>();
    viewer->setTitleBar(true);
    viewer->setNote(note);
    // The map gets the presenting controller as its holder, shared, because the card is a view and
    // can't present anything itself.
    viewer->setHolderController(root->shared_from_this());
    auto navigation = std::make_shared<ui::NavigationController>(viewer);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    root->presentViewController(navigation, true);
}

// Common start of the page actions: closes an open menu and the book tips so neither stays above
// content that is about to change. `plus` also reports the operation to the neighbour; actions
// that may still be refused pass false and leave that to refuseWhileEditing.
void DigestView::prelude(bool plus)
{
    ui::PopupMenu::dismissShownMenu(false);
    if (StudyPaneQuestions *workspace = StudyPaneQuestions::current())
        workspace->dismissBookTips();
    if (plus && m_neighbor)
        m_neighbor->noteOperation();
}

// True means the tap must be dropped because a comment editor is open. When it returns false it
// has also reported the operation to the neighbour, so it is not a pure query and should be called
// once per tap.
bool DigestView::refuseWhileEditing()
{
    if (NotePopoverEditor::editing())
        return true;
    if (m_neighbor)
        m_neighbor->noteOperation();
    return false;
}

// True when the note may not be edited, and then the warning has already been posted for 2
// seconds. Callers put it last in their conditions, so an unknown note or a bad index stays
// silent, and call it before opening a commit.
bool DigestView::refuseReadOnly(const std::shared_ptr<CvBookNote> &note)
{
    if (NoteEditability::isEditable(note.get()))
        return false;
    post(notif::kShowHUD,
        { { key("message"), localized("ReadOnlyWarning") }, { key("duration"), 2.0 },
            { key("frame"), convertRectTo(bounds(), nullptr) } });
    return true;
}

// Runs after a comment list was stored. The scroll width is reset at 100 ms and the card refreshed
// at 200 ms, so the new content is rendered into the corrected width. Each call replaces the
// pending pair, so quick successive edits end in one refresh. The closure holds the note by shared
// pointer and keeps it alive until then.
void DigestView::scheduleRefresh(const std::shared_ptr<CvBookNote> &note)
{
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "resetScroll", {});
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "resetScroll", {}, 100, [this] { resetScroll(); });
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "refreshNoteView", {});
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "refreshNoteView", {}, 200, [this, note] { refreshNoteView(note); });
}

void DigestView::deleteComment(const QString &noteId, int displayIndex)
{
    const auto note = findNote(noteId);
    if (!note)
        return;
    // The page counts only displayed comments, so its index fits this list and not notes(), where
    // the hidden item may shift positions.
    QVariantList list = note->notesRemovingComplexQuestion();
    if (displayIndex < 0 || displayIndex >= list.size() || refuseReadOnly(note))
        return;
    // The commit is opened before the first change and closed by commit() after the last, so list,
    // date and hashtags belong to one edit.
    EditCommit edit(QStringLiteral("delSubNote"),
        { { key("noteid"), note->noteid() }, { key("topicid"), note->topicid() } });
    list.removeAt(displayIndex);
    // complexItemOf is evaluated before setNotes runs, so it still reads the old list and the
    // hidden item survives the deletion.
    note->setNotes(list, complexItemOf(*note));
    note->setNote_date(fnd::Clock::now());
    // The deleted comment may have held a hashtag, so the topic's collected tags are dropped.
    // Reordering changes no text and leaves them.
    CvModelTool::sharedInstance()->clearHashtagsOfTopic(note->topicid());
    edit.commit();
    scheduleRefresh(note);
}

void DigestView::reorderComment(const QString &noteId, int from, int to)
{
    const auto note = findNote(noteId);
    if (!note)
        return;
    QVariantList list = note->notesRemovingComplexQuestion();
    // `to` is the position after the move, so the last valid value is size - 1: once one item is
    // taken out, inserting there appends.
    if (from < 0 || from >= list.size() || to < 0 || to > list.size() - 1 || refuseReadOnly(note))
        return;
    EditCommit edit(QStringLiteral("reorderSubNote"),
        { { key("noteid"), note->noteid() }, { key("topicid"), note->topicid() } });
    // Taking out before inserting makes `to` count in the shortened list. With A, B, C, moving 0
    // to 2 leaves B, C and inserts at 2, giving B, C, A; moving 2 to 0 gives C, A, B.
    const QVariant moved = list.takeAt(from);
    list.insert(to, moved);
    note->setNotes(list, complexItemOf(*note));
    note->setNote_date(fnd::Clock::now());
    edit.commit();
    scheduleRefresh(note);
}

// Chooses what a tap on a comment does from its type and from whether the note may be edited. It
// also records the tapped comment for the menu commands, which take no index of their own.
void DigestView::tapComment(const QString &noteId, int displayIndex)
{
    const auto note = findNote(noteId);
    if (!note)
        return;
    const QVariantList shown = note->notesRemovingComplexQuestion();
    if (displayIndex < 0 || displayIndex >= shown.size())
        return;
    const QVariantMap item = shown[displayIndex].toMap();
    const bool editable = NoteEditability::isEditable(note.get());
    // Converted to the inner index, which counts the hidden item too, because the commands below
    // index notes() directly. If the hidden item stood first, display index 1 would become 2.
    m_currentIndex = note->innerIndexFromDisplayIndex(displayIndex);
    const QString type = item.value(key("type")).toString();
    const bool media = item.contains(key("medialst"));
    // An HTML comment without media is edited like plain text. One with a media list falls through
    // to the rich view further down.
    if (type == CvBookNote::kTextNote || (type == CvBookNote::kHtmlNote && !media)) {
        if (!editable)
            return;
        const QVariantMap subNote { { key("index"), m_currentIndex },
            { key("note"), QVariant::fromValue(note) } };
        fnd::DelayedCalls::perform(
            static_cast<const void *>(this), "startNoteEditMode", {}, 100, [this, subNote] {
                // The neighbour is looked up when the call fires, not when the tap arrives, since
                // it may have been cleared in those 100 ms.
                if (m_neighbor)
                    m_neighbor->startNoteEditMode(subNote);
            });
    } else if (type == CvBookNote::kPaintNote) {
        // With editing ruled out there is no menu: the picture opens at once.
        if (!editable) {
            viewImage();
            return;
        }
        // The entries run later and read m_currentIndex then, which is why each command checks the
        // index against the note's current list again.
        showMenu(
            { { localized("Edit"), [this] { editImage(); } }, { localized("View"), [this] { viewImage(); } },
                { localized("CopyHighlight"), [this] { copyImage(); } } },
            bandRect(getContextRect(noteId, m_currentIndex, 0)));
    } else if (type == CvBookNote::kHtmlNote) {
        // The rich view gets the card's folder with the HTML, because the pictures the comment
        // refers to are looked up there.
        post(notif::kOpenRichView,
            { { key("html"), item.value(key("html")) }, { key("respath"), resourceFolder() },
                { key("medialst"), item.value(key("medialst")) } });
    } else if (type == CvBookNote::kLinkNote) {
        if (editable)
            showMenu({ { localized("Edit"), [this] { editLinkNote(); } },
                         { localized("View"), [this] { viewLinkNote(); } } },
                bandRect(getContextRect(noteId, m_currentIndex, 0)));
        else
            viewLinkNote();
    }
    // A recording plays from its own button; its tap does nothing more.
}

// Changes either the colour or the fill and carries the other over from the note, since both live
// in one style name.
void DigestView::changeStyle(const QString &noteId, const QString &text, bool fill)
{
    const auto note = findNote(noteId);
    if (!note || refuseReadOnly(note))
        return;
    // The colour is the digit itself, while fills are numbered from 1 in the link and from 0 in
    // the style. A fill text ending in 3 gives fill type 2; one ending in 0 gives -1, which means
    // no fill.
    const int colour = fill ? note->highStyleColorType() : lastDigit(text);
    const int fillType = fill ? lastDigit(text) - 1 : note->highStyleFillType();
    EditCommit edit(QStringLiteral("changeNoteStyle"),
        { { key("noteid"), note->noteid() }, { key("topicid"), note->topicid() } });
    // A negative colour from a note without one is raised to 0 first; masked with 0xf, -1 would
    // become 15 and select "f".
    note->setHighlight_style(getHighlightStyleFromColorType(qMax(0, colour), fillType));
    if (!fill)
        note->setNote_date(fnd::Clock::now());
    edit.commit();
    fnd::UserDefaults::standardUserDefaults().setObject(
        note->highlight_style(), key("default_highlightStyle"));
    // Only the page needs rendering again, so no scroll reset is scheduled. Several quick style
    // taps share one refresh.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "refreshNoteView", {});
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "refreshNoteView", {}, 200, [this, note] { refreshNoteView(note); });
}

// The colour is one lowercase hex digit taken from the low four bits. Colour 11 gives
// "tarnel-annotationb" without a fill and "tarnel-annotation2b" with fill 2.
QString DigestView::getHighlightStyleFromColorType(int colorType, int fillType)
{
    if (fillType < 0)
        return QStringLiteral("tarnel-annotation%1").arg(colorType & 0xf, 0, 16);
    return QStringLiteral("tarnel-annotation%1%2").arg(fillType).arg(colorType & 0xf, 0, 16);
}

// A picture excerpt takes precedence over a text one. An editable picture opens the paint editor
// and editable text its box; otherwise a tap during review toggles the book view, and outside
// review only a picture reacts, by opening large.
void DigestView::tapHighlight(const QString &noteId)
{
    const auto note = findNote(noteId);
    if (!note)
        return;
    const bool editable = NoteEditability::isEditable(note.get());
    const QVariantMap pic = note->highlight_pic();
    if (!pic.isEmpty()) {
        const QString hash = pic.value(key("paint")).toString();
        if (editable) {
            // The editor is anchored to the excerpt's place on the page, so nothing opens until
            // the page has posted where it lies.
            const auto r = highlightOffset(note->noteid());
            if (!r)
                return;
            m_editingExcerptPicture = true;
            NotePopoverEditor::paintHighlight(
                note, this, editTarget(), bandRect(toView(*r)), -1, false, hash);
            return;
        }
        if (isReviewing()) {
            post(outline::kToggleBookView, {});
            return;
        }
        const QRectF board = window() ? window()->bounds() : QRectF();
        // The picture is wrapped in a one-element HTML text so the rich view can show it like a
        // comment. The limits leave a margin within the window: at 1000 x 800 it may take 940 x
        // 690. The hash appears in the element and in the media list, which must match.
        post(notif::kOpenRichView,
            { { key("html"),
                  QStringLiteral(
                      "<en-media type=\"image/png\" hash=\"%1\" style=\"max-width: %2px; max-height: %3px;"
                      "overflow: scroll; -webkit-overflow-scrolling:touch;\" />")
                      .arg(hash)
                      .arg(int(board.width()) - 60)
                      .arg(int(board.height()) - 110) },
                { key("respath"), resourceFolder() },
                { key("medialst"),
                    QVariantList {
                        QVariantMap { { key("hash"), hash }, { key("type"), key("image/png") } } } } });
        return;
    }
    if (editable && !note->highlight_text().isEmpty())
        editNoteHighlight(note);
    else if (isReviewing())
        post(outline::kToggleBookView, {});
}

void DigestView::playStopAudio(const QString &noteId, const QString &hash)
{
    CvAudioPlayer::sharedInstance().playStopAudio(hash, findNote(noteId));
    // audioPlayCheck schedules its own successor while something plays. Dropping the pending one
    // first keeps a single chain; otherwise each tap on the button would add another poll.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "audioPlayCheck", {});
    audioPlayCheck();
}

QString DigestView::progressText(double seconds)
{
    // Zero, negative, not-a-number and huge times all become 0, which keeps the conversion to an
    // integer defined. Hours are dropped: 3725 s is 62 min 5 s and gives "02:05".
    const qint64 whole = seconds > 0 && seconds < 1e12 ? qint64(seconds) : 0;
    return QString::asprintf("%02d:%02d", int((whole / 60) % 60), int(whole % 60));
}

// Sends one of three states to the page: something playing, with its progress and another poll to
// follow; something loaded but not playing, sent once without _currentPlay; or nothing loaded,
// sent as null.
void DigestView::audioPlayCheck()
{
    CvAudioPlayer &player = CvAudioPlayer::sharedInstance();
    const QString playing = player.currentPlay();
    const QString loaded = player.currentAudio();
    QJsonObject state;
    if (!playing.isEmpty()) {
        state.insert(key("_currentPlay"), playing);
        // The poll runs every 0.5 s while something plays.
        fnd::DelayedCalls::perform(
            static_cast<const void *>(this), "audioPlayCheck", {}, 500, [this] { audioPlayCheck(); });
    } else if (loaded.isEmpty()) {
        if (m_webView)
            m_webView->callSetter(key("setCurrPlayinfo"), { QJsonValue() });
        return;
    }
    state.insert(key("_progress"), progressText(player.currentTime()));
    state.insert(key("_currentAudio"), loaded);
    if (m_webView)
        m_webView->callSetter(key("setCurrPlayinfo"), { state });
}

// ---- Comment commands ------------------------------------------------------------------------

std::weak_ptr<NoteEditTarget> DigestView::editTarget()
{
    // Only a card held by a shared pointer can be told later; one on the stack (tests) is not.
    const std::shared_ptr<ui::View> self = weak_from_this().lock();
    // The cast goes back to DigestView first because View and NoteEditTarget are separate bases of
    // it. The result shares the card's ownership count, so it expires with the card and an editor
    // that outlives the card finds no target.
    return self ? std::weak_ptr<NoteEditTarget>(std::static_pointer_cast<DigestView>(self))
                : std::weak_ptr<NoteEditTarget>();
}

void DigestView::openTextEditor(const std::shared_ptr<CvBookNote> &note, int index, const QRectF &anchor)
{
    NotePopoverEditor::noteHighlight(note, this, editTarget(), anchor, index);
}

void DigestView::addText(ui::View *sender)
{
    const auto note = firstNote();
    if (!note)
        return;
    // Called for its scrolling only; the returned rectangle is not used. It brings the last
    // comment into view and, outside mini mode, keeps 600 points below it free. Without comments
    // the index is -1.
    getContextRect(note->noteid(), note->notes().size() - 1, m_miniMode ? 0 : 600);
    // Index -1 stands for no existing comment. The anchor is the pressed button in the card's
    // coordinates, or an empty rectangle without a sender.
    openTextEditor(note, -1, sender ? sender->convertRectTo(sender->bounds(), this) : QRectF());
}

void DigestView::addPaint(ui::View *sender)
{
    const auto note = firstNote();
    if (!note)
        return;
    getContextRect(note->noteid(), note->notes().size() - 1, m_miniMode ? 0 : 600);
    NotePopoverEditor::paintHighlight(
        note, this, editTarget(), sender ? sender->convertRectTo(sender->bounds(), this) : QRectF(), -1);
}

void DigestView::addImage(ui::View *)
{
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "addImage", {});
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "addImage", {}, 200, [this] {
        // The note is fetched when the call fires, so a change of notes during the 200 ms is
        // respected.
        const auto note = firstNote();
        if (!note)
            return;
        getContextRect(note->noteid(), note->notes().size() - 1, m_miniMode ? 0 : 600);
        // imageHighlight takes no target argument, unlike the other editors, so the target must be
        // set beforehand for the answer to reach this card.
        NotePopoverEditor::shared().setTarget(editTarget());
        NotePopoverEditor::imageHighlight(note, this, -1);
    });
}

void DigestView::addAudio(ui::View *sender)
{
    const auto note = firstNote();
    if (!note)
        return;
    // Audio asks for 100 points of room below the last comment, against 600 for text, paint and
    // images.
    getContextRect(note->noteid(), note->notes().size() - 1, m_miniMode ? 0 : 100);
    const QRectF anchor = sender ? sender->convertRectTo(sender->bounds(), this) : QRectF();
    NotePopoverEditor::audioHighlight(note, this, editTarget(), anchor, -1);
}

// The index is the inner one, as tapComment stores it. A map without a note does nothing; one
// without an index means comment 0.
void DigestView::openTextNoteEditor(const QVariantMap &subNote)
{
    const auto note = subNote.value(key("note")).value<std::shared_ptr<CvBookNote>>();
    const int index = subNote.value(key("index")).toInt();
    if (!note)
        return;
    // Cut to the visible part before the band is taken, or a tall comment would anchor the editor
    // outside the view. In a view 500 high, a comment from 300 to 900 has its middle at 600; cut
    // to 300-500 the band lies around 400.
    const QRectF r = getContextRect(note->noteid(), index, m_miniMode ? 0 : 600).intersected(bounds());
    openTextEditor(note, index, bandRect(r));
}

void DigestView::editImage()
{
    const auto note = firstNote();
    // The index dates from the last tap, and the list may have become shorter since, so it is
    // checked against the full list it refers to.
    if (!note || m_currentIndex < 0 || m_currentIndex >= note->notes().size())
        return;
    const QRectF r = bandRect(getContextRect(note->noteid(), m_currentIndex, m_miniMode ? 0 : 600));
    NotePopoverEditor::paintHighlight(note, this, editTarget(), r, m_currentIndex);
}

void DigestView::viewImage()
{
    const auto note = firstNote();
    if (!note || m_currentIndex < 0 || m_currentIndex >= note->notes().size())
        return;
    post(outline::kViewNotePicture,
        { { key("noteid"), note->noteid() }, { key("commentindex"), m_currentIndex } });
}

void DigestView::copyImage()
{
    const auto note = firstNote();
    if (!note || m_currentIndex < 0 || m_currentIndex >= note->notes().size())
        return;
    const QImage image = CvModelTool::sharedInstance()->getImageFromHash(
        note->notes()[m_currentIndex].toMap().value(key("paint")).toString());
    // When the hash yields no image the pasteboard keeps its contents.
    if (!image.isNull())
        ui::Pasteboard::generalPasteboard()->setImage(image);
}

void DigestView::editLinkNote()
{
    const auto note = firstNote();
    if (!note || m_currentIndex < 0 || m_currentIndex >= note->notes().size())
        return;
    const QVariantMap item = note->notes()[m_currentIndex].toMap();
    // A link comment carries a quoted picture or quoted text, and the picture wins if both are
    // there. With neither, the command does nothing.
    if (item.contains(key("q_hpic"))) {
        const QRectF r = bandRect(getContextRect(note->noteid(), m_currentIndex, m_miniMode ? 0 : 600));
        NotePopoverEditor::paintHighlight(note, this, editTarget(), r, m_currentIndex);
    } else if (item.contains(key("q_htext"))) {
        const QVariantMap subNote { { key("index"), m_currentIndex },
            { key("note"), QVariant::fromValue(note) } };
        fnd::DelayedCalls::perform(
            static_cast<const void *>(this), "startNoteEditMode", {}, 100, [this, subNote] {
                if (m_neighbor)
                    m_neighbor->startNoteEditMode(subNote);
            });
    }
}

void DigestView::viewLinkNote()
{
    const auto note = firstNote();
    if (!note || m_currentIndex < 0 || m_currentIndex >= note->notes().size())
        return;
    // The view is switched, or editing ended, before the link is opened, so the linked note is not
    // opened into the old state.
    post(isReviewing() ? outline::kToggleBookView : notif::kCancelEditNote, {});
    post(notif::kOpenLinkWithNote,
        { { key("noteid"), note->notes()[m_currentIndex].toMap().value(key("noteid")) } });
}

void DigestView::showMenu(const QList<std::pair<QString, std::function<void()>>> &items, const QRectF &at)
{
    QList<ui::PopupMenu::Item> menuItems;
    for (const auto &[title, action] : items)
        menuItems.append(ui::PopupMenu::Item(title, action));
    auto menu = std::make_shared<ui::PopupMenu>(menuItems);
    menu->showFromRect(at, this);
}

// ---- The comment editor's answers ------------------------------------------------------------

void DigestView::afterItemSaved(const QString &noteId, int index)
{
    loadBookNotes(m_notes);
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "scrollTo", {});
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "scrollTo", {}, 500,
        [this, noteId, index] { scrollTo(noteId, index, 0); });
}

// The text and HTML go unused: the page is filled again from the notes the card holds, so only the
// comment's place is needed. The picture and audio answers ignore their hash likewise.
void DigestView::setCurrentNoteText(const QString &, const QString &, const QString &noteId, int index)
{
    afterItemSaved(noteId, index);
}

void DigestView::setCurrentNoteImage(const QString &, const QString &noteId, int index)
{
    afterItemSaved(noteId, index);
}

void DigestView::setCurrentNoteAudio(const QString &, const QString &noteId, int index)
{
    afterItemSaved(noteId, index);
}
