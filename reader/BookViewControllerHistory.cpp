// The reader's position history and its jumps: every jump made for the user (a page link, a
// contents entry, a note link, a search hit) first records where the user was, so that the pane's
// back and forward commands can return; following note links, into this book or another; and the
// one question per opening whether a PDF's own annotations should become notes.
//
// The lists themselves are AnchorHistory's; the reader makes the records of where it is and turns
// to them. Only the active reader posts browseHistoryChanged, after every change it makes to the
// lists.
// Thread contract: main thread only (the focus step of a note link is a delayed call on it).
#include "reader/BookViewController.h"

#include "base/BookIdentity.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "model/NotePosition.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Slider.h"
#include "platform/uikit/View.h"
#include "reader/AnchorHistory.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderPane.h"
#include "reader/ReaderWorkspace.h"

#include <QCoreApplication>

namespace {

const QByteArray kFocusLinkedNote = QByteArrayLiteral("focusLinkedNoteLater");
// The vertical layout's scroll position in a position record, and the zoom it was taken at.
const QString kScrollOffset = QStringLiteral("scrolloffset");
const QString kScrollZoom = QStringLiteral("scrollzoom");
constexpr int kLinkFocusMs = 500;
constexpr double kLinkNotelineDelay = 0.5;
constexpr float kSwitchBookSeconds = 1.0f;
// A note across pages turns to a square this wide at its start.
constexpr double kCrossPageSide = 10;

QString localized(const char *key)
{
    return QCoreApplication::translate("Localizable", key);
}

bool flag(const fnd::Notification &notification, const char *key)
{
    return notification.value(QString::fromLatin1(key)).toBool();
}

} // namespace

// ---- Position records ----------------------------------------------------------------------------

std::optional<QVariantMap> BookViewController::currentAnchor() const
{
    const QString md5 = m_currBook ? m_currBook->md5real() : QString();
    if (md5.isEmpty())
        return std::nullopt;
    QVariantMap record;
    if (m_currBookLocation) {
        if (m_currBookLocation->currpage.isValid())
            record.insert(QStringLiteral("page"), m_currBookLocation->currpage);
        if (m_currBookLocation->currpageoff.isValid())
            record.insert(QStringLiteral("pageoff"), m_currBookLocation->currpageoff);
        if (m_currBookLocation->currpagepercent.isValid())
            record.insert(QStringLiteral("pagepercent"), m_currBookLocation->currpagepercent);
    }
    // A PDF in the vertical layout also keeps the place within the page, so that back returns
    // to the lines the user left, not to the page's top (at the zoom of the time).
    if (pdfHandle() && !m_epub && m_layout->isVertical() && m_pagingScrollView) {
        record.insert(kScrollOffset, m_pagingScrollView->contentOffset());
        record.insert(kScrollZoom, double(m_pagingScrollView->zoomScale()));
    }
    record.insert(QStringLiteral("bookmd5"), md5);
    if (!m_currTopicId.isNull())
        record.insert(QStringLiteral("topicid"), m_currTopicId);
    return record;
}

void BookViewController::addCurrToAnchorList(QVariantList &list) const
{
    if (const std::optional<QVariantMap> here = currentAnchor())
        list.append(*here);
}

void BookViewController::clearAnchorList(QVariantList &list)
{
    list.clear();
}

const QVariantList &BookViewController::bookAnchorBack() const
{
    return m_history->back();
}

const QVariantList &BookViewController::bookAnchorForward() const
{
    return m_history->forward();
}

void BookViewController::postHistoryCounts()
{
    if (!isActiveReader())
        return;
    fnd::NotificationCenter::defaultCenter().post(notif::kBrowseHistoryChanged,
        static_cast<const void *>(this),
        { { QStringLiteral("count_back"), int(m_history->back().size()) },
            { QStringLiteral("count_forw"), int(m_history->forward().size()) } });
}

void BookViewController::addCurrToAnchorHistory()
{
    m_history->recordJump(currentAnchor());
    postHistoryCounts();
}

void BookViewController::clearAnchorHistory()
{
    m_history->clear();
    postHistoryCounts();
}

// ---- Jumps ---------------------------------------------------------------------------------------

void BookViewController::openLinkWithPdfPageNo(int pageNo, const std::optional<QRectF> &rect)
{
    addCurrToAnchorHistory();
    setPageAtIndex(pageNo - 1);
    if (!m_layout->isVertical() || !rect || !m_pagingScrollView)
        return;
    // Only a page already tiled can place the rectangle; otherwise the page's top stays in view.
    PDFPageView *page = getPageViewByNo(pageNo);
    if (!page)
        return;
    const QPointF onView = page->cvtToView(QPointF(rect->x() + rect->width() / 2, rect->y()));
    const QPointF inSuper = page->convertPointTo(onView, m_pagingScrollView->superview());
    const QRectF frame = m_pagingScrollView->frame();
    QPointF offset = m_pagingScrollView->contentOffset();
    offset.setY(qMax(0.0, offset.y() + inSuper.y() - frame.y() - frame.height() / 2));
    m_pagingScrollView->setContentOffset(offset, false);
}

void BookViewController::goAnchorList(QVariantList &list)
{
    if (list.isEmpty())
        return;
    turnToAnchor(list.last().toMap());
    if (!list.isEmpty())
        list.removeLast();
    if (const auto pane = readerPane())
        pane->showBar(true);
}

void BookViewController::turnToAnchor(const QVariantMap &entry)
{
    const bool here = m_currBook
        && isEqualToMd5(m_currBook->md5real(), entry.value(QStringLiteral("bookmd5")).toString())
        && entry.value(QStringLiteral("topicid")).toString() == m_currTopicId;
    if (here) {
        // The slider carries the page: refreshSlider turns there as a released slider does.
        if (fSlider() && entry.contains(QStringLiteral("page"))) {
            fSlider()->setValue(entry.value(QStringLiteral("page")).toFloat());
            refreshSlider();
            refreshSliderLabel();
        }
        if (entry.contains(kScrollOffset) && m_layout->isVertical() && m_pagingScrollView
            && qFuzzyCompare(entry.value(kScrollZoom).toDouble(), double(m_pagingScrollView->zoomScale())))
            m_pagingScrollView->setContentOffset(entry.value(kScrollOffset).toPointF(), false);
    } else {
        showSwitchBookMessage();
        fnd::NotificationCenter::defaultCenter().post(
            notif::kOpenBookByInfo, static_cast<const void *>(this), entry);
    }
}

void BookViewController::stepAnchorHistory(AnchorDirection direction)
{
    if (!isActiveReader())
        return;
    using Direction = AnchorDirection;
    m_history->keep(direction == Direction::Back ? Direction::Forward : Direction::Back, currentAnchor());
    if (const std::optional<QVariantMap> entry = m_history->newest(direction)) {
        turnToAnchor(*entry);
        m_history->dropNewest(direction);
        if (const auto pane = readerPane())
            pane->showBar(true);
    }
    postHistoryCounts();
}

void BookViewController::goBackAnchorHistory(const fnd::Notification &)
{
    stepAnchorHistory(AnchorDirection::Back);
}

void BookViewController::goForwardAnchorHistory(const fnd::Notification &)
{
    stepAnchorHistory(AnchorDirection::Forward);
}

void BookViewController::showSwitchBookMessage()
{
    if (m_hosts.workspace && m_hosts.workspace->notePopupShown())
        return;
    ui::View *view = readerView();
    const QRectF frame = view ? view->convertRectTo(view->bounds(), nullptr) : QRectF();
    fnd::NotificationCenter::defaultCenter().post(notif::kShowHUD, static_cast<const void *>(this),
        { { QStringLiteral("message"), localized("SwitchBook") },
            { QStringLiteral("duration"), QVariant::fromValue(kSwitchBookSeconds) },
            { QStringLiteral("frame"), frame } });
}

// ---- Note links ----------------------------------------------------------------------------------

std::optional<QRectF> BookViewController::noteLinkRect(const CvBookNote &note)
{
    const std::optional<QPointF> start = NotePosition::point(note.startpos());
    const std::optional<QPointF> end = NotePosition::point(note.endpos());
    if (!start || !end)
        return std::nullopt;
    if (note.startpage() != note.endpage())
        return QRectF(start->x(), start->y(), kCrossPageSide, kCrossPageSide);
    return QRectF(qMin(start->x(), end->x()), qMax(start->y(), end->y()), std::abs(end->x() - start->x()),
        std::abs(end->y() - start->y()));
}

void BookViewController::focusLinkedNoteLater(const std::shared_ptr<CvBookNote> &note, bool openMenu)
{
    const void *self = static_cast<const void *>(this);
    fnd::DelayedCalls::cancel(self, kFocusLinkedNote, {});
    // The reader cancels its delayed calls when it closes a book or goes, so `this` outlives the call.
    fnd::DelayedCalls::perform(self, kFocusLinkedNote, {}, kLinkFocusMs, [this, note, openMenu] {
        if (note->isDeleted())
            return;
        if (openMenu)
            setPdfFocusNoteAndOpenContextMenu(note);
        else
            setPdfFocusNote(note);
    });
}

void BookViewController::openLinkWithNote(const fnd::Notification &notification)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString noteid = notification.value(QStringLiteral("noteid")).toString();
    std::shared_ptr<CvBookNote> note = noteid.isEmpty() || !tool ? nullptr : tool->getNoteFromId(noteid);
    if (!note || note->isDeleted())
        return;
    // A notebook note without a place stands for its first placed member or child.
    if (!note->startpage().isValid())
        if (std::shared_ptr<CvBookNote> placed = tool->getFirstNoteOnBook(note))
            note = placed;

    if (const auto pane = readerPane()) {
        const std::shared_ptr<BookViewController> best = pane->bestBookViewControllerForMd5(note->bookmd5());
        if (best && best.get() != this)
            return;
    }
    if (!isActiveReader())
        delayActiveBookViewController();

    const bool sameBook = m_currBook && isEqualToMd5(m_currBook->md5real(), note->bookmd5())
        && m_currTopicId == note->topicid();
    if (!sameBook) {
        if (m_currBook)
            addCurrToAnchorHistory();
        showSwitchBookMessage();
        fnd::NotificationCenter::defaultCenter().post(notif::kOpenBookByNote, static_cast<const void *>(this),
            { { QStringLiteral("booknote"), QVariant::fromValue(note) } });
        return;
    }
    // EPUB books turn through their page views, which this reader does not show yet.
    if (m_epub)
        return;
    // Nothing of the note or its members has a place: there is nowhere to turn to.
    if (!note->startpage().isValid()) {
        setPdfFocusNote(nullptr);
        return;
    }
    openLinkWithPdfPageNo(note->startpage().toInt(), noteLinkRect(*note));
    if (flag(notification, "noselect"))
        return;
    focusLinkedNoteLater(note, !flag(notification, "nomenu") && !flag(notification, "NoteClick"));
    refreshNotelineAsync(QVariant(), kLinkNotelineDelay);
}
