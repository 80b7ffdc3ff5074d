/*
 * Turns refresh requests into hook calls, made at once or through two delayed calls keyed by the
 * owner pointer and a name. A folder change restarts both timers, while a shelf request replaces
 * only the populate, so a save already waiting still fires. An empty hook is skipped.
 */
#include "library/LibraryRefresh.h"

#include "model/CvModelTool.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"

namespace {

const QByteArray kDelayPopulate = "delayPopulate";
const QByteArray kSaveWaiting = "savedb_waiting";

} // namespace

LibraryRefresh::LibraryRefresh(const void *owner, Hooks hooks)
    : m_owner(owner)
    , m_hooks(std::move(hooks))
{
}

LibraryRefresh::~LibraryRefresh()
{
    // The delayed calls capture this, so none may stay pending after the object is gone.
    cancelPending();
}

void LibraryRefresh::folderChanged()
{
    qInfo("dir changed");
    if (CvModelTool::sharedInstance()->deleteLockFlag())
        return; // dropped, not deferred: the shelf posts UpdateBooks once it has deleted
    msgPopulate();
}

void LibraryRefresh::msgPopulate()
{
    // Until setAppStartTime() is called the time is invalid and no quiet period applies.
    if (m_appStartTime.isValid() && fnd::Clock::now() < m_appStartTime.addMSecs(kStartQuietMs))
        return;
    // Restarting both timers merges a burst: changes at 0 s and 3 s give one populate at 8 s and
    // one save at 13 s.
    cancelPending();
    if (m_hooks.libraryShows && m_hooks.libraryShows() && m_hooks.showWait)
        m_hooks.showWait();
    schedulePopulate(kPopulateDelayMs);
    fnd::DelayedCalls::perform(m_owner, kSaveWaiting, {}, kSaveDelayMs, [this] { savedbWaiting(); });
}

void LibraryRefresh::updateBooks()
{
    cancelPending();
    if (m_hooks.populate)
        m_hooks.populate(true);
    savedbWaiting();
}

void LibraryRefresh::populateShelf(const QVariantMap &userInfo)
{
    if (userInfo.value(QStringLiteral("nodelay")).toBool()) {
        fnd::DelayedCalls::cancel(m_owner, kDelayPopulate, {});
        if (m_hooks.populate)
            m_hooks.populate(false);
        return;
    }
    const QVariant delay = userInfo.value(QStringLiteral("delay"));
    // A delay of 0.5 gives 500 ms; a negative or non-numeric one gives 0.
    const int delayMs = delay.isValid() ? qMax(0, int(delay.toFloat() * 1000)) : kDefaultShelfDelayMs;
    fnd::DelayedCalls::cancel(m_owner, kDelayPopulate, {});
    schedulePopulate(delayMs);
}

void LibraryRefresh::delayPopulate()
{
    if (m_hooks.populate)
        m_hooks.populate(true);
}

void LibraryRefresh::savedbWaiting()
{
    if (m_hooks.savedbWaiting)
        m_hooks.savedbWaiting();
}

void LibraryRefresh::cancelPending()
{
    fnd::DelayedCalls::cancel(m_owner, kDelayPopulate, {});
    fnd::DelayedCalls::cancel(m_owner, kSaveWaiting, {});
}

void LibraryRefresh::schedulePopulate(int delayMs)
{
    fnd::DelayedCalls::perform(m_owner, kDelayPopulate, {}, delayMs, [this] { delayPopulate(); });
}
