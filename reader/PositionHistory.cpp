/*
 * Records where the reader is before a jump and turns it back to such records later. A jump takes
 * its record through currentAnchor() first and moves the reader afterwards; going back or forward
 * takes a record out of the lists and hands it to turnToAnchor(), which either moves this reader
 * or posts a request to open another book. Note links use the same two routes and then focus the
 * note after a delay. The lists are changed also while the reader is inactive, but their lengths
 * are then not posted.
 */
#include "reader/PositionHistory.h"

#include "base/BookIdentity.h"
#include "base/Localized.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "model/NotePosition.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/ScrollView.h"
#include "reader/BookLocation.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderHosts.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderWorkspace.h"

namespace {

// Cancelling and scheduling must use this same key, or an older pending focus would survive a
// newer request.
const QByteArray kFocusLinkedNote = QByteArrayLiteral("focusLinkedNoteLater");
// The vertical layout's scroll position in a position record, and the zoom it was taken at.
const QString kScrollOffset = QStringLiteral("scrolloffset");
const QString kScrollZoom = QStringLiteral("scrollzoom");
constexpr int kLinkFocusMs = 500;
constexpr double kLinkNotelineDelay = 0.5;
constexpr float kSwitchBookSeconds = 1.0f;
// A note across pages turns to a square this wide at its start.
constexpr double kCrossPageSide = 10;

// A key missing from the notification reads as false, so callers pass only the flags they want
// set.
bool flag(const fnd::Notification &notification, const char *key)
{
    return notification.value(QString::fromLatin1(key)).toBool();
}

} // namespace

PositionHistory::PositionHistory(
    std::unique_ptr<Reader> reader, const ReaderHosts &hosts, const void *readerTag)
    : m_reader(std::move(reader))
    , m_hosts(hosts)
    , m_readerTag(readerTag)
{
}

PositionHistory::~PositionHistory() = default;

void PositionHistory::post(const QString &name, const QVariantMap &info) const
{
    fnd::NotificationCenter::defaultCenter().post(name, m_readerTag, info);
}

// ---- Position records ---------------------------------------------------------------------------

std::optional<QVariantMap> PositionHistory::currentAnchor() const
{
    const QString md5 = m_reader->bookMd5();
    if (md5.isEmpty())
        return std::nullopt;
    QVariantMap record;
    if (const BookLocation *location = m_reader->location()) {
        if (location->currpage.isValid())
            record.insert(QStringLiteral("page"), location->currpage);
        if (location->currpageoff.isValid())
            record.insert(QStringLiteral("pageoff"), location->currpageoff);
        if (location->currpagepercent.isValid())
            record.insert(QStringLiteral("pagepercent"), location->currpagepercent);
    }
    // A PDF in the vertical layout also keeps the place within the page, so that back returns
    // to the lines the user left, not to the page's top (at the zoom of the time).
    const ui::ScrollView *scroll = m_reader->scrollView();
    // The offset is stored together with its zoom because turnToAnchor() uses it only while the
    // zoom is still the same.
    if (m_reader->showsPdf() && !m_reader->showsEpub() && m_reader->isVertical() && scroll) {
        record.insert(kScrollOffset, scroll->contentOffset());
        record.insert(kScrollZoom, double(scroll->zoomScale()));
    }
    record.insert(QStringLiteral("bookmd5"), md5);
    if (const QString topic = m_reader->topicId(); !topic.isNull())
        record.insert(QStringLiteral("topicid"), topic);
    return record;
}

void PositionHistory::addCurrToAnchorList(QVariantList &list) const
{
    if (const std::optional<QVariantMap> here = currentAnchor())
        list.append(*here);
}

void PositionHistory::clearAnchorList(QVariantList &list)
{
    list.clear();
}

void PositionHistory::postHistoryCounts()
{
    if (!m_reader->isActiveReader())
        return;
    post(notif::kBrowseHistoryChanged,
        { { QStringLiteral("count_back"), int(m_history.back().size()) },
            { QStringLiteral("count_forw"), int(m_history.forward().size()) } });
}

void PositionHistory::addCurrToAnchorHistory()
{
    // Without an open book this passes nullopt, and the counts are posted all the same.
    m_history.recordJump(currentAnchor());
    postHistoryCounts();
}

void PositionHistory::clearAnchorHistory()
{
    m_history.clear();
    postHistoryCounts();
}

// ---- Jumps --------------------------------------------------------------------------------------

void PositionHistory::openLinkWithPdfPageNo(int pageNo, const std::optional<QRectF> &rect)
{
    // Must come before the page turns; afterwards the record could name the target instead of the
    // place the user left.
    addCurrToAnchorHistory();
    // Page numbers here are 1-based, the reader's slots 0-based: page 1 is index 0.
    m_reader->setPageAtIndex(pageNo - 1);
    ui::ScrollView *scroll = m_reader->scrollView();
    if (!m_reader->isVertical() || !rect || !scroll)
        return;
    // Only a page already tiled can place the rectangle; otherwise the page's top stays in view.
    PDFPageView *page = m_reader->pageView(pageNo);
    if (!page)
        return;
    // The point to bring into view is the middle of the rectangle's top edge. It is converted to
    // the scroll view's superview because the scroll view's frame is given in those coordinates.
    const QPointF onView = page->cvtToView(QPointF(rect->x() + rect->width() / 2, rect->y()));
    const QPointF inSuper = page->convertPointTo(onView, scroll->superview());
    const QRectF frame = scroll->frame();
    QPointF offset = scroll->contentOffset();
    // Moves the offset by the point's distance from the middle of the frame. With offset 1200,
    // point 700, frame top 100 and height 800 the new offset is 1200 + 700 - 100 - 400 = 1400;
    // with offset 0 and point 200 the sum is -300, which becomes 0.
    offset.setY(qMax(0.0, offset.y() + inSuper.y() - frame.y() - frame.height() / 2));
    scroll->setContentOffset(offset, false);
}

void PositionHistory::goAnchorList(QVariantList &list)
{
    if (list.isEmpty())
        return;
    // toMap() gives a copy, so the record stays whole whatever the turn does to the list.
    turnToAnchor(list.last().toMap());
    // Checked again since the turn calls out to other code, and removeLast() must not be called on
    // an empty list.
    if (!list.isEmpty())
        list.removeLast();
    m_reader->showBars();
}

void PositionHistory::turnToAnchor(const QVariantMap &entry)
{
    // A record made without a notebook has no "topicid"; the missing value reads as an empty
    // string and so matches a reader that has no notebook either.
    const bool here = m_reader->hasBook()
        && isEqualToMd5(m_reader->bookMd5(), entry.value(QStringLiteral("bookmd5")).toString())
        && entry.value(QStringLiteral("topicid")).toString() == m_reader->topicId();
    if (here) {
        // The slider carries the page: it turns there as a released slider does.
        if (entry.contains(QStringLiteral("page")))
            m_reader->turnWithSlider(entry.value(QStringLiteral("page")).toFloat());
        ui::ScrollView *scroll = m_reader->scrollView();
        // An offset counts in zoomed content, so one taken at zoom 1.5 would point elsewhere at
        // 2.0; then the page turn alone stands. It is set after the slider's turn, which would
        // otherwise override it.
        if (entry.contains(kScrollOffset) && m_reader->isVertical() && scroll
            && qFuzzyCompare(entry.value(kScrollZoom).toDouble(), double(scroll->zoomScale())))
            scroll->setContentOffset(entry.value(kScrollOffset).toPointF(), false);
    } else {
        showSwitchBookMessage();
        post(notif::kOpenBookByInfo, entry);
    }
}

void PositionHistory::stepAnchorHistory(AnchorDirection direction)
{
    if (!m_reader->isActiveReader())
        return;
    using Direction = AnchorDirection;
    // The current position has to be recorded before the turn below. Going back from page 9 with
    // pages 3 and 5 in the back list, 9 joins the forward list, the reader turns to 5, and 3
    // remains.
    m_history.keep(direction == Direction::Back ? Direction::Forward : Direction::Back, currentAnchor());
    if (const std::optional<QVariantMap> entry = m_history.newest(direction)) {
        turnToAnchor(*entry);
        m_history.dropNewest(direction);
        m_reader->showBars();
    }
    // Runs also when there was no record to turn to, so listeners still get the current lengths.
    postHistoryCounts();
}

void PositionHistory::showSwitchBookMessage()
{
    if (m_hosts.workspace && m_hosts.workspace->notePopupShown())
        return;
    ui::View *view = m_reader->view();
    // Without a loaded view the message is posted with an empty frame.
    const QRectF frame = view ? view->convertRectTo(view->bounds(), nullptr) : QRectF();
    post(notif::kShowHUD,
        { { QStringLiteral("message"), localized("SwitchBook") },
            { QStringLiteral("duration"), QVariant::fromValue(kSwitchBookSeconds) },
            { QStringLiteral("frame"), frame } });
}

// ---- Note links ---------------------------------------------------------------------------------

std::optional<QRectF> PositionHistory::noteLinkRect(const CvBookNote &note)
{
    const std::optional<QPointF> start = NotePosition::point(note.startpos());
    const std::optional<QPointF> end = NotePosition::point(note.endpos());
    if (!start || !end)
        return std::nullopt;
    // The ends lie in the coordinates of different pages, so a box around both would mean nothing.
    if (note.startpage() != note.endpage())
        return QRectF(start->x(), start->y(), kCrossPageSide, kCrossPageSide);
    // With y up the larger y is the top edge, which openLinkWithPdfPageNo() centres on. Ends (100,
    // 700) and (300, 650) give x 100, y 700, width 200, height 50.
    return QRectF(qMin(start->x(), end->x()), qMax(start->y(), end->y()), std::abs(end->x() - start->x()),
        std::abs(end->y() - start->y()));
}

void PositionHistory::focusLinkedNoteLater(const std::shared_ptr<CvBookNote> &note, bool openMenu)
{
    fnd::DelayedCalls::cancel(m_readerTag, kFocusLinkedNote, {});
    // The reader cancels its delayed calls when it closes a book or goes, and the part lives as
    // long as the reader, so `reader` outlives the call.
    Reader *reader = m_reader.get();
    // The lambda shares ownership of the note, so it exists when the call comes, but it may have
    // been deleted from the notebook meanwhile; hence the test inside.
    fnd::DelayedCalls::perform(m_readerTag, kFocusLinkedNote, {}, kLinkFocusMs, [reader, note, openMenu] {
        if (!note->isDeleted())
            reader->focusNote(note, openMenu);
    });
}

void PositionHistory::openLinkWithNote(const fnd::Notification &notification)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString noteid = notification.value(QStringLiteral("noteid")).toString();
    // Without a tool no note is found and the function returns below, so later uses of the tool
    // need no test of their own.
    std::shared_ptr<CvBookNote> note = noteid.isEmpty() || !tool ? nullptr : tool->getNoteFromId(noteid);
    if (!note || note->isDeleted())
        return;
    // A notebook note without a place stands for its first placed member or child.
    if (!note->startpage().isValid())
        if (std::shared_ptr<CvBookNote> placed = tool->getFirstNoteOnBook(note))
            note = placed;

    // Tested before anything changes, so a reader that leaves the link to another neither becomes
    // active nor records a jump.
    if (m_reader->anotherReaderShows(note->bookmd5()))
        return;
    // Comes before the jump because postHistoryCounts() posts nothing from an inactive reader.
    if (!m_reader->isActiveReader())
        m_reader->becomeActive();

    // The notebook must match as well: the same book under another notebook goes through the open
    // request.
    const bool sameBook = m_reader->hasBook() && isEqualToMd5(m_reader->bookMd5(), note->bookmd5())
        && m_reader->topicId() == note->topicid();
    if (!sameBook) {
        // With no book there is no position to keep, and recording a jump would still empty the
        // forward list.
        if (m_reader->hasBook())
            addCurrToAnchorHistory();
        showSwitchBookMessage();
        post(notif::kOpenBookByNote, { { QStringLiteral("booknote"), QVariant::fromValue(note) } });
        return;
    }
    // EPUB books turn through their page views, which this reader does not show yet.
    if (m_reader->showsEpub())
        return;
    // Nothing of the note or its members has a place: there is nowhere to turn to.
    if (!note->startpage().isValid()) {
        // Takes the focus off the previous note; no jump is made, so the history stays as it was.
        m_reader->focusNote(nullptr, false);
        return;
    }
    openLinkWithPdfPageNo(note->startpage().toInt(), noteLinkRect(*note));
    // "noselect" only turns the page: the focus and the note line are left alone.
    if (flag(notification, "noselect"))
        return;
    // Either flag is enough to keep the menu closed; the note is focused in both cases.
    focusLinkedNoteLater(note, !flag(notification, "nomenu") && !flag(notification, "NoteClick"));
    m_reader->refreshNoteLineLater(kLinkNotelineDelay);
}
