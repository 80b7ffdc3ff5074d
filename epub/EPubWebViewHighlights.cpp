#include "epub/EPubWebView.h"

#include "base/views/CoachingCounters.h"
#include "epub/EUIWebView.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/HighlightColorQueue.h"
#include "model/HighlightStyle.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <cmath>

// The highlights of a book page: the notes sent to the page, the page's list read back and
// reconciled with the notes, the style commands, and the text the page hands over.

namespace {

const QString kEmbeddedKey = QStringLiteral("corvane_epubembedded");
const QString kInsertAfterFocusKey = QStringLiteral("corvane_insertafterfocus");
constexpr int kLoadedPageCountMs = 100;
constexpr int kLoadedResetScrollMs = 2000;
constexpr int kDefaultRefreshMs = 1000;
constexpr int kFocusNewNoteMs = 200;
constexpr int kColorLaterMs = 200;
constexpr int kTempStyleMs = 500;

const void *target(const EPubWebView *view)
{
    return static_cast<const void *>(view);
}

// The page's list as entries; nullopt when the answer is no JSON array of objects (no page, a
// script error, a wait that could not run): such an answer must never read as an empty list,
// which would delete every range note of the page.
std::optional<QJsonArray> entryList(const QString &answer)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray list = doc.array();
    for (const QJsonValue &entry : list) {
        if (!entry.isObject())
            return std::nullopt;
    }
    return list;
}

// An entry's offset as the note stores it: numbers as whole numbers where they are, text as it is.
QString offsetText(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d);
    }
    return value.toString();
}

// A note id as the program makes them: a UUID in its 36-character text form.
bool isWellFormedNoteId(const QString &id)
{
    return id.size() == 36 && !QUuid::fromString(id).isNull();
}

// Whether a note is drawn in the page: a range note whose positions are page positions ("path|offset").
// Point notes show on the note line; a note with other positions is never sent, so its absence
// from the page's list says nothing about it.
bool drawnInPage(const CvBookNote &note)
{
    const QString start = note.startpos();
    const QString end = note.endpos();
    return start != end && start.split(QLatin1Char('|')).size() >= 2
        && end.split(QLatin1Char('|')).size() >= 2;
}

QString boxClass(const char *kind, int colorType)
{
    return QString::asprintf("tarnel-annotation-%s%01x", kind, unsigned(qMax(0, colorType)) & 0xf);
}

// The comments of a note as the page shows them under its highlight.
QJsonArray noteLinks(const CvBookNote &note, const QString &resPath, const QVariantMap &participants)
{
    return QJsonArray::fromVariantList(note.getNoteLinks(resPath, false, participants));
}

} // namespace

QString EPubWebView::correctSelectionText(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Long lines are prose laid out by the page, where a sentence end was a paragraph end; short
    // ones ("a.", "b") are lists and labels, joined as they stand.
    const bool longLines = text.size() / lines.size() >= 5;
    QString result;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!result.isEmpty()) {
            qsizetype last = result.size() - 1;
            while (last > 0 && result.at(last).isSpace())
                --last;
            const QChar end = result.at(last);
            if (end == QLatin1Char('.') || end == QChar(0x3002)) {
                if (i > 0 && longLines)
                    result += QLatin1Char('\n');
            } else if (!result.back().isSpace() && result.back().unicode() <= 255) {
                result += QLatin1Char(' ');
            }
        }
        result += lines.at(i).trimmed();
    }
    return result;
}

// ---- To the page ----------------------------------------------------------------------------------

QByteArray EPubWebView::arrayToJSON(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

void EPubWebView::cancelHighlightTimer()
{
    if (m_highlightTimer)
        fnd::DelayedCalls::cancelById(m_highlightTimer);
    m_highlightTimer = 0;
}

void EPubWebView::loadHighlights()
{
    cancelHighlightTimer();
    const bool embedded = fnd::UserDefaults::standardUserDefaults().boolForKey(kEmbeddedKey);
    const QVariantMap participants = m_delegate ? m_delegate->participants() : QVariantMap();
    QJsonArray entries;
    for (const auto &note : std::as_const(m_bookNotes)) {
        if (!note || !drawnInPage(*note))
            continue;
        const QStringList s = note->startpos().split(QLatin1Char('|'));
        const QStringList e = note->endpos().split(QLatin1Char('|'));
        const int color = note->highStyleColorType();
        QJsonObject entry;
        entry.insert(QStringLiteral("_id"), note->noteid());
        entry.insert(QStringLiteral("_cssName"), note->highlight_style());
        entry.insert(QStringLiteral("_onoff"), embedded);
        entry.insert(QStringLiteral("_startNode"), s.at(0));
        entry.insert(QStringLiteral("_startOffset"), s.at(1).toInt());
        entry.insert(QStringLiteral("_endNode"), e.at(0));
        entry.insert(QStringLiteral("_endOffset"), e.at(1).toInt());
        entry.insert(QStringLiteral("_title"), note->notetitle().isNull() ? QString("") : note->notetitle());
        entry.insert(QStringLiteral("_borderstyle"), boxClass("border", color));
        entry.insert(QStringLiteral("_backgroundstyle"), boxClass("background", color));
        entry.insert(QStringLiteral("_noteLinks"), noteLinks(*note, m_resPath, participants));
        entry.insert(QStringLiteral("_islink"), !note->groupnoteid().isEmpty());
        entries.append(entry);
    }
    if (m_web) {
        // A setter: the focus the page mirrors is cleared before anything reads it again.
        m_web->callSetter(
            QStringLiteral("loadHighlightList"), { QString::fromLatin1(arrayToJSON(entries).toBase64()) });
    }
    call(QStringLiteral("setDefaultCss"), { HighlightColorQueue::defaultStyle() });
    fnd::DelayedCalls::perform(
        target(this), "refreshPageCount", {}, kLoadedPageCountMs, [this] { refreshPageCount(); });
    fnd::DelayedCalls::perform(
        target(this), "resetScroll", {}, kLoadedResetScrollMs, [this] { resetScroll(); });
}

void EPubWebView::showNoteLinks(const std::shared_ptr<CvBookNote> &note)
{
    const QVariantMap participants = m_delegate ? m_delegate->participants() : QVariantMap();
    call(QStringLiteral("setNoteLinks"), { note->noteid(), noteLinks(*note, m_resPath, participants) });
}

void EPubWebView::refreshSearchResult()
{
    const QString text = m_delegate ? m_delegate->searchText() : QString();
    if (text.isEmpty() || text == QLatin1String("###SKIM###"))
        call(QStringLiteral("clearSearchAndRedraw"));
    else
        call(QStringLiteral("highlightSearchResults"), { text });
}

// ---- From the page --------------------------------------------------------------------------------

int EPubWebView::findHighlight(const QList<std::shared_ptr<CvBookNote>> &notes, const QString &noteId)
{
    for (qsizetype i = 0; i < notes.size(); ++i) {
        if (notes.at(i) && notes.at(i)->noteid() == noteId)
            return int(i);
    }
    return -1;
}

void EPubWebView::refreshHighlights(std::optional<double> delaySeconds)
{
    refreshPageCount();
    const std::optional<QJsonArray> list = entryList(callAndWait(QStringLiteral("highlightListForView")));
    if (!list || !m_delegate)
        return;
    cancelHighlightTimer();
    if (delaySeconds && *delaySeconds == 0) {
        delayRefresh(*list);
        return;
    }
    const int ms = delaySeconds ? int(std::lround(qMax(0.0, *delaySeconds) * 1000)) : kDefaultRefreshMs;
    m_highlightTimer = fnd::DelayedCalls::perform(target(this), "delayRefresh", {}, ms, [this, list = *list] {
        m_highlightTimer = 0;
        delayRefresh(list);
    });
}

void EPubWebView::delayRefresh(const QJsonArray &list)
{
    cancelHighlightTimer();
    // The first note of each id, as findHighlight() finds it, and the notes the list names.
    QHash<QString, std::shared_ptr<CvBookNote>> byId;
    for (const auto &note : std::as_const(m_bookNotes)) {
        if (note && !byId.contains(note->noteid()))
            byId.insert(note->noteid(), note);
    }
    QSet<const CvBookNote *> matched;
    QJsonArray ids;
    for (const QJsonValue &v : list)
        ids.append(v.toObject().value(QStringLiteral("_id")).toString());
    // Every entry's place in the page in one answer; a missing one reads as the page's top.
    QJsonArray args;
    args.append(ids); // one argument, the list (braces would copy the list as the arguments)
    const QJsonArray fractions
        = QJsonDocument::fromJson(callAndWait(QStringLiteral("anchorNotePercents"), args).toUtf8()).array();
    CvModelTool *tool = CvModelTool::sharedInstance();
    static const QRegularExpression blankLines(QStringLiteral("\n+"));
    bool anyNew = false;
    QStringList changedTopics;

    for (qsizetype k = 0; k < list.size(); ++k) {
        const QJsonObject entry = list.at(k).toObject();
        const QString id = entry.value(QStringLiteral("_id")).toString();
        const QString style = entry.value(QStringLiteral("_cssName")).toString();
        const QString startNode = entry.value(QStringLiteral("_startNode")).toString();
        const QString startOffset = offsetText(entry.value(QStringLiteral("_startOffset")));
        const QString endNode = entry.value(QStringLiteral("_endNode")).toString();
        const QString endOffset = offsetText(entry.value(QStringLiteral("_endOffset")));
        const QString text = correctSelectionText(entry.value(QStringLiteral("_text")).toString());

        std::shared_ptr<CvBookNote> note;
        std::optional<EditCommit> newNote;
        note = byId.value(id);
        if (note) {
            matched.insert(note.get());
        } else {
            // Only an id the page made for a new highlight: a second record with the id of a note
            // that exists elsewhere would corrupt the store.
            if (!isWellFormedNoteId(id) || (tool && tool->getNoteFromId(id)))
                continue;
            newNote.emplace(QStringLiteral("newNote"),
                QVariantMap {
                    { QStringLiteral("topicid"), m_delegate ? m_delegate->currTopicId() : QString() },
                    { QStringLiteral("noteid"), id } });
            note = m_delegate ? m_delegate->webViewNewBookNote(*this, id) : nullptr;
            if (!note) {
                newNote->commit();
                continue;
            }
            m_bookNotes.append(note);
            byId.insert(id, note);
            matched.insert(note.get());
            CoachingCounters::raise(CoachingTask::EPUBHighlight);
            anyNew = true;
        }

        // Written only where they differ: a page that changed nothing leaves the notes as stored.
        bool changed = false;
        auto update = [&changed](const QString &now, const QString &wanted, auto set) {
            if (now != wanted) {
                set(wanted);
                changed = true;
            }
        };
        CvBookNote *n = note.get();
        update(n->highlight_style(), style, [n](const QString &v) { n->setHighlight_style(v); });
        update(n->startpos(),
            QStringLiteral("%1|%2|%3")
                .arg(startNode, startOffset, QString::asprintf("%f", fractions.at(k).toDouble())),
            [n](const QString &v) { n->setStartpos(v); });
        update(
            n->endpos(), endNode + QLatin1Char('|') + endOffset, [n](const QString &v) { n->setEndpos(v); });
        if (n->zLevel() != int(k)) {
            n->setZLevel(int(k));
            changed = true;
        }
        if (newNote || n->highlight_text().isEmpty()) {
            update(n->highlight_text(), QString(text).replace(blankLines, QStringLiteral("\n")),
                [n](const QString &v) { n->setHighlight_text(v); });
        }
        if (newNote) {
            if (tool) {
                tool->updateTopicMindlinks(note->topicid(), note);
                if (fnd::UserDefaults::standardUserDefaults().boolForKey(kInsertAfterFocusKey))
                    tool->insertNewNote(note, m_delegate ? m_delegate->visibleFocusNote() : nullptr);
            }
            newNote->commit();
            continue;
        }
        if (changed && !changedTopics.contains(note->topicid()))
            changedTopics.append(note->topicid());
    }
    if (!changedTopics.isEmpty()) {
        // The page moved or restyled notes it already showed: stored like any edit.
        EditCommit commit;
        for (const QString &topicId : std::as_const(changedTopics))
            commit.markTopicDirty(topicId);
        commit.commit();
    }

    const QList<std::shared_ptr<CvBookNote>> shown = m_bookNotes;
    for (const auto &note : shown) {
        if (!note || matched.contains(note.get()) || !drawnInPage(*note))
            continue; // listed, or never sent to the page
        m_bookNotes.removeAll(note);
        if (m_delegate)
            m_delegate->webViewDeleteBookNote(*this, note);
    }
    m_highlightTimer = 0;
    if (anyNew) {
        fnd::DelayedCalls::perform(
            target(this), "focusCurrNote", {}, kFocusNewNoteMs, [this] { focusCurrNote(); });
    }
}

void EPubWebView::focusCurrNote()
{
    const std::shared_ptr<CvBookNote> note = currNote();
    if (!note)
        return;
    if (m_delegate)
        m_delegate->setEpubFocusNote(*this, note);
    fnd::NotificationCenter::defaultCenter().post(notif::kFocusNoteInDigestView, target(this),
        { { QStringLiteral("note"), QVariant::fromValue(note) } });
}

// ---- Styles ---------------------------------------------------------------------------------------

QString EPubWebView::getHighlightStyleFromColorType(int colorType, int fillType)
{
    return HighlightStyle::styleName(colorType, fillType);
}

int EPubWebView::highStyleColorType(const QString &style)
{
    return HighlightStyle::colorIndexOfStyle(style);
}

void EPubWebView::setColorType(int slot, bool refreshNote)
{
    const int color = HighlightColorQueue::colorOfSlot(slot);
    if (!refreshNote) {
        const int fill = CvBookNote::highStyleFillTypeForStyle(HighlightColorQueue::defaultStyle());
        HighlightColorQueue::setDefaultStyle(getHighlightStyleFromColorType(color, fill));
        return;
    }
    const std::shared_ptr<CvBookNote> note = currNote();
    if (!note)
        return;
    restyleCurrentNote(color, note->highStyleFillType());
}

void EPubWebView::highStyleColor(int slot)
{
    if (currNote()) {
        setColorType(slot);
        return;
    }
    fnd::DelayedCalls::perform(
        target(this), "setColorType", slot, kColorLaterMs, [this, slot] { setColorType(slot); });
}

void EPubWebView::setFillType(int fillType)
{
    const std::shared_ptr<CvBookNote> note = currNote();
    if (!note)
        return;
    restyleCurrentNote(note->highStyleColorType(), fillType);
}

void EPubWebView::restyleCurrentNote(int colorType, int fillType)
{
    const std::shared_ptr<CvBookNote> note = m_currNoteCache;
    const QString topicId = note->topicid();
    EditCommit edit(QStringLiteral("changeNoteStyle"),
        { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), topicId } });
    const QString style = getHighlightStyleFromColorType(colorType, fillType);
    note->setHighlight_style(style);
    note->setNote_date(fnd::Clock::now());

    m_tempHighlightStyle = style;
    fnd::DelayedCalls::cancel(target(this), "delayRemoveTempStyle", {});
    fnd::DelayedCalls::perform(
        target(this), "delayRemoveTempStyle", {}, kTempStyleMs, [this] { m_tempHighlightStyle.clear(); });
    HighlightColorQueue::setDefaultStyle(style);
    call(QStringLiteral("setDefaultCss"), { style });
    const int color = note->highStyleColorType();
    call(QStringLiteral("setFocusCss"), { style, boxClass("border", color), boxClass("background", color) });
    edit.commit();

    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    center.post(notif::kReloadDigestNotes, target(this),
        { { QStringLiteral("note"), QVariant::fromValue(note) },
            { QStringLiteral("command"), QStringLiteral("modify") } });
    center.post(notif::kRefreshAfterDBChange, target(this), { { QStringLiteral("topicid"), topicId } });
}
