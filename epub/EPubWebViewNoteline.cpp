/*
 * Turns the page script's answers about highlights and foot notes into note line entries with a
 * screen position, and hands them to the delegate. The raw answers are cached in content
 * coordinates, so an update during scrolling can place them again without asking the page. Both
 * kinds go through placedEntry, which drops what lies too far from the view. Foot notes in another
 * file of the book get their text in a later update, once that file is parsed. The remaining
 * methods write a comment's text, picture or sound into the page, and each focuses the note before
 * changing it.
 */
#include "epub/EPubWebView.h"

#include "base/HighlightText.h"
#include "epub/EUIWebView.h"
#include "epub/EpubXML.h"
#include "epub/EpubXMLRequest.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/ScrollView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

// The note line's entries of a book page: where its highlights and foot notes lie on screen, the
// focused note when it shows, and comment changes shown in the page at once.

namespace {

const void *target(const EPubWebView *view)
{
    return static_cast<const void *>(view);
}

// The page's answer as a list; nullopt for anything else (no page, a failed script).
std::optional<QJsonArray> answerList(const QString &answer)
{
    // An empty array is a valid answer and differs from nullopt: it means the page has nothing to
    // report, and it may be cached.
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
    return doc.isArray() ? std::optional<QJsonArray>(doc.array()) : std::nullopt;
}

bool isWebTarget(const QString &target)
{
    return target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

void EPubWebView::updateNoteline(const QVariantMap &params)
{
    const bool inScroll = params.value(QStringLiteral("inScroll")).toBool();
    // If the highlights cannot be had, the foot notes are still shown.
    QList<NoteLineEntry> entries = getHighlightsPoints(inScroll).value_or(QList<NoteLineEntry>());
    entries += getFootnotes(inScroll);
    if (params.value(QStringLiteral("asyncUpdate")).toBool()) {
        // The positions are worked out before the wait; the delay affects just the delivery. The
        // entries and parameters are copied because the caller's are gone by then.
        fnd::DelayedCalls::perform(target(this), "delayUpdateNoteline", {}, kAsyncNotelineMs,
            [this, entries, params] { delayUpdateNoteline(entries, params); });
        return;
    }
    delayUpdateNoteline(entries, params);
}

void EPubWebView::delayUpdateNoteline(const QList<NoteLineEntry> &entries, const QVariantMap &params)
{
    if (m_delegate)
        m_delegate->webViewUpdateNoteline(*this, entries, params);
}

// Converts a point of the page's content into one of the visible area. Without a scroll view the
// point is returned unchanged.
QPointF EPubWebView::viewPointOfContent(const QPointF &point) const
{
    const ui::ScrollView *scroll = innerScrollView();
    if (!scroll)
        return point;
    const QPointF offset = scroll->contentOffset();
    const qreal w = scroll->bounds().width();
    const qreal h = scroll->bounds().height();
    // Folding applies to layout 1 alone, and a zero width has to be kept away from the divisions
    // below.
    if (m_pageLayout != 1 || w <= 0)
        return point - offset;
    // Paged: points of the screen pages beside the visible one fold onto it, a page height above
    // (before) or below (after), so their cards stack around the visible ones.
    const qreal page = std::floor(offset.x() / w + 0.5);
    // The page number is the offset rounded to the nearest page, so it switches halfway through a
    // swipe. With pages 400 by 600 and an offset of 800 the page is 2. Content x 1250 becomes 450,
    // one page after, so (1250, 100) ends at (50, 700). Content x 700 becomes -100, one page
    // before, so (700, 100) ends at (300, -500).
    qreal x = point.x() - page * w;
    qreal y = point.y() - offset.y();
    // An infinite or NaN x cannot be folded and is passed through.
    if (std::isfinite(x)) {
        const qreal before = x < 0 ? std::ceil(-x / w) : 0;
        x += before * w;
        y -= before * h;
        // An x exactly equal to the width stays on the visible page, at its right edge.
        const qreal after = x > w ? std::ceil((x - w) / w) : 0;
        x -= after * w;
        y += after * h;
    }
    return QPointF(x, y);
}

// Places an item given by its two content corners. Returns nullopt unless at least one of them
// comes within kNotelineReach of the view's top or bottom.
std::optional<NoteLineEntry> EPubWebView::placedEntry(
    const QPointF &contentStart, const QPointF &contentEnd) const
{
    const ui::ScrollView *scroll = innerScrollView();
    const qreal h = scroll ? scroll->bounds().height() : 0;
    const QPointF start = viewPointOfContent(contentStart);
    const QPointF end = viewPointOfContent(contentEnd);
    auto near = [h](qreal y) { return y >= -kNotelineReach && y <= h + kNotelineReach; };
    if (!near(start.y()) && !near(end.y()))
        return std::nullopt;
    // The end is preferred while it is in view. With a height of 600, a highlight from 100 to 140
    // is placed at 140, and one from 580 to 640 at its start, 580.
    const QPointF place = end.y() >= 0 && end.y() <= h ? end : start;
    NoteLineEntry entry;
    entry.pos = float(place.y());
    // Counted from the right edge of the scroll view, so places inside it are negative: x 300 in a
    // width of 400 gives -100.
    entry.xoff = float(place.x() - (scroll ? scroll->frame().width() : 0));
    return entry;
}

// ---- Highlights ---------------------------------------------------------------------------------------

std::optional<QList<NoteLineEntry>> EPubWebView::getHighlightsPoints(bool useCache)
{
    // Dropping the cache first means that a failed query gives nullopt instead of old positions. A
    // list that is empty, by contrast, means the page answered but nothing is near the view.
    if (!useCache)
        m_bookNoteCache.reset();
    QHash<QString, std::shared_ptr<CvBookNote>> byId;
    for (const auto &note : std::as_const(m_bookNotes)) {
        // If two notes carry the same id, the first in the list is kept.
        if (note && !note->noteid().isEmpty() && !byId.contains(note->noteid()))
            byId.insert(note->noteid(), note);
    }
    if (!(useCache && m_bookNoteCache)) {
        // Point notes have no highlight of their own: the page is asked where one character at
        // their offset lies.
        QJsonArray query;
        for (const auto &note : std::as_const(m_bookNotes)) {
            if (!note || note->noteid().isEmpty() || note->startpos() != note->endpos()
                || note->startpage() != note->endpage())
                continue;
            // A position is a node and an offset joined by a bar. Offset 7 asks for the character
            // from 6 to 7. Offset 0 has nothing before it, so it asks for 0 to 1; text that is not
            // a number also counts as 0.
            const QStringList parts = note->startpos().split(QLatin1Char('|'));
            if (parts.size() < 2)
                continue;
            const int n = parts.at(1).toInt();
            query.append(QJsonObject { { QStringLiteral("_id"), note->noteid() },
                { QStringLiteral("_startNode"), parts.at(0) },
                { QStringLiteral("_startOffset"), n >= 1 ? n - 1 : n },
                { QStringLiteral("_endNode"), parts.at(0) },
                { QStringLiteral("_endOffset"), n >= 1 ? n : n + 1 } });
        }
        QJsonArray args;
        args.append(query);
        if (const std::optional<QJsonArray> answer
            = answerList(callAndWait(QStringLiteral("getHighlightsPoints"), args)))
            m_bookNoteCache = answer;
    }
    if (!m_bookNoteCache)
        return std::nullopt;

    const qreal middle = (innerScrollView() ? innerScrollView()->bounds().height() : 0) / 2;
    CvModelTool *tool = CvModelTool::sharedInstance();
    // Remembers the group leaders found during this call, null results included, so each group id
    // is looked up once however many of its notes are on the page.
    QHash<QString, std::shared_ptr<CvBookNote>> leaders;
    QList<NoteLineEntry> entries;
    for (const QJsonValue &value : std::as_const(*m_bookNoteCache)) {
        const QJsonObject item = value.toObject();
        const std::shared_ptr<CvBookNote> note = byId.value(item.value(QStringLiteral("_id")).toString());
        const std::optional<std::pair<QPointF, QPointF>> points
            = EPubWebView::pointsOf(item.value(QStringLiteral("_pts")).toString());
        // Answers for ids that are no longer among the book notes are skipped, which matters when
        // the cache is older than the list.
        if (!note || !points)
            continue;
        std::optional<NoteLineEntry> entry = placedEntry(points->first, points->second);
        if (!entry)
            continue;
        std::shared_ptr<CvBookNote> leader = note;
        if (!note->groupnoteid().isEmpty()) {
            auto known = leaders.constFind(note->groupnoteid());
            if (known == leaders.constEnd())
                known = leaders.insert(
                    note->groupnoteid(), tool ? tool->getNoteFromId(note->groupnoteid()) : nullptr);
            // If the group's leading note cannot be found, the note stands for itself.
            if (*known)
                leader = *known;
        }
        entry->note = leader;
        entry->key = leader->noteid();
        // One entry per leader: the one nearest the middle of the view, a later one on a tie.
        const auto same = std::find_if(
            entries.begin(), entries.end(), [&](const NoteLineEntry &e) { return e.key == entry->key; });
        if (same != entries.end()) {
            // With the middle at 300, an entry at 100 is 200 away; a new one at 350 is 50 away and
            // replaces it, and one at 500 ties and replaces it too. The winner is appended, so the
            // list is not sorted by position.
            if (std::fabs(entry->pos - middle) > std::fabs(same->pos - middle))
                continue;
            entries.erase(same);
        }
        entries.append(*entry);
    }
    return entries;
}

// ---- Foot notes ---------------------------------------------------------------------------------------

void EPubWebView::fillFootNoteCache()
{
    if (const std::optional<QJsonArray> answer = answerList(callAndWait(QStringLiteral("getFootnotes"))))
        m_footNoteCache = answer; // any other answer leaves the cache as it was
}

// Finds the text a link's fragment points to. A result of nullopt may just mean that the other
// file is still being parsed; the caller shows the entry without contents until a later update.
std::optional<QString> EPubWebView::fragmentText(const QString &target)
{
    const QUrl url(target);
    const QString fragment = url.fragment(QUrl::FullyDecoded);
    const QString path = url.path(QUrl::FullyDecoded);
    auto textOf = [&fragment](const std::shared_ptr<EpubXMLRequest> &request) -> std::optional<QString> {
        if (!request || !request->xml())
            return std::nullopt;
        return request->xml()->getTextByFragment(fragment);
    };
    // A target such as "#n1" has no path and refers to this page's file, as does a path with the
    // same file name.
    if (path.isEmpty()
        || (m_epubXml && QFileInfo(path).fileName() == QFileInfo(m_epubXml->xmlFile()).fileName()))
        return textOf(m_epubXml);
    // Keyed by the path without its fragment, so links to several notes in one file share a single
    // parse, even while it is still running.
    if (const auto known = m_epubXmlLinks.constFind(path); known != m_epubXmlLinks.constEnd())
        return textOf(*known);
    // Another file of the book: its map is made on the reader's queue and read at a later update.
    // A path out of the book folder is never parsed.
    const QString file = QDir::cleanPath(m_resPath + path);
    const QString folder = QDir::cleanPath(m_bookFolder.isEmpty() ? m_resPath : m_bookFolder);
    fnd::OperationQueue *queue = m_delegate ? m_delegate->linkQueue() : nullptr;
    // The slash added to the folder keeps a neighbour such as "/books/a2" from passing for
    // "/books/a".
    if (!queue || folder.isEmpty() || !file.startsWith(folder + QLatin1Char('/'))
        || !QFileInfo(file).isFile())
        return std::nullopt;
    m_epubXmlLinks.insert(
        path, EpubXMLRequest::initWithFile(file, *queue, [this, alive = std::weak_ptr<bool>(m_alive)] {
            // Parsing may finish after the view is gone, hence the check. The refresh leads to
            // another update, which finds the parsed file in m_epubXmlLinks.
            if (!alive.expired() && m_delegate)
                m_delegate->refreshNotelineAsync(0);
        }));
    return std::nullopt;
}

QList<NoteLineEntry> EPubWebView::getFootnotes(bool useCache)
{
    if (!useCache)
        m_footNoteCache.reset();
    if (!(useCache && m_footNoteCache))
        fillFootNoteCache();
    QList<NoteLineEntry> entries;
    if (!m_footNoteCache)
        return entries;
    // Links written with the book's own source address are shortened to the fragment: if the
    // source is "ch1.html", "ch1.html#n2" becomes "#n2" and is looked up in this page.
    const QString source = m_delegate ? m_delegate->bookSourceUrl() : QString();
    for (const QJsonValue &value : std::as_const(*m_footNoteCache)) {
        const QJsonObject item = value.toObject();
        const QJsonObject offset = item.value(QStringLiteral("_offset")).toObject();
        const QString text = item.value(QStringLiteral("_text")).toString();
        const QString xpath = item.value(QStringLiteral("_xpath")).toString();
        const qreal left = offset.value(QStringLiteral("left")).toDouble();
        const qreal top = offset.value(QStringLiteral("top")).toDouble();
        const qreal width = offset.value(QStringLiteral("width")).toDouble();
        const qreal height = offset.value(QStringLiteral("height")).toDouble();
        // Summing the four numbers tests them together, because a single NaN or infinity makes the
        // sum non-finite. An element with no width or height takes up no space on the page and
        // gets no entry.
        if (!item.value(QStringLiteral("_href")).isString() || offset.isEmpty() || text.isEmpty()
            || xpath.isEmpty() || width == 0 || height == 0 || !std::isfinite(left + top + width + height))
            continue;
        std::optional<NoteLineEntry> entry
            = placedEntry(QPointF(left, top), QPointF(left + width, top + height));
        if (!entry)
            continue;
        QString target = item.value(QStringLiteral("_href")).toString();
        if (!source.isEmpty() && target.startsWith(source + QLatin1Char('#'), Qt::CaseInsensitive))
            target = target.mid(source.size());
        NoteLineLink &link = entry->link;
        // The element's path is part of the key, so two marks that lead to the same foot note
        // remain separate entries.
        link.key = target + QLatin1Char('|') + xpath;
        link.text = text;
        if (isWebTarget(target)) {
            link.type = NoteLineLink::Type::LaunchURL;
            link.url = target;
        } else {
            link.type = NoteLineLink::Type::FootNote;
            link.ref = target;
            link.hasFragment = !QUrl(target).fragment().isEmpty();
            link.contents = fragmentText(target);
        }
        entry->key = link.key;
        entries.append(*entry);
    }
    return entries;
}

// ---- The focused note and its comments ------------------------------------------------------------------

std::shared_ptr<CvBookNote> EPubWebView::visibleFocusNote()
{
    // Returns the current note if its focused highlight touches the view. A missing focus,
    // unreadable points or a highlight out of view each give nullptr.
    const QJsonValue focus = m_web ? m_web->mirrorValue(QStringLiteral("focusItem")) : QJsonValue();
    if (!focus.isObject())
        return nullptr;
    const std::optional<std::pair<QPointF, QPointF>> points
        = EPubWebView::pointsOf(focus.toObject().value(QStringLiteral("points")).toString());
    if (!points)
        return nullptr;
    // Folding can put the second corner to the left of the first. Normalizing restores a positive
    // size, so the half unit added below enlarges the rectangle instead of shrinking it.
    const QRectF highlight
        = QRectF(viewPointOfContent(points->first), viewPointOfContent(points->second)).normalized();
    // A highlight one line high still has a height; only one that is all outside the view is not seen.
    if (!highlight.adjusted(0, 0, 0.5, 0.5).intersects(bounds()))
        return nullptr;
    return currNote();
}

void EPubWebView::setCurrentNoteText(
    const QString &text, const QString &html, const QString &noteId, int index)
{
    // A comment with HTML is not patched in place: the highlights are loaded again, and the plain
    // text is not used. While the page is not loaded or still loading, nothing is done.
    if (!html.isEmpty()) {
        if (m_loaded && !m_inLoading)
            loadHighlights();
        return;
    }
    // The calls below name a comment by index and not by note, so the note has to be focused
    // first.
    call(QStringLiteral("focusId"), { noteId });
    // Escaping comes before the line breaks are replaced; the other way round, the inserted tags
    // would be escaped and shown as text.
    const QString pageText
        = HighlightText::escapeHtml(text).replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    if (callAndWait(QStringLiteral("focusedNoteLinkText"), { index }) == pageText)
        return; // unchanged: nothing to store
    call(QStringLiteral("setHighlightNote"), { pageText, index });
    // Sent after the new text is in place, so the page's change event finds it there.
    call(QStringLiteral("changeLocation"), { QStringLiteral("/events/highlightChangedNoMenu") });
}

// Shows a picture comment through a file next to the page. Without a hash or data the page gets an
// empty name.
void EPubWebView::setCurrentNoteImage(const QString &mediaHash, const QString &noteId, int index)
{
    call(QStringLiteral("focusId"), { noteId });
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QByteArray data = tool && !mediaHash.isEmpty() ? tool->getMediaFromHash(mediaHash) : QByteArray();
    QString name;
    if (!data.isEmpty()) {
        name = QStringLiteral("hnote_%1.png").arg(mediaHash);
        const QString file = m_resPath + name;
        // The name contains the media hash, so a file that already exists is reused without
        // writing it again.
        if (!QFileInfo::exists(file)) {
            // The data goes to a temporary name and is renamed when complete, so the existence
            // test above cannot take a half-written file for the finished picture. A failed or
            // short write is removed.
            QFile out(file + QStringLiteral(".part"));
            if (out.open(QIODevice::WriteOnly) && out.write(data) == data.size() && out.flush()) {
                out.close();
                QFile::rename(out.fileName(), file);
            } else {
                out.remove();
            }
        }
    }
    call(QStringLiteral("setHighlightImage"), { name, index });
}

void EPubWebView::setCurrentNoteAudio(const QString &mediaHash, const QString &noteId, int index)
{
    call(QStringLiteral("focusId"), { noteId });
    // A missing hash or delegate gives a length of 0 seconds, and the page is still updated.
    const double seconds = m_delegate && !mediaHash.isEmpty() ? m_delegate->audioDuration(mediaHash) : 0;
    call(QStringLiteral("setHighlightAudio"), { mediaHash, index, audioProgress(seconds) });
}

// Reads "x1,y1,x2,y2" into two points; spaces around the numbers are accepted. A different count
// or one unreadable number rejects the whole text, so callers do not see half a pair.
std::optional<std::pair<QPointF, QPointF>> EPubWebView::pointsOf(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts.at(i).trimmed().toDouble(&ok);
        // The conversion accepts words such as "nan" and "inf", so a successful result still has
        // to be tested for being finite.
        if (!ok || !std::isfinite(v[i]))
            return std::nullopt;
    }
    return std::make_pair(QPointF(v[0], v[1]), QPointF(v[2], v[3]));
}
