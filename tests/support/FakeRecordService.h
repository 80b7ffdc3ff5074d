/*
 * Answers cloud record calls from hash tables and counters kept under one mutex, while a test
 * steers the outcomes and reads the traffic back. Typically a call takes its queued error through
 * failure(), works out its answer, then gives a completion to finish(), which posts it to the
 * callback thread or parks it while hold is on. Saved records change the store inside the call,
 * even with the completion parked, whereas the zone and follower flags change only when the
 * completion runs. Errors and scripted changes must be queued before the call they are meant for.
 */
#pragma once
// A cloud service in memory for the engine's tests: one account, the own database with its
// followers and records, deterministic change tags and tokens. Each call can be made to fail
// (the next call of that name gets the error), completions can be held back and let go one by one,
// and restart() forgets the session as a server restart would. Completions run on a callback
// thread of their own, never inside the call.
#include "platform/foundation/WorkerThread.h"
#include "sync/CloudRecordService.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

#include <deque>

namespace vltest {

class FakeRecordService : public cloud::CloudRecordService
{
public:
    FakeRecordService()
        : m_callbacks(QStringLiteral("fake service"))
    {
    }
    // m_callbacks is declared first and so destroyed last; stopping it here ends the thread while
    // the lock and flags that completions use still exist. Completions still parked are dropped
    // without being called.
    ~FakeRecordService() override { m_callbacks.stop(); }

    // --- Test controls ----------------------------------------------------------------------------
    void failNext(const QString &call, int code)
    {
        QMutexLocker locker(&m_lock);
        // Errors queue up per call name, so two failNext for "saveRecords" fail the next two saves
        // and the third goes through. The name must equal the string the method passes to
        // failure().
        m_failures[call].push_back(cloud::CloudError::of(code, call + " failed"));
    }
    void setUser(const QString &name)
    {
        QMutexLocker locker(&m_lock);
        m_user = name;
    }
    // Switching hold off does not let go what is already parked; each parked completion still
    // needs its releaseOne(). Later calls then post directly and can overtake the parked ones.
    void hold(bool held)
    {
        QMutexLocker locker(&m_lock);
        m_hold = held;
    }
    // The calls waiting for their completion, oldest first.
    QStringList held()
    {
        QMutexLocker locker(&m_lock);
        QStringList names;
        for (const auto &h : m_held)
            names.append(h.first);
        return names;
    }
    // Lets the oldest held completion go.
    void releaseOne()
    {
        std::function<void()> next;
        {
            QMutexLocker locker(&m_lock);
            if (m_held.empty())
                return;
            next = std::move(m_held.front().second);
            m_held.pop_front();
        }
        // Posted outside the lock and without going through finish(), so it runs even while hold
        // is still on.
        m_callbacks.post(std::move(next));
    }
    bool zoneExists()
    {
        QMutexLocker locker(&m_lock);
        return m_zone;
    }
    bool following()
    {
        QMutexLocker locker(&m_lock);
        return m_following;
    }
    // The next fetchChanges answers these, in order, before it answers everything it holds.
    void queueChanges(const cloud::RecordChanges &changes, const cloud::CloudError &error = {})
    {
        QMutexLocker locker(&m_lock);
        m_scripted.emplace_back(changes, error);
    }
    // A record the server holds (fetchRecords finds it).
    void putRecord(const CloudRecord &record)
    {
        QMutexLocker locker(&m_lock);
        // Stored with the tag it came with and without advancing m_revisions, so a later save of
        // this name must carry that same tag.
        m_records.insert(record.recordName, record);
    }
    // The token of every fetchChanges and the names of every fetchRecords, oldest first.
    QList<QByteArray> tokensAsked()
    {
        QMutexLocker locker(&m_lock);
        return m_tokensAsked;
    }
    QList<QStringList> fetchBatches()
    {
        QMutexLocker locker(&m_lock);
        return m_fetchBatches;
    }
    void push()
    {
        std::function<void()> handler;
        {
            QMutexLocker locker(&m_lock);
            // The handler is copied under the lock and posted after it. A push ignores hold, and
            // without a handler nothing happens.
            handler = m_push;
        }
        if (handler)
            m_callbacks.post(handler);
    }

    // --- The service --------------------------------------------------------------------------------
    void fetchUserRecordID(std::function<void(const QString &, const cloud::CloudError &)> done) override
    {
        const cloud::CloudError error = failure("fetchUserRecordID");
        QString user;
        {
            QMutexLocker locker(&m_lock);
            // The name is fixed at the time of the call: setUser() during a held completion does
            // not change its answer.
            user = error.isError() ? QString() : m_user;
        }
        finish("fetchUserRecordID", [done, user, error] { done(user, error); });
    }
    void accountStatus(std::function<void(AccountStatus, const cloud::CloudError &)> done) override
    {
        finish("accountStatus", [done] { done(Available, {}); });
    }
    void createZone(std::function<void(const cloud::CloudError &)> done) override
    {
        const cloud::CloudError error = failure("createZone");
        // The flag is set by the completion, just before done runs, so zoneExists() stays false
        // while the call is held and the callback already sees true.
        finish("createZone", [this, done, error] {
            if (!error.isError()) {
                QMutexLocker locker(&m_lock);
                m_zone = true;
            }
            done(error);
        });
    }
    void createZoneSubscription(std::function<void(const cloud::CloudError &)> done) override
    {
        const cloud::CloudError error = failure("createZoneSubscription");
        finish("createZoneSubscription", [this, done, error] {
            if (!error.isError()) {
                QMutexLocker locker(&m_lock);
                m_following = true;
            }
            done(error);
        });
    }
    void createShareSubscription(std::function<void(const cloud::CloudError &)> done) override
    {
        const cloud::CloudError error = failure("createShareSubscription");
        finish("createShareSubscription", [done, error] { done(error); });
    }
    void discoverUserIdentity(const QString &recordName,
        std::function<void(const QVariantMap &, const cloud::CloudError &)> done) override
    {
        const cloud::CloudError error = failure("discoverUserIdentity");
        finish("discoverUserIdentity", [done, recordName, error] {
            if (error.isError())
                return done({}, error);
            // The display name is the part before the first '@': "ann@host" gives "ann", and a
            // name without '@' is given whole.
            done({ { "id", recordName }, { "name", recordName.section('@', 0, 0) } }, {});
        });
    }
    void saveRecords(const QList<CloudRecord> &records, cloud::CloudDatabase, const QString &op,
        std::function<void(const QList<CloudRecord> &, const cloud::CloudError &)> done) override
    {
        cloud::CloudError error = failure("saveRecords");
        QList<CloudRecord> saved;
        {
            QMutexLocker locker(&m_lock);
            // Logged before the outcome is known, so sent() also lists failed saves, with the tags
            // as the caller sent them.
            m_sent.append({ records, op });
        }
        if (!error.isError()) {
            QMutexLocker locker(&m_lock);
            cloud::CloudError partial = cloud::CloudError::of(cloud::CloudError::PartialFailure);
            // A copy is taken because the tag and batch are rewritten below. Records are judged
            // one by one: a conflict skips its record and the others are still stored.
            for (CloudRecord record : records) {
                const auto held = m_records.constFind(record.recordName);
                const QString known = held == m_records.constEnd() ? QString() : held->changeTag;
                // A save must name the tag the server holds, and an unknown record must come with
                // an empty one. If the store holds "1-fake", sending "1-fake" is accepted, while
                // an empty tag is a conflict. A name twice in one batch with the same tag
                // conflicts the second time, as the first has already moved the tag on.
                if (known != record.changeTag) {
                    partial.itemErrors.insert(
                        record.recordName, cloud::CloudError::of(cloud::CloudError::ServerRecordChanged));
                    continue;
                }
                record.changeTag = QString("%1-fake").arg(++m_revisions);
                record.batch = op;
                // A deletion leaves no trace in the store, so creating the name again needs an
                // empty tag. The deleted record is still reported among the saved ones, with its
                // new tag.
                if (record.deleted)
                    m_records.remove(record.recordName);
                else
                    m_records.insert(record.recordName, record);
                saved.append(record);
            }
            // The partial error replaces success only when some record was refused; saved then
            // still carries the accepted ones.
            if (!partial.itemErrors.isEmpty())
                error = partial;
        }
        finish("saveRecords", [done, saved, error] { done(saved, error); });
    }
    // Every saveRecords call: the records sent and the batch's name.
    QList<std::pair<QList<CloudRecord>, QString>> sent()
    {
        QMutexLocker locker(&m_lock);
        return m_sent;
    }
    // The records the server holds.
    QHash<QString, CloudRecord> records()
    {
        QMutexLocker locker(&m_lock);
        return m_records;
    }
    void fetchRecords(const QStringList &names, cloud::CloudDatabase,
        std::function<void(const QList<CloudRecord> &, const cloud::CloudError &)> done) override
    {
        QList<CloudRecord> found;
        {
            QMutexLocker locker(&m_lock);
            // Logged even when the call is about to fail, so retries show up as further batches.
            m_fetchBatches.append(names);
        }
        cloud::CloudError error = failure("fetchRecords");
        if (!error.isError()) {
            QMutexLocker locker(&m_lock);
            cloud::CloudError partial = cloud::CloudError::of(cloud::CloudError::PartialFailure);
            for (const QString &name : names) {
                // Asking for "a" and "b" when only "a" is held answers "a" along with a partial
                // failure naming "b" as unknown.
                if (m_records.contains(name))
                    found.append(m_records.value(name));
                else
                    partial.itemErrors.insert(name, cloud::CloudError::of(cloud::CloudError::UnknownItem));
            }
            if (!partial.itemErrors.isEmpty())
                error = partial;
        }
        finish("fetchRecords", [done, found, error] { done(found, error); });
    }
    void fetchChanges(cloud::CloudDatabase, const QByteArray &token,
        std::function<void(const cloud::RecordChanges &, const cloud::CloudError &)> done) override
    {
        cloud::CloudError error = failure("fetchChanges");
        cloud::RecordChanges changes;
        bool scripted = false;
        {
            QMutexLocker locker(&m_lock);
            m_tokensAsked.append(token);
            if (!m_scripted.empty()) {
                changes = m_scripted.front().first;
                // A failNext error wins over the scripted one, but the scripted entry is used up
                // all the same and its changes are delivered with the error.
                if (!error.isError())
                    error = m_scripted.front().second;
                m_scripted.pop_front();
                scripted = true;
            }
            if (!scripted) {
                // The token is only logged, not used to narrow the answer: the whole store comes
                // back each time, and removed records are simply absent.
                changes.changed = m_records.values();
                changes.token = QByteArray::number(m_revisions);
            }
        }
        finish("fetchChanges", [done, changes, error] { done(changes, error); });
    }
    void setPushHandler(std::function<void()> handler) override
    {
        QMutexLocker locker(&m_lock);
        m_push = std::move(handler);
    }

private:
    // Takes the oldest queued error for this call, or none. It locks m_lock itself, and a QMutex
    // is not recursive by default, so callers must not hold the lock here or in finish().
    cloud::CloudError failure(const QString &call)
    {
        QMutexLocker locker(&m_lock);
        auto it = m_failures.find(call);
        if (it == m_failures.end() || it->empty())
            return {};
        cloud::CloudError error = it->front();
        it->pop_front();
        return error;
    }
    void finish(const QString &call, std::function<void()> completion)
    {
        {
            QMutexLocker locker(&m_lock);
            if (m_hold) {
                m_held.emplace_back(call, std::move(completion));
                return;
            }
        }
        m_callbacks.post(std::move(completion));
    }

    fnd::WorkerThread m_callbacks;
    QMutex m_lock;
    QString m_user = QStringLiteral("me@http://127.0.0.1:5984");
    QHash<QString, std::deque<cloud::CloudError>> m_failures;
    bool m_hold = false;
    std::deque<std::pair<QString, std::function<void()>>> m_held;
    bool m_zone = false;
    bool m_following = false;
    QHash<QString, CloudRecord> m_records;
    // One counter for all records, raised once per accepted record. Three accepted saves from the
    // start give the tags "1-fake" to "3-fake", and the next unscripted fetchChanges answers the
    // token "3".
    int m_revisions = 0;
    std::deque<std::pair<cloud::RecordChanges, cloud::CloudError>> m_scripted;
    QList<QByteArray> m_tokensAsked;
    QList<std::pair<QList<CloudRecord>, QString>> m_sent;
    QList<QStringList> m_fetchBatches;
    std::function<void()> m_push;
};

} // namespace vltest
