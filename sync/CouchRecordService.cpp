/*
 * Carries calls from any thread over to the network thread, where a CouchSession does the work and
 * the callback is run. Each request wraps its callback in a Completion with fallback values, then
 * posts a lambda holding copies of its arguments. The session is made, used and released on that
 * thread alone, so it needs no lock. The push handler is set from other threads, and m_pushLock
 * guards it.
 */
#include "sync/CouchRecordService.h"

#include "sync/Completion.h"
#include "sync/CouchSession.h"

namespace cloud {

namespace {

CloudError gone()
{
    return CloudError::of(CloudError::NetworkFailure, QStringLiteral("the service stopped"));
}

CloudError notHere()
{
    return CloudError::of(CloudError::Internal, QStringLiteral("only the own database is served"));
}

} // namespace

CouchRecordService::CouchRecordService(const CouchAccount &account)
    : CouchRecordService(account, Timing())
{
}

CouchRecordService::CouchRecordService(const CouchAccount &account, const Timing &timing)
    : m_thread(QStringLiteral("cloud network"))
{
    // The session owns a CouchHttp, which must be made on the network thread, so it is built there
    // and not in this constructor. Its push callback holds a bare this, so the thread has to end
    // before this object does.
    m_thread.post([this, account, timing] {
        m_session = std::make_shared<CouchSession>(
            account, timing.requestMs, timing.followMs, timing.retryFollowMs, [this] { push(); });
    });
}

CouchRecordService::~CouchRecordService()
{
    // shutDown runs while m_session still holds the session, so completions called during the
    // abort can still lock their weak pointers.
    m_thread.post([this] {
        if (m_session)
            m_session->shutDown();
        m_session.reset();
    });
    // Stopped here and not left to the member destructors: m_push and m_pushLock are declared
    // after m_thread and would be destroyed before it.
    m_thread.stop();
}

void CouchRecordService::post(std::function<void(CouchSession &)> work)
{
    // Work that comes up after the session was reset is dropped uncalled.
    m_thread.post([this, work = std::move(work)] {
        if (m_session)
            work(*m_session);
    });
}

void CouchRecordService::push()
{
    // The handler is copied under the lock and called outside it, so it may call setPushHandler
    // itself without a deadlock. A replaced handler can still be running when setPushHandler
    // returns.
    std::function<void()> handler;
    {
        std::lock_guard lock(m_pushLock);
        handler = m_push;
    }
    if (handler)
        handler();
}

void CouchRecordService::setPushHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_pushLock);
    m_push = std::move(handler);
}

void CouchRecordService::fetchUserRecordID(std::function<void(const QString &, const CloudError &)> done)
{
    Completion<const QString &, const CloudError &> once(std::move(done), { QString(), gone() });
    post([once](CouchSession &session) {
        // The name comes from the account, not the server, and is handed out only once a sign-in
        // has worked.
        session.signIn([once, name = session.account().recordName()](
                           const CloudError &error) { once(error.isError() ? QString() : name, error); });
    });
}

void CouchRecordService::accountStatus(std::function<void(AccountStatus, const CloudError &)> done)
{
    Completion<AccountStatus, const CloudError &> once(std::move(done), { CouldNotDetermine, gone() });
    post([once](CouchSession &session) {
        // Answered from isComplete alone, without a request, so a wrong password still gives
        // Available.
        once(session.account().isComplete() ? Available : NoAccount, CloudError());
    });
}

void CouchRecordService::createZone(std::function<void(const CloudError &)> done)
{
    Completion<const CloudError &> once(std::move(done), { gone() });
    post([once](CouchSession &session) { session.ensureDatabase(once); });
}

void CouchRecordService::createZoneSubscription(std::function<void(const CloudError &)> done)
{
    Completion<const CloudError &> once(std::move(done), { gone() });
    post([once](CouchSession &session) { session.startFollowing(once); });
}

void CouchRecordService::createShareSubscription(std::function<void(const CloudError &)> done)
{
    // Shared notebooks are followed through the own database's membership documents.
    Completion<const CloudError &> once(std::move(done), { gone() });
    post([once](CouchSession &session) { session.signIn(once); });
}

void CouchRecordService::discoverUserIdentity(
    const QString &recordName, std::function<void(const QVariantMap &, const CloudError &)> done)
{
    Completion<const QVariantMap &, const CloudError &> once(std::move(done), { QVariantMap(), gone() });
    post([once, recordName](CouchSession &session) { session.identity(recordName, once); });
}

void CouchRecordService::saveRecords(const QList<CloudRecord> &records, CloudDatabase db, const QString &op,
    std::function<void(const QList<CloudRecord> &, const CloudError &)> done)
{
    Completion<const QList<CloudRecord> &, const CloudError &> once(
        std::move(done), { QList<CloudRecord>(), gone() });
    post([once, records, db, op](CouchSession &session) {
        // Checked inside the posted work, so that a refusal also reaches the callback on the
        // network thread.
        if (db != CloudDatabase::Private)
            return once({}, notHere());
        session.save(records, op, once);
    });
}

void CouchRecordService::fetchRecords(const QStringList &names, CloudDatabase db,
    std::function<void(const QList<CloudRecord> &, const CloudError &)> done)
{
    Completion<const QList<CloudRecord> &, const CloudError &> once(
        std::move(done), { QList<CloudRecord>(), gone() });
    post([once, names, db](CouchSession &session) {
        if (db != CloudDatabase::Private)
            return once({}, notHere());
        session.fetch(names, once);
    });
}

void CouchRecordService::fetchChanges(CloudDatabase db, const QByteArray &token,
    std::function<void(const RecordChanges &, const CloudError &)> done)
{
    Completion<const RecordChanges &, const CloudError &> once(std::move(done), { RecordChanges(), gone() });
    post([once, db, token](CouchSession &session) {
        if (db != CloudDatabase::Private)
            return once({}, notHere());
        session.changes(token, once);
    });
}

} // namespace cloud
