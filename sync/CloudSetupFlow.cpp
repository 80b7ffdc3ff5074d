/*
 * Brings the cloud account to the point where uploads may run: it checks who the user is, creates
 * what the server still lacks, settles a leftover upload, fetches, and then lets go of the
 * suspension that held passes back. start() takes the suspensions; continueCloudKitFlow() is the
 * hub, which does one piece of work and is called again when that work completes. Progress is kept
 * in the user defaults, so a later run picks up where this one stopped. The counter has to stay in
 * balance with the work: a setup step that succeeds resumes once, one that fails keeps its
 * suspension.
 */
#include "sync/CloudSetupFlow.h"

#include "platform/foundation/UserDefaults.h"
#include "sync/CloudSettings.h"
#include "sync/StepGate.h"
#include "sync/SuspendCounter.h"
#include "sync/SyncErrorLog.h"

#include <QLoggingCategory>

#include <algorithm>

namespace cloud {

namespace {

Q_LOGGING_CATEGORY(lcFlow, "vellorance.sync.flow")

const char *kInitializing = "Initializing iCloud...";

// Looks one level into a partial failure as well, since the missing sign-in may be reported on an
// item while the outer code says PartialFailure.
bool hasNotAuthenticated(const CloudError &error)
{
    if (error.code == CloudError::NotAuthenticated)
        return true;
    if (error.code != CloudError::PartialFailure)
        return false;
    for (const CloudError &item : error.itemErrors) {
        if (item.code == CloudError::NotAuthenticated)
            return true;
    }
    return false;
}

} // namespace

CloudSetupFlow::CloudSetupFlow(Parts parts)
    : m_parts(std::move(parts))
{
}

bool CloudSetupFlow::flag(const QString &key) const
{
    return m_parts.defaults->boolForKey(key);
}

void CloudSetupFlow::setFlag(const QString &key, bool value)
{
    m_parts.defaults->setBool(value, key);
    m_parts.defaults->synchronize();
}

quint64 CloudSetupFlow::outstanding() const
{
    // Each piece of work adds 0 or 1: with nothing created and no fetch done yet the sum is 3 + 0
    // + 1 + 0 = 4. The engine's signIn() compares this sum before and after a user check, so work
    // that holds a suspension has to be counted here.
    quint64 count = 0;
    for (const QString &key :
        { keys::kZoneCreated, keys::kZoneSubscriptionCreated, keys::kShareSubscriptionCreated }) {
        if (!flag(key))
            ++count;
    }
    return count + quint64(needsFetchLongLiveOperation) + quint64(needsFetchRecordChangesAfterAppLaunch)
        + quint64(flag(keys::kAccountChangePending));
}

bool CloudSetupFlow::accountChangePending() const
{
    return flag(keys::kAccountChangePending);
}

void CloudSetupFlow::acceptAccountChange()
{
    // A second answer stops here; it would otherwise resume a suspension that belongs to other
    // work. The mark is removed before the resume because the engine's upload pass refuses to run
    // while it is set.
    if (!accountChangePending())
        return;
    m_parts.defaults->removeObjectForKey(keys::kAccountChangePending);
    m_parts.defaults->synchronize();
    m_parts.counter->resume();
    continueCloudKitFlow();
}

void CloudSetupFlow::start()
{
    m_parts.setFetchStatus(QString::fromLatin1(kInitializing));
    m_parts.counter->suspend(); // held until the first fetch after launch went through
    refreshCurrentUser([this](const CloudError &error) {
        m_parts.setFetchStatus({});
        // Counted after the user check, because a reset there clears the flags and the saved
        // upload. With the zone made, both subscriptions missing and an upload left over, this
        // gives 2 + 1 = 3 on top of the start-up suspension.
        quint64 steps = 0;
        for (const QString &key :
            { keys::kZoneCreated, keys::kZoneSubscriptionCreated, keys::kShareSubscriptionCreated }) {
            if (!flag(key))
                ++steps;
        }
        if (m_parts.defaults->objectForKey(keys::kModifyRecordsOpId).isValid()) {
            needsFetchLongLiveOperation = true;
            ++steps;
        }
        // A changed account waits for the user's choice before anything uploads.
        if (flag(keys::kAccountChangePending))
            ++steps;
        m_parts.counter->suspendWithCount(steps);
        continueCloudKitFlow();
        if (!error.isError())
            refreshCloudKitAccount();
        if (accountChangePending() && m_parts.accountChangeWaits)
            m_parts.accountChangeWaits();
    });
}

void CloudSetupFlow::continueCloudKitFlow()
{
    if (!flag(keys::kUseCloudSync) || !m_parts.service() || (m_parts.available && !m_parts.available()))
        return;
    if (!flag(keys::kZoneCreated))
        return queueStep(Step::Zone);
    if (!flag(keys::kZoneSubscriptionCreated))
        return queueStep(Step::ZoneSubscription);
    if (!flag(keys::kShareSubscriptionCreated))
        return queueStep(Step::ShareSubscription);
    // The exchange lets just one of several concurrent callers take this work, so its suspension
    // is resumed once.
    if (needsFetchLongLiveOperation.exchange(false)) {
        if (m_parts.settleJournal) {
            m_parts.settleJournal([this] {
                m_parts.counter->resume();
                continueCloudKitFlow();
            });
            return;
        }
        m_parts.counter->resume();
        return continueCloudKitFlow();
    }
    // Read but not cleared here: the completion clears it after a success, so a failed first fetch
    // stays due.
    if (needsFetchRecordChangesAfterAppLaunch)
        return fetchAfterLaunch();
    if (needsRefetchMissedRecordIDs.exchange(false))
        return continueCloudKitFlow();
    if (needsFetchRecordChanges)
        return fetchWanted();
    if (m_fetching)
        return; // the running fetch continues the flow
    m_parts.counter->releaseHeldSuspension();
}

void CloudSetupFlow::fetchAfterLaunch()
{
    if (!m_parts.fetch) {
        if (needsFetchRecordChangesAfterAppLaunch.exchange(false))
            m_parts.counter->resume();
        return continueCloudKitFlow();
    }
    if (m_fetching.exchange(true))
        return;
    const bool errorBefore = m_parts.errors->lastError().isError();
    m_parts.fetch([this, errorBefore](int result) {
        m_fetching = false;
        if (result == 2) {
            // The start-up suspension stays; the status check tries again, once per first error.
            if (!errorBefore && m_parts.errors->lastError().isError() && m_parts.after && m_parts.checkSync)
                m_parts.after(10000, m_parts.checkSync);
            return;
        }
        if (needsFetchRecordChangesAfterAppLaunch.exchange(false))
            m_parts.counter->resume();
        continueCloudKitFlow();
    });
}

void CloudSetupFlow::fetchWanted()
{
    if (!m_parts.fetch) {
        needsFetchRecordChanges = false;
        return continueCloudKitFlow();
    }
    if (m_fetching.exchange(true))
        return;
    m_parts.fetch([this](int result) {
        m_fetching = false;
        if (result != 2) {
            m_fetchFailures = 0;
            needsFetchRecordChanges = false;
            return continueCloudKitFlow();
        }
        // Failing passes back off, then wait for the next trigger with the flag still set.
        const int failures = ++m_fetchFailures;
        // The ninth failure in a row ends the timed retries. The count is kept, so a later trigger
        // gets one fetch without a new timer until a success or a user reset sets it back to zero.
        if (failures > kFetchRetries || !m_parts.after)
            return;
        // Failure 1 waits 2000 ms, failure 2 waits 4000 and failure 8 waits 2000 << 7 = 256000,
        // still under the cap of 300000. The limit of 20 on the shift keeps the product within a
        // 32-bit int if more retries are ever allowed.
        const int delay = std::min(kLongestRetryMs, kFirstRetryMs << std::min(failures - 1, 20));
        qCInfo(lcFlow, "fetch failed %d time(s): next try in %d ms", failures, delay);
        m_parts.after(delay, [this] { continueCloudKitFlow(); });
    });
}

void CloudSetupFlow::queueStep(Step step)
{
    m_parts.setupGate->enqueue(
        [this, step](StepGate::TicketPtr ticket) { runStep(step, std::move(ticket)); });
}

void CloudSetupFlow::runStep(Step step, StepGate::TicketPtr ticket)
{
    const QString key = step == Step::Zone ? keys::kZoneCreated
        : step == Step::ZoneSubscription   ? keys::kZoneSubscriptionCreated
                                           : keys::kShareSubscriptionCreated;
    std::shared_ptr<CloudRecordService> service = m_parts.service();
    // The same step can be queued again before its first run finishes, so the flag is read once
    // more when its turn comes.
    if (flag(key) || !service)
        return; // dropping the ticket opens the gate
    m_parts.setFetchStatus(QString::fromLatin1(kInitializing));
    auto done = [this, step, key, ticket](const CloudError &error) {
        m_parts.setFetchStatus({});
        if (!error.isError()) {
            qCInfo(lcFlow, "setup step %d done", int(step));
            // The flag must be set before the flow goes on, or the flow would pick this step
            // again.
            setFlag(key, true);
            m_parts.counter->resume();
            continueCloudKitFlow();
        } else {
            m_parts.errors->report(error, step == Step::Zone ? "_createZone" : "_createSubscription");
            // The prompt mark is stored in the defaults, so later failures of this step, also in
            // later runs, do not repeat the alert.
            if (step == Step::Zone && hasNotAuthenticated(error) && !flag(keys::kAuthenticatePrompt)) {
                m_parts.warnAboutAccount();
                setFlag(keys::kAuthenticatePrompt, true);
            }
        }
        ticket->release();
    };
    switch (step) {
    case Step::Zone:
        service->createZone(done);
        break;
    case Step::ZoneSubscription:
        service->createZoneSubscription(done);
        break;
    case Step::ShareSubscription:
        service->createShareSubscription(done);
        break;
    }
}

void CloudSetupFlow::resetForNewUser(bool changedAccount)
{
    fnd::UserDefaults &d = *m_parts.defaults;
    d.removeObjectForKey(keys::kFatalError);
    for (const QString &key :
        { keys::kZoneCreated, keys::kZoneSubscriptionCreated, keys::kShareSubscriptionCreated })
        d.setBool(false, key);
    for (const QString &key : { keys::kModifyRecordsOpId, keys::kModifyRecordsShare,
             keys::kModifyRecordsOpCache, keys::kPrevServerChangeToken, keys::kPrevServerSharedChangeToken,
             keys::kChangedShareZones, keys::kFailedFetches, keys::kFailedFetchesShare })
        d.removeObjectForKey(key);
    const QVariantMap all = d.dictionaryRepresentation();
    // Tokens kept under a prefix cannot be listed by name, so the keys are searched. The loop
    // walks a copy of the defaults, which lets it remove entries as it goes.
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it.key().startsWith(keys::kSharedTokenPrefix))
            d.removeObjectForKey(it.key());
    }
    // After a fatal error with the same account there is nothing to ask, so no mark is set; one
    // from an earlier change stays.
    if (changedAccount)
        d.setBool(true, keys::kAccountChangePending);
    m_fetchFailures = 0;
    needsFetchRecordChangesAfterAppLaunch = true;
    d.synchronize();
}

void CloudSetupFlow::refreshCurrentUser(std::function<void(const CloudError &)> done)
{
    std::shared_ptr<CloudRecordService> service = m_parts.service();
    if (!service) {
        done(CloudError::of(CloudError::NotAuthenticated, QStringLiteral("no account")));
        return;
    }
    service->fetchUserRecordID([this, done = std::move(done)](const QString &name, const CloudError &error) {
        fnd::UserDefaults &d = *m_parts.defaults;
        const bool fatal = d.boolForKey(keys::kFatalError);
        // An ordinary error ends the check without a reset. After a fatal error the reset goes
        // ahead even if the service gave no name.
        if (error.isError() && !fatal) {
            if (error.code == CloudError::NotAuthenticated)
                d.removeObjectForKey(keys::kCurrentUser);
            done(error);
            return;
        }
        const QString saved = d.stringForKey(keys::kCurrentUser);
        // Both names must be known: a first sign-in has no saved name and does not count as a
        // change.
        const bool changed = !name.isEmpty() && !saved.isEmpty() && name != saved;
        const auto remember = [this, name] {
            if (!name.isEmpty()) {
                m_parts.defaults->setObject(name, keys::kCurrentUser);
                if (m_parts.signedIn)
                    m_parts.signedIn(name);
            } else {
                m_parts.defaults->removeObjectForKey(keys::kCurrentUser);
            }
            m_parts.defaults->synchronize();
        };
        if (!fatal && !changed) {
            done(error);
            remember();
            return;
        }
        qCInfo(lcFlow, "the account changed or the last run failed: starting over");
        resetForNewUser(changed);
        // A failed wipe is reported in place of the user check's own error, because old records
        // may then still be in the cache.
        m_parts.wipeCache([done, error](const CloudError &wipe) { done(wipe.isError() ? wipe : error); });
        remember();
    });
}

void CloudSetupFlow::refreshCloudKitAccount()
{
    if (std::shared_ptr<CloudRecordService> service = m_parts.service())
        service->accountStatus([](CloudRecordService::AccountStatus, const CloudError &) {});
}

} // namespace cloud
