// The note badges and the book header while the reader's pages move.
#include "reader/PageMotionCues.h"

#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/View.h"

namespace {
const QByteArray kDelayOpenFootBadge = QByteArrayLiteral("delayOpenFootBadge");
const QByteArray kDelayShowHeader = QByteArrayLiteral("delayShowHeader");
} // namespace

PageMotionCues::PageMotionCues(std::unique_ptr<Reader> reader)
    : m_reader(std::move(reader))
{
}

PageMotionCues::~PageMotionCues()
{
    // The pending calls capture this object's bare pointer, so they have to go before it does.
    cancelPending();
}

void PageMotionCues::cancelPending()
{
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

void PageMotionCues::closeFootBadges()
{
    if (!m_reader->isActive())
        return;
    // An opening still waiting would otherwise fire after the post below and open the badges
    // again. Key and empty argument match those given to perform, which is how the call is found.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kDelayOpenFootBadge, {});
    m_reader->dropPendingNoteLineRefreshes();
    fnd::NotificationCenter::defaultCenter().post(notif::kCloseAllFootBadge, m_reader->sender());
}

void PageMotionCues::scheduleOpenFootBadge()
{
    if (!m_reader->isActive())
        return;
    const void *self = this;
    // Cancelling first restarts the delay: after several calls in quick succession one opening
    // remains, kDelayMs after the last.
    fnd::DelayedCalls::cancel(self, kDelayOpenFootBadge, {});
    fnd::DelayedCalls::perform(self, kDelayOpenFootBadge, {}, kDelayMs, [this] { delayOpenFootBadge(); });
}

void PageMotionCues::hideBookHeader()
{
    if (ui::View *header = m_reader->bookHeader())
        header->setHidden(true);
}

void PageMotionCues::scheduleShowHeader()
{
    // The same restart as for the badges, under a key of its own so that neither cue cancels the
    // other.
    const void *self = this;
    fnd::DelayedCalls::cancel(self, kDelayShowHeader, {});
    fnd::DelayedCalls::perform(self, kDelayShowHeader, {}, kDelayMs, [this] { delayShowHeader(); });
}

void PageMotionCues::delayShowHeader()
{
    // The header is asked for when the delay ends, not when it starts, as the reader may have none
    // by then.
    if (ui::View *header = m_reader->bookHeader())
        header->setHidden(false);
}

void PageMotionCues::delayOpenFootBadge()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kOpenAllFootBadge, m_reader->sender());
}
