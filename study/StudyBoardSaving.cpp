/*
 * Saves the store from two timers registered under this object's address: a delayed save that each
 * dirty notification restarts, and a repeating check between start and stop. Both end in save,
 * which notes in m_postponed whether a busy store turned it down; the next check reads that flag
 * before the idle rule. The timer and observer callbacks hold a bare pointer to this object, so
 * the destructor has to withdraw them all.
 */
#include "study/StudyBoardSaving.h"

#include "base/AppServices.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/StoreError.h"

#include <algorithm>

namespace {
const QByteArray kDelaySave = "delaySave";
const QByteArray kCheckSave = "checkSave";
constexpr double kIdleAndUnsaved = 15;
constexpr double kLongestUnsaved = 120;
constexpr double kUnsavedAtFirstPause = 60;
constexpr double kFirstPause = 1;
} // namespace

StudyBoardSaving::StudyBoardSaving()
{
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        notif::kTopicSetDirty, nullptr, [this](const fnd::Notification &) { topicSetDirty(); });
}

StudyBoardSaving::~StudyBoardSaving()
{
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

void StudyBoardSaving::start()
{
    // Each tick plans the next, so a second start without this cancel would leave two chains of
    // checks running.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kCheckSave, {});
    m_checking = true;
    scheduleCheck();
}

void StudyBoardSaving::stop()
{
    m_checking = false;
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kCheckSave, {});
}

void StudyBoardSaving::scheduleCheck()
{
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kCheckSave, {}, kCheckIntervalMs, [this] {
        if (!m_checking)
            return;
        // The next tick is planned first, so a save that posts and re-enters leaves it in place.
        scheduleCheck();
        checkSave();
    });
}

void StudyBoardSaving::topicSetDirty()
{
    // Replacing the pending call is what joins a run of edits: edits at 0, 2 and 4 s give one save
    // at 7 s.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kDelaySave, {});
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), kDelaySave, {}, kSaveDelayMs, [this] { delaySave(); });
}

void StudyBoardSaving::delaySave()
{
    save();
}

bool StudyBoardSaving::idleRuleSaves(double idle, double unsaved)
{
    // The smaller value reaches 15 only when both do. Idle 1 and unsaved 60 saves as well, whereas
    // idle 0.5 and unsaved 90 waits for a pause or for 120.
    return std::min(idle, unsaved) >= kIdleAndUnsaved || unsaved >= kLongestUnsaved
        || (idle >= kFirstPause && unsaved >= kUnsavedAtFirstPause);
}

void StudyBoardSaving::checkSave()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const AppServices *services = AppServices::current();
    const QDateTime now = fnd::Clock::now();
    // Without the shell's window nothing tells input apart: the user counts as idle since 1970.
    const double idle = services ? services->timerIntervalFromLastTouch() : now.toSecsSinceEpoch();
    const double unsaved = tool->lastSaveDate().msecsTo(now) / 1000.0;
    if (!m_postponed && !idleRuleSaves(idle, unsaved))
        return;
    save();
    fnd::UserDefaults::standardUserDefaults().synchronize();
}

void StudyBoardSaving::save()
{
    store::StoreError error;
    // savedb has to run before isBusy is asked, as it fills the error; the left-to-right &&
    // ensures that. A success or any other failure clears the flag.
    m_postponed = !CvModelTool::sharedInstance()->savedb(&error) && error.isBusy();
}
