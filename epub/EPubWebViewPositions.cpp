/*
 * Converts between the scroll view's offset and the two stored positions, m_percent and m_pageOff.
 * Layout 1 moves sideways by whole pages; other layouts scroll vertically. Until the page is
 * loaded the setters only store their values, and applyStoredPosition() replays them later.
 * rePaginate() reads the percent, lets the page script lay out again, sizes the content from the
 * answer and then returns to the same place. Anchor and note jumps ask the script for a fraction
 * of the content and end in setPercent().
 */
#include "epub/EPubWebView.h"

#include "epub/EPubPageTemplate.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/ScrollView.h"

#include <QJsonDocument>

// The reading position of a book page: percent, page offset, relayout, anchors, note jumps and
// bookmarks. Sizes and offsets are the scroll view's; answers of the page come by call.

namespace {

// A script answer read as a number; "" and text that is no number read as 0.
double scriptNumber(const QString &answer)
{
    bool ok = false;
    const double v = answer.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

} // namespace

// Both setters move the same scroll offset, so when both values are positive the page offset,
// applied last, decides. Zero counts as nothing to restore.
void EPubWebView::applyStoredPosition()
{
    if (m_percent > 0)
        setPercent(m_percent);
    if (m_pageOff > 0)
        setPageOff(m_pageOff);
}

// Half a screen as a fraction of the content height. percent() measures at the middle of the
// screen while setPercent() places the top edge, so vertical layouts subtract this to return to
// the same place: a 800 high view on 4000 of content gives 0.1. Layout 1 needs none, because
// setPercent() rounds down to the page holding the middle.
qreal EPubWebView::frameScrollCorrection() const
{
    ui::ScrollView *scroll = innerScrollView();
    if (m_pageLayout == 1 || !scroll || scroll->contentSize().height() <= 0)
        return 0;
    return 0.5 * scroll->bounds().height() / scroll->contentSize().height();
}

void EPubWebView::refreshPageCount()
{
    // Must come before the division: outside layout 1 it sets the content width to the frame's,
    // which makes the count 1.
    resetScroll();
    ui::ScrollView *scroll = innerScrollView();
    if (scroll && frame().width() > 0)
        m_pageCount = unsigned(scroll->contentSize().width() / frame().width());
    if (m_delegate)
        m_delegate->webViewRefreshPageCount(*this);
}

void EPubWebView::resetScroll()
{
    ui::ScrollView *scroll = innerScrollView();
    if (!scroll)
        return;
    // Pins the axis the layout does not scroll along to the frame's size and keeps the other as it
    // is.
    if (m_pageLayout == 1)
        scroll->setContentSize(QSizeF(scroll->contentSize().width(), frame().height()));
    else
        scroll->setContentSize(QSizeF(frame().width(), scroll->contentSize().height()));
}

// ---- Positions ------------------------------------------------------------------------------------

qreal EPubWebView::percent()
{
    ui::ScrollView *scroll = innerScrollView();
    if (m_loaded && !m_percentLock && scroll) {
        const QSizeF content = scroll->contentSize();
        const QPointF offset = scroll->contentOffset();
        qreal p = 0;
        // Measured at the middle of the screen. With pages 400 wide and content 4000, offset 800
        // gives (800 + 200) / 4000 = 0.25; setPercent(0.25) gets x = 1000, page 2, and so offset
        // 800 again.
        if (m_pageLayout == 1)
            p = content.width() > 0 ? (offset.x() + scroll->bounds().width() / 2) / content.width() : 0;
        else
            p = content.height() > 0 ? (offset.y() + scroll->bounds().height() / 2) / content.height() : 0;
        // Content shorter than half the screen would otherwise give more than 1.
        m_percent = qMin<qreal>(p, 1);
    }
    return m_percent;
}

void EPubWebView::setPercent(qreal p)
{
    // While locked, a new value is dropped, not stored for later; the answer in rePaginate() lifts
    // the lock.
    if (m_percentLock)
        return;
    m_percent = p;
    ui::ScrollView *scroll = innerScrollView();
    if (!m_loaded || !scroll)
        return;
    const QSizeF content = scroll->contentSize();
    const QSizeF size = bounds().size();
    if (m_pageLayout == 1) {
        qreal x = content.width() * p;
        // The outer qMax matters when the content is narrower than the view: the upper bound is
        // then negative and the offset must be 0.
        x = qMax<qreal>(0, qMin(x, content.width() - size.width()));
        // The 0.01 absorbs rounding: a quotient of 2.9999 still means page 3, not page 2.
        const int page = size.width() > 0 ? int(x / size.width() + 0.01) : 0;
        scroll->setContentOffset(QPointF(page * size.width(), 0));
    } else {
        qreal y = content.height() * p;
        y = qMax<qreal>(0, qMin(y, content.height() - size.height()));
        scroll->setContentOffset(QPointF(0, y));
    }
}

void EPubWebView::lockPercent()
{
    // Read before the lock is set, since a locked percent() returns the stored value without
    // measuring. A second call therefore keeps the first position.
    m_percent = percent();
    m_percentLock = true;
}

int EPubWebView::pageOff()
{
    ui::ScrollView *scroll = innerScrollView();
    if (m_loaded && scroll && bounds().width() > 0)
        m_pageOff = int(scroll->contentOffset().x() / bounds().width());
    return m_pageOff;
}

void EPubWebView::setPageOff(int page)
{
    m_pageOff = page;
    ui::ScrollView *scroll = innerScrollView();
    if (m_loaded && scroll)
        scroll->setContentOffset(QPointF(page * bounds().width(), 0));
}

void EPubWebView::rePaginate()
{
    // Taken before the relayout changes the content size; under lockPercent() this is the position
    // from when the lock was set.
    const qreal p = percent();
    const qreal raw = EPubPageTemplate::rawMargin(m_marginPro, bounds().size(), smallMargin());
    const qreal vertical = EPubPageTemplate::effectiveMargin(raw);
    const QString viewport = EPubPageTemplate::viewport(m_pageLayout, frame().size());
    call(QStringLiteral("relayout"), { viewport, vertical, raw }, [this, p](const QString &answer) {
        const QJsonArray values = QJsonDocument::fromJson(answer.toUtf8()).array();
        ui::ScrollView *scroll = innerScrollView();
        if (scroll && values.size() >= 3) {
            if (m_pageLayout == 1)
                scroll->setContentSize(QSizeF(values.at(1).toDouble(), frame().height()));
            else
                scroll->setContentSize(QSizeF(values.at(1).toDouble(), values.at(2).toDouble()));
        }
        // The answer is an array of page count, content width and content height. An empty or
        // unreadable one counts as 1 page, and the position is still restored.
        const int count = values.isEmpty() ? 0 : values.at(0).toInt();
        m_pageCount = count > 0 ? unsigned(count) : 1;
        // Has to be lifted before the delayed setPercent(), which would otherwise return at once.
        m_percentLock = false;
        qreal target = p;
        // Needs the new content size set above, as the correction divides by it: 0.5 with a
        // correction of 0.1 scrolls the top edge to 0.4.
        if (m_pageLayout != 1)
            target = qMax<qreal>(0, p - frameScrollCorrection());
        // Back at the place read, the reader hears of the count the page has now.
        fnd::DelayedCalls::perform(
            static_cast<const void *>(this), "delaySetPercent", target, 100, [this, target] {
                setPercent(target);
                if (m_delegate)
                    m_delegate->webViewRefreshPageCount(*this);
            });
        fnd::DelayedCalls::perform(
            static_cast<const void *>(this), "resetScroll", {}, 2000, [this] { resetScroll(); });
    });
}

void EPubWebView::setAnchor(const QString &anchor)
{
    if (anchor.isNull())
        return;
    if (!m_loaded) {
        m_loadAnchor = anchor;
        return;
    }
    const QString answer = callAndWait(QStringLiteral("anchorPercent"), { anchor });
    if (answer.isEmpty())
        return; // no answer is no position
    // A negative answer leaves the scroll offset where it is.
    m_percent = scriptNumber(answer);
    if (m_percent >= 0)
        setPercent(m_percent);
}

// Returns 0 before loading and also when no answer comes, so 0 does not prove that the anchor is
// at the start.
qreal EPubWebView::percentOfAnchor(const QString &anchor)
{
    if (!m_loaded)
        return 0;
    return scriptNumber(callAndWait(QStringLiteral("anchorPercent"), { anchor }));
}

void EPubWebView::setAnchorNote(const QString &noteId, bool noselect, bool hasMenu)
{
    if (noteId.isNull())
        return;
    if (!m_loaded) {
        m_loadAnchorNote = noteId;
        m_loadAnchorNoteNoselect = noselect;
        m_loadAnchorNoteNomenu = !hasMenu;
        return;
    }
    std::shared_ptr<CvBookNote> note;
    if (CvModelTool *tool = CvModelTool::sharedInstance())
        note = tool->getNoteFromId(noteId);
    QString function;
    QJsonArray args;
    // Equal start and end mark a place, not a range, so the note is found by that position:
    // "3|120" passes "3" and 120, "#intro" passes "intro". A range, or a note the model does not
    // know, is looked up by id.
    if (note && note->startpos() == note->endpos()) {
        const QString pos = note->startpos();
        const QStringList parts = pos.split(QLatin1Char('|'));
        if (parts.size() >= 2) {
            function = QStringLiteral("notePosPercent");
            args = { parts[0], parts[1].toInt() };
        } else if (pos.startsWith(QLatin1Char('#'))) {
            function = QStringLiteral("anchorPercent");
            args = { pos.mid(1) };
        }
    } else {
        function = QStringLiteral("anchorNotePercent");
        args = { noteId };
    }
    // Unlike setAnchor(), vertical layouts move up by half a screen, so the note lands mid-screen
    // instead of at the top edge.
    auto apply = [this](qreal f) {
        m_percent = f;
        if (f >= 0) {
            if (m_pageLayout != 1)
                f = qMax<qreal>(0, f - frameScrollCorrection());
            setPercent(f);
        }
    };
    // A position in neither form goes to the start of the page.
    if (function.isEmpty()) {
        apply(0);
        return;
    }
    call(function, args, [apply](const QString &answer) {
        if (!answer.isEmpty())
            apply(scriptNumber(answer));
    });
}

QString EPubWebView::currentBookMarkString()
{
    return callAndWait(QStringLiteral("getCurrentBookMark"));
}

QString EPubWebView::currentBookMarkStringFromPos(qreal y)
{
    return callAndWait(QStringLiteral("getCurrentBookMarkFromPos"), { y });
}

// Without a loaded page, done runs with a null string before this returns; otherwise it receives
// the script's answer.
void EPubWebView::getTextAtPoint(const QPointF &point, std::function<void(const QString &text)> done)
{
    if (!m_loaded || !m_web) {
        done(QString());
        return;
    }
    call(QStringLiteral("textAtPoint"), { int(point.x()), int(point.y()) }, std::move(done));
}
