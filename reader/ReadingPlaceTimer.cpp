/*
 * Decides when to store by comparing two page numbers, the stored one and the shown one. pageShown
 * starts, restarts or drops the single delayed call as they differ or match, and settle makes them
 * equal and ends the wait.
 */
#include "reader/ReadingPlaceTimer.h"

#include "platform/foundation/DelayedCalls.h"

#include <QByteArray>

namespace {
const QByteArray kStorePlace = QByteArrayLiteral("storeReadingPlace");
}

ReadingPlaceTimer::ReadingPlaceTimer(const void *owner, std::function<bool()> store)
    : m_owner(owner)
    , m_store(std::move(store))
{
}

ReadingPlaceTimer::~ReadingPlaceTimer()
{
    fnd::DelayedCalls::cancel(m_owner, kStorePlace, {});
}

void ReadingPlaceTimer::settle(int page)
{
    fnd::DelayedCalls::cancel(m_owner, kStorePlace, {});
    m_waiting = false;
    m_storedPage = page;
    m_shownPage = page;
}

void ReadingPlaceTimer::pageShown(int page)
{
    if (page == m_shownPage)
        return;
    m_shownPage = page;
    fnd::DelayedCalls::cancel(m_owner, kStorePlace, {});
    m_waiting = page != m_storedPage;
    if (!m_waiting)
        return;
    storeLater();
}

void ReadingPlaceTimer::storeLater()
{
    fnd::DelayedCalls::perform(m_owner, kStorePlace, {}, kQuietMs, [this] {
        const int stored = m_storedPage;
        // Settled first: a store that scrolls (or fails and is told) must not start another wait.
        settle(m_shownPage);
        if (!m_store || m_store())
            return;
        // The failed store puts the old page back, so the place still counts as unstored: stored 3
        // and shown 7 became 7 and 7, and return to 3 and 7.
        m_storedPage = stored;
        m_waiting = true;
        storeLater();
    });
}

void ReadingPlaceTimer::forget()
{
    settle(0);
}
