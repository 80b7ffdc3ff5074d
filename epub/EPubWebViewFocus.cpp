/*
 * Finds the highlight that has the page's focus, mostly through the mirrored focusItem value, and
 * works out where in the view its menu or comment editor belongs. getContextPoint() leaves its
 * answer in m_popoverPoint, which the contextual menu uses and getNoteContextRect() falls back on,
 * so the order of those calls matters. The callbacks passed to both run before the method returns.
 * Audio progress is a chain of single delayed calls that renews itself while something plays. Page
 * positions are turned into view positions by subtracting the scroll offset.
 */
#include "epub/EPubWebView.h"

#include "base/views/NoteEditability.h"
#include "epub/EUIHighlightingView.h"
#include "epub/EUIWebView.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/ScrollView.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {
constexpr qreal kContextTopMargin = 70; // a start point closer to the top leaves no room above it
constexpr qreal kContextEdge = 30;
constexpr int kAudioCheckMs = 500;
} // namespace

// The page's focus and the places around it: the current note, where menus and comment editors
// open, audio progress, the picture tap, clearing the selection.

std::shared_ptr<CvBookNote> EPubWebView::findNote(const QString &noteId) const
{
    for (const auto &note : m_bookNotes) {
        if (note && note->noteid() == noteId)
            return note;
    }
    return nullptr;
}

// Each call renews m_currNoteCache, also to null when nothing is in focus or the id is not among
// m_bookNotes. restyleCurrentNote() uses that cache without a test, so its callers must first get
// a note from here.
std::shared_ptr<CvBookNote> EPubWebView::currNote()
{
    const QString id = m_web
        ? m_web->mirrorValue(QStringLiteral("focusItem")).toObject().value(QStringLiteral("_id")).toString()
        : QString();
    m_currNoteCache = id.isEmpty() ? nullptr : findNote(id);
    return m_currNoteCache;
}

void EPubWebView::getContextPoint(const std::function<void(bool atTop)> &done)
{
    // Without a focus object done is not called at all, so callers must not rely on it for
    // cleanup.
    const QJsonValue focus = m_web ? m_web->mirrorValue(QStringLiteral("focusItem")) : QJsonValue();
    if (!focus.isObject())
        return; // no focused highlight: no menu, no popover
    // The text holds start x, start y, end x, end y. With "120,900,300,940" and a scroll offset of
    // (0, 600), start becomes (120, 300) and end (300, 340). A missing or unreadable number counts
    // as 0.
    const QStringList parts
        = focus.toObject().value(QStringLiteral("points")).toString().split(QLatin1Char(','));
    auto number = [&parts](int i) { return i < parts.size() ? parts.at(i).trimmed().toDouble() : 0.0; };
    const QPointF offset = innerScrollView() ? innerScrollView()->contentOffset() : QPointF();
    const QPointF start = QPointF(number(0), number(1)) - offset;
    const QPointF end = QPointF(number(2), number(3)) - offset;
    const auto [point, atTop] = contextPointFor(start, end);
    // Stored before done runs, because refreshContextMenu() reads the member inside its callback.
    m_popoverPoint = point;
    done(atTop);
}

std::pair<QPointF, bool> EPubWebView::contextPointFor(const QPointF &start, const QPointF &end) const
{
    const QRectF f = frame();
    // In an 800 by 600 frame a start of (120, 300) is used as it is, while (120, 40) lies above
    // the 70 margin, so the end point is taken and atTop is false.
    const bool atTop
        = start.x() > 0 && start.x() < f.width() && start.y() > kContextTopMargin && start.y() < f.height();
    QPointF point = atTop ? start : end;
    const QRectF b = bounds();
    // A point within 30 of a side, or outside the bounds, is replaced by the middle of the frame.
    // atTop keeps the value found before that.
    if (point.x() < kContextEdge || point.y() < kContextEdge || point.x() > b.width() - kContextEdge
        || point.y() > b.height() - kContextEdge)
        point = QPointF(f.width() / 2, f.height() / 2);
    return { point, atTop };
}

void EPubWebView::refreshContextMenu()
{
    getContextPoint([this](bool atTop) {
        if (currNote() && !NoteEditability::isEditable(nullptr))
            return;
        // A 10 by 10 box centred on the point: (200, 300) gives an origin of (195, 295).
        m_lastContextMenuRect = QRectF(m_popoverPoint - QPointF(5, 5), QSizeF(10, 10));
        openContextualMenuAt(m_popoverPoint, atTop);
    });
}

void EPubWebView::getNoteContextRect(
    const QString &noteId, int index, const std::function<void(const QRectF &)> &done)
{
    const QJsonDocument doc
        = QJsonDocument::fromJson(callAndWait(QStringLiteral("getNoteOffset"), { noteId, index }).toUtf8());
    // An answer that is no JSON object still yields a rectangle, placed at the last popover point,
    // so done runs on both paths.
    if (!doc.isObject()) {
        done(QRectF(m_popoverPoint, QSizeF(10, 10)));
        return;
    }
    const QJsonObject box = doc.object();
    const QPointF offset = innerScrollView() ? innerScrollView()->contentOffset() : QPointF();
    done(QRectF(box.value(QStringLiteral("left")).toDouble() - offset.x(),
        box.value(QStringLiteral("top")).toDouble() - offset.y(),
        box.value(QStringLiteral("width")).toDouble(), box.value(QStringLiteral("height")).toDouble()));
}

void EPubWebView::commentEditor(EPubWebViewDelegate::CommentEditor editor, int index)
{
    const std::shared_ptr<CvBookNote> note = currNote();
    if (!note)
        return;
    getNoteContextRect(note->noteid(), index, [this, editor, note, index](const QRectF &rect) {
        if (m_delegate)
            m_delegate->webViewEditComment(*this, editor, note, rect, index);
    });
}

void EPubWebView::noteHighlight_i(int index)
{
    commentEditor(EPubWebViewDelegate::CommentEditor::Text, index);
}

void EPubWebView::paintHighlight_i(int index)
{
    commentEditor(EPubWebViewDelegate::CommentEditor::Paint, index);
}

void EPubWebView::audioHighlight_i(int index)
{
    commentEditor(EPubWebViewDelegate::CommentEditor::Audio, index);
}

void EPubWebView::openTextNoteEditor(int index)
{
    // Going through getContextPoint() first refreshes m_popoverPoint, the fallback place of the
    // editor. With no focus the editor is not opened.
    getContextPoint([this, index](bool) { noteHighlight_i(index); });
}

QString EPubWebView::audioProgress(double seconds)
{
    // Fractions are cut off, not rounded: 125.9 becomes 125 and prints as "02:05".
    const qint64 s = qint64(seconds);
    return QString::asprintf("%02d:%02d", int((s / 60) % 60), int(s % 60));
}

void EPubWebView::startAudioPlayTimer()
{
    // The flag stands for one pending call, so repeated starts do not stack up checks.
    if (m_audioPlayTimer)
        return;
    m_audioPlayTimer = true;
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "audioPlayCheck", {}, kAudioCheckMs, [this] {
        // Cleared before the check, since audioPlayCheck() calls startAudioPlayTimer() again and a
        // flag still set would end the chain after one step.
        m_audioPlayTimer = false;
        audioPlayCheck();
    });
}

void EPubWebView::audioPlayCheck()
{
    const EPubWebViewDelegate::AudioPlayState player
        = m_delegate ? m_delegate->audioPlayState() : EPubWebViewDelegate::AudioPlayState();
    QJsonObject state { { QStringLiteral("_progress"), audioProgress(player.currentTime) },
        { QStringLiteral("_currentAudio"), player.currentAudio } };
    if (!player.currentPlay.isEmpty()) {
        state.insert(QStringLiteral("_currentPlay"), player.currentPlay);
        startAudioPlayTimer();
    } else {
        // The check can also be called directly while a delayed one is pending, so that one is
        // cancelled along with its flag.
        fnd::DelayedCalls::cancel(static_cast<const void *>(this), "audioPlayCheck", {});
        m_audioPlayTimer = false;
        // With audio chosen but nothing playing, the page gets the progress once without
        // _currentPlay. With neither, it gets the text null in place of an object.
        if (player.currentAudio.isEmpty()) {
            call(QStringLiteral("setPlayInfo"), { QStringLiteral("null") });
            return;
        }
    }
    call(QStringLiteral("setPlayInfo"),
        { QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact)) });
}

void EPubWebView::removeSelection()
{
    callAndWait(QStringLiteral("removeSelection"));
    m_highlightingRects.clear();
    if (m_highlightingView)
        m_highlightingView->setHidden(true);
}

QString EPubWebView::pictureInBook(const QString &src, const QString &resPath, const QString &bookFolder)
{
    const QUrl url(src);
    if (src.isEmpty() || !url.isRelative() || src.startsWith(QLatin1Char('/'))
        || src.startsWith(QLatin1Char('\\')))
        return {};
    const QString folder = QDir::cleanPath(bookFolder.isEmpty() ? resPath : bookFolder);
    // Takes only the decoded path of the address, without query or fragment, and folds away ".."
    // steps. This works on text alone; links on disk are resolved later in viewPicture().
    const QString path = QDir::cleanPath(resPath + QLatin1Char('/') + url.path());
    // With folder "/b/x" and resPath "/b/x/text", "../img/p.png" becomes "/b/x/img/p.png" and
    // passes, while "../../y/p.png" becomes "/b/y/p.png" and does not. The added slash keeps
    // "/b/xy" from counting as inside "/b/x", and an empty folder must fail because its prefix
    // would be a bare slash.
    if (folder.isEmpty() || !path.startsWith(folder + QLatin1Char('/')))
        return {};
    return path;
}

void EPubWebView::handleSingleTap(const QPointF &point)
{
    const QString src
        = callAndWait(QStringLiteral("MyAppGetHTMLElementsAtPoint_IMG"), { int(point.x()), int(point.y()) });
    if (src.isEmpty())
        return; // text: the tap is the page's
    // The resolved path serves only as a test here; the view is given src itself together with
    // respath.
    if (pictureInBook(src, m_resPath, m_bookFolder).isEmpty())
        return; // a picture from outside the book opens nothing
    const QSizeF space = m_delegate ? m_delegate->workspaceSize() : QSizeF();
    const QString html
        = QStringLiteral("<img src=\"%1\" style=\"max-width: %2px; max-height: %3px;overflow: scroll; "
                         "-webkit-overflow-scrolling:touch;\" />")
              .arg(src.toHtmlEscaped())
              .arg(int(space.width()) - 60)
              .arg(int(space.height()) - 110);
    fnd::NotificationCenter::defaultCenter().post(notif::kOpenRichView, static_cast<const void *>(this),
        { { QStringLiteral("html"), html }, { QStringLiteral("respath"), m_resPath } });
    // This drops every delayed call of the view, so the timer id and the audio flag are reset with
    // it. A flag left set would keep startAudioPlayTimer() from ever arming again.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    m_highlightTimer = 0;
    m_audioPlayTimer = false;
}
