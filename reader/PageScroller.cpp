// The reader's own moves of its paging scroll view (see the header).
#include "reader/PageScroller.h"

#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/EdgeInsets.h"
#include "platform/uikit/ScrollView.h"

#include <QtGlobal>

namespace {

// Each key names one kind of pending call, so rescheduling the centring leaves a running hold
// alone and the other way round.
const QByteArray kCentreColumn = QByteArrayLiteral("centreColumn");
const QByteArray kResumeScroll = QByteArrayLiteral("resumeScroll");

} // namespace

PageScroller::PageScroller(ColumnShown columnShown)
    : m_columnShown(std::move(columnShown))
{
}

PageScroller::~PageScroller()
{
    // The pending calls capture this, so they must be dropped before the object goes.
    cancelPending();
}

void PageScroller::scrollUp(double distance)
{
    if (!m_scrollView)
        return;
    const QPointF offset = m_scrollView->contentOffset();
    m_scrollView->setContentOffset(QPointF(offset.x(), qMax(0.0, offset.y() - distance)));
}

void PageScroller::scrollDown(double distance)
{
    if (!m_scrollView)
        return;
    const QPointF offset = m_scrollView->contentOffset();
    // The offset at which the content's end meets the view's lower edge. It is negative for short
    // content: 300 high in a frame of 500 gives -200, and the outer qMax turns that into 0.
    const double bottom = m_scrollView->contentSize().height() - m_scrollView->frame().height();
    m_scrollView->setContentOffset(QPointF(offset.x(), qMax(0.0, qMin(offset.y() + distance, bottom))));
}

void PageScroller::pageUp(double viewHeight)
{
    scrollUp(viewHeight - kPageOverlap);
}

void PageScroller::pageDown(double viewHeight)
{
    scrollDown(viewHeight - kPageOverlap);
}

void PageScroller::centreColumn()
{
    if (!m_scrollView || !m_columnShown())
        return;
    ui::ScrollView &s = *m_scrollView;
    if (s.zoomScale() < 1) {
        // The content's own origin stays at 0: the left inset's end is where the column starts.
        const qreal c = (s.bounds().width() - s.contentSize().width()) * 0.5;
        // With bounds 400 wide and content 300 wide, c is 50: insets of 50 left and right, and an
        // x offset of -50.
        const ui::EdgeInsets centred { 0, c, 0, c };
        if (s.contentInset() != centred)
            s.setContentInset(centred);
        if (s.contentOffset().x() != -c)
            s.setContentOffset(QPointF(-c, s.contentOffset().y()));
    } else if (s.contentInset() != ui::EdgeInsets {}) {
        s.setContentInset({});
    }
}

void PageScroller::scheduleCentring()
{
    const void *self = this;
    // Cancelling first makes the delay count from the latest call and leaves one centring pending.
    fnd::DelayedCalls::cancel(self, kCentreColumn, {});
    fnd::DelayedCalls::perform(self, kCentreColumn, {}, kCentreDelayMs, [this] { centreColumn(); });
}

void PageScroller::holdScrolling()
{
    if (m_scrollView)
        m_scrollView->setScrollEnabled(false);
    const void *self = this;
    fnd::DelayedCalls::cancel(self, kResumeScroll, {});
    fnd::DelayedCalls::perform(self, kResumeScroll, {}, kHoldMs, [this] { resumeScroll(); });
}

void PageScroller::resumeScroll()
{
    // Checked again because the scroll view may have been set to null during the hold; the view
    // held now is the one enabled.
    if (m_scrollView)
        m_scrollView->setScrollEnabled(true);
}

void PageScroller::cancelPending()
{
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}
