#pragma once
// The engine's start-up and setup flow. Before anything uploads or fetches, the own database (the
// zone), its change follower (the zone subscription) and the shared follower must exist; the flow
// makes them one success at a time through the setup gate, then runs the waiting fetch work, and
// releases the suspension held for it last. A failed step leaves its flag NO and its suspension
// held; the next continueCloudKitFlow() tries it again.
//
// continueCloudKitFlow(), first matching branch:
//   sync off / no account -> nothing;  zone missing -> createZone;  zone follower missing ->
//   createZoneSubscription;  shared follower missing -> createShareSubscription;  a long-lived
//   upload pending -> resume it;  first fetch after launch -> it;  missed records -> refetch them;
//   a fetch asked for -> it;  the held suspension -> release it.
// An upload left by the last run is settled through its journal before the first fetch; the
// missed-record refetch runs from the upload's recovery.
//
// Fetches: one at a time (a call while one runs leaves it to that one's completion). The first
// fetch after launch releases the start-up suspension when it succeeds; when it fails, a status
// check comes 10 s later, once, if it made the first error since launch. A wanted fetch that fails
// is tried again after a pause that doubles from 2 s to 5 min; after kFetchRetries failures it
// waits for the next trigger (a push, the status check, the network coming back).
//
// The current user: the service's record name is compared with the one saved; a different one (or
// a fatal error of the last run) resets the flags, every change token, the zone list, both failed
// lists and the record cache, so all is fetched again before any upload, and marks the account
// change for the user to decide on (nothing uploads until then).
//
// Thread contract: every call from any thread; the flags are atomics; the defaults are read and
// written under their own lock.
#include "sync/CloudError.h"
#include "sync/CloudRecordService.h"
#include "sync/StepGate.h"

#include <atomic>
#include <functional>
#include <memory>

namespace fnd {
class UserDefaults;
}

namespace cloud {

class SuspendCounter;
class SyncErrorLog;

class CloudSetupFlow
{
public:
    struct Parts
    {
        fnd::UserDefaults *defaults = nullptr;
        SuspendCounter *counter = nullptr;
        std::shared_ptr<StepGate> setupGate;
        SyncErrorLog *errors = nullptr;
        // The service of the account; null while there is none (then nothing is ever sent).
        std::function<std::shared_ptr<CloudRecordService>()> service;
        // False while sync cannot run (the record cache failed to open).
        std::function<bool()> available;
        std::function<void(const QString &key)> setFetchStatus; // empty: idle
        std::function<void()> warnAboutAccount; // the "not signed in" alert
        // Empties the record cache on the worker, then calls back there with the outcome.
        std::function<void(std::function<void(const CloudError &)>)> wipeCache;
        std::function<void(const QString &recordName)> signedIn; // the user answered by the service
        // The start found an account change still waiting for the user's choice (any thread).
        std::function<void()> accountChangeWaits;
        // A fetch pass; its completion gets the FetchResult (0 new data, 1 none, 2 failed).
        std::function<void(std::function<void(int result)>)> fetch;
        // Runs `fn` on the main thread after `ms` (dropped when the engine is gone).
        std::function<void(int ms, std::function<void()> fn)> after;
        std::function<void()> checkSync; // the status check (main thread)
        // Settles the upload a run that ended mid-batch left in its journal; `done` when settled.
        std::function<void(std::function<void()> done)> settleJournal;
    };

    static constexpr int kFetchRetries = 8;
    static constexpr int kFirstRetryMs = 2000;
    static constexpr int kLongestRetryMs = 5 * 60 * 1000;

    explicit CloudSetupFlow(Parts parts);

    // The start-up block's work (on the worker): one suspension, the current-user check, then one
    // suspension per step still to do, the flow and the account check.
    void start();
    void continueCloudKitFlow();
    void refreshCurrentUser(std::function<void(const CloudError &)> done);
    void refreshCloudKitAccount();

    std::atomic<bool> needsFetchLongLiveOperation { false };
    std::atomic<bool> needsFetchRecordChangesAfterAppLaunch { true };
    std::atomic<bool> needsRefetchMissedRecordIDs { false };
    std::atomic<bool> needsFetchRecordChanges { false };
    // True once the first fetch after launch went through.
    bool started() const { return !needsFetchRecordChangesAfterAppLaunch; }
    // The suspensions the flow's waiting work stands for: each setup step still to do, a pending
    // long-lived upload, the first fetch after launch and an account change waiting for the user.
    quint64 outstanding() const;
    // True while an account change waits for the user's choice.
    bool accountChangePending() const;
    // The user chose to upload to the new account: the suspension held for the choice goes.
    void acceptAccountChange();

private:
    enum class Step { Zone, ZoneSubscription, ShareSubscription };
    void queueStep(Step step);
    void runStep(Step step, StepGate::TicketPtr ticket);
    bool flag(const QString &key) const;
    void setFlag(const QString &key, bool value);
    void resetForNewUser(bool changedAccount);
    void fetchAfterLaunch();
    void fetchWanted();

    std::atomic<bool> m_fetching { false };
    std::atomic<int> m_fetchFailures { 0 };

    Parts m_parts;
};

} // namespace cloud
