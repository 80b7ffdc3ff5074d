/*
 * Speaks CouchDB's HTTP API for one account and turns the answers into records, change lists and
 * cloud errors. Requests other than the sign-in go through call, which signs in first and repeats
 * the request once if the session has expired; send and sendChecked add the lifetime and status
 * checks on top. The sign-in state, the admin role, the marker and the follow position are shared
 * by these steps without a lock, because everything runs on one thread. Callbacks hold weak
 * pointers, so the session must be owned by a shared_ptr. A marker has to be read before a change
 * token can be checked or written.
 */
#include "sync/CouchSession.h"

#include "platform/foundation/Uuid.h"
#include "sync/CouchDocument.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimer>

namespace cloud {

namespace {

Q_LOGGING_CATEGORY(lcCouch, "vellorance.sync.couch")

const QString kMarkerId = QStringLiteral("vl-db");
// Sent to the server as the limit and compared with the rows received to tell whether more are
// waiting, so both uses must share this value.
constexpr int kChangesPage = 200;

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Gives a sequence as text for the since parameter, as servers write it either as a string or as a
// number. A string passes unchanged. A number goes through qint64, so 1234567 becomes "1234567"
// and not "1.23457e+06". Anything else, such as a missing value, becomes "0", the start of the
// database.
QString seqText(const QJsonValue &seq)
{
    if (seq.isString())
        return seq.toString();
    if (seq.isDouble())
        return QString::number(qint64(seq.toDouble()));
    return QStringLiteral("0");
}

// For an answer whose status was good but whose JSON lacks the expected shape.
CloudError badAnswer()
{
    return CloudError::of(CloudError::Internal, QStringLiteral("the server's answer cannot be read"));
}

} // namespace

// Sends nothing yet: weak_from_this yields an empty pointer until a shared_ptr owns the session.
// m_timers is a plain QObject that serves as the context of the follow timer.
CouchSession::CouchSession(
    const CouchAccount &account, int requestMs, int followMs, int retryFollowMs, std::function<void()> push)
    : m_account(account)
    , m_requestMs(requestMs)
    , m_followMs(followMs)
    , m_retryFollowMs(retryFollowMs)
    , m_push(std::move(push))
    , m_http(std::make_unique<CouchHttp>(account.server))
    , m_timers(std::make_unique<QObject>())
{
}

CouchSession::~CouchSession()
{
    shutDown();
}

// May run twice, first from the owner and then from the destructor; the second run finds nothing
// left to cancel.
void CouchSession::shutDown()
{
    m_stopped = true;
    // Cleared, along with the timers, before the abort: the aborted poll's completion checks both
    // and would otherwise schedule another poll.
    m_following = false;
    // Destroying the context object cancels a pending follow timer.
    m_timers.reset();
    if (m_http)
        m_http->abortAll();
}

// The rest is appended as it stands, so it must be empty or begin with a slash or a query-safe
// path already encoded by the caller.
QString CouchSession::dbPath(const QString &rest) const
{
    return QLatin1Char('/') + m_account.databaseName() + rest;
}

// Turns a reply into an error, or into an empty CloudError for any 2xx. ownDatabase changes the
// meaning of 404 alone: the user's database is gone, or else just one item is missing. Statuses
// with a special meaning for one request, such as 409 or 412, must be handled by the caller first,
// since here they end as Internal.
CloudError CouchSession::statusError(const Reply &reply, bool ownDatabase) const
{
    if (reply.status == 0)
        return reply.transport;
    if (reply.status >= 200 && reply.status < 300)
        return {};
    switch (reply.status) {
    case 401:
    case 403:
        return CloudError::of(CloudError::NotAuthenticated, QStringLiteral("the server refused the account"));
    case 404:
        if (ownDatabase)
            return CloudError::of(CloudError::UserDeletedZone, QStringLiteral("the own database is gone"));
        return CloudError::of(CloudError::UnknownItem, QStringLiteral("not found"));
    case 429:
    case 503: {
        CloudError error = CloudError::of(CloudError::RateLimited, QStringLiteral("the server asks to wait"));
        // The wait is kept between one second and one hour: a reply without a delay (0) gives 1,
        // and 7200 gives 3600.
        error.retryAfterSeconds = std::clamp(reply.retryAfterSeconds, 1, 3600);
        return error;
    }
    case 500:
    case 502:
    case 504:
        return CloudError::of(CloudError::ConnectionInterrupted, QStringLiteral("the server failed"));
    default:
        return CloudError::of(CloudError::Internal, QStringLiteral("HTTP %1").arg(reply.status));
    }
}

// Answers at once, before returning, when the account is incomplete or the session is already
// signed in; otherwise it answers when the server does. It uses m_http directly because call
// itself begins with signIn and would recurse.
void CouchSession::signIn(Done done)
{
    if (!m_account.isComplete()) {
        done(CloudError::of(CloudError::NotAuthenticated, QStringLiteral("no account")));
        return;
    }
    if (m_signedIn) {
        done({});
        return;
    }
    const QByteArray body = json(
        { { QStringLiteral("name"), m_account.user }, { QStringLiteral("password"), m_account.password } });
    std::weak_ptr<CouchSession> weak = weak_from_this();
    m_http->send(
        "POST", QStringLiteral("/_session"), body,
        [weak, done = std::move(done)](const Reply &reply) {
            auto self = weak.lock();
            if (!self) {
                done(CloudError::of(CloudError::NetworkFailure));
                return;
            }
            // Handled before statusError to give a clearer message: on this request a 401 means
            // wrong credentials, not an expired session.
            if (reply.status == 401) {
                done(CloudError::of(
                    CloudError::NotAuthenticated, QStringLiteral("the name or password is wrong")));
                return;
            }
            // Passes false because the path is not in the own database, so a 404 here must not be
            // reported as UserDeletedZone.
            CloudError error = self->statusError(reply, false);
            if (error.isError()) {
                done(error);
                return;
            }
            // A good status is not enough. A body that is not JSON parses to an empty object, has
            // no "ok", and is refused here.
            const QJsonObject answer = reply.json().object();
            if (!answer.value(QStringLiteral("ok")).toBool()) {
                done(badAnswer());
                return;
            }
            // Remembers only that a sign-in worked; the cookie can expire later, which call
            // notices by a 401. The roles are read anew with each sign-in and decide whether
            // ensureDatabase may create the database.
            self->m_signedIn = true;
            self->m_admin
                = answer.value(QStringLiteral("roles")).toArray().contains(QStringLiteral("_admin"));
            done({});
        },
        m_requestMs);
}

// Signs in if needed, sends, and on a 401 signs in and sends once more. For an expired session the
// path is: request, 401, POST to /_session, the same request again. HTTP errors are not judged
// here; done gets the reply as it came. A timeoutMs of zero or less selects the usual request
// limit.
void CouchSession::call(const QByteArray &method, const QString &path, const QByteArray &body,
    std::function<void(const Reply &)> done, const QString &query, int timeoutMs)
{
    std::weak_ptr<CouchSession> weak = weak_from_this();
    const int timeout = timeoutMs > 0 ? timeoutMs : m_requestMs;
    // Holds its own copies of the request's parts, because the same request may have to go out
    // twice.
    auto send = [weak, method, path, body, query, timeout](std::function<void(const Reply &)> then) {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_http->send(method, path, body, std::move(then), timeout, query);
    };
    // A failed sign-in answers as the request would have: 401 for a refused account.
    const auto signInFailed = [](const CloudError &error) {
        // Any other sign-in error becomes status 0 with that error as the transport, and
        // statusError returns it unchanged. A RateLimited sign-in thus keeps its code and its
        // waiting time.
        Reply failed;
        failed.status = error.code == CloudError::NotAuthenticated ? 401 : 0;
        failed.transport = error;
        return failed;
    };
    signIn([weak, send, signInFailed, done = std::move(done)](const CloudError &error) mutable {
        if (error.isError())
            return done(signInFailed(error));
        send([weak, send, signInFailed, done = std::move(done)](const Reply &reply) mutable {
            auto self = weak.lock();
            if (reply.status != 401 || !self) {
                done(reply);
                return;
            }
            // An expired session: sign in once more and send again.
            self->m_signedIn = false;
            // The flag had to be cleared first, or signIn would report success at once without a
            // request.
            self->signIn([send, signInFailed, done = std::move(done)](const CloudError &again) mutable {
                if (again.isError())
                    return done(signInFailed(again));
                // The caller's callback is passed directly this time, so a second 401 reaches the
                // caller instead of starting a loop.
                send(std::move(done));
            });
        });
    });
}

// Hands the live session to then, so that callers need not lock a weak pointer themselves. failed
// is called here only when the session is gone; replies with an error status, and transport
// failures, still go to then.
void CouchSession::send(const QByteArray &method, const QString &path, const QByteArray &body, Done failed,
    Then then, const QString &query, int timeoutMs)
{
    std::weak_ptr<CouchSession> weak = weak_from_this();
    call(
        method, path, body,
        [weak, failed = std::move(failed), then = std::move(then)](const Reply &reply) {
            auto self = weak.lock();
            if (!self)
                return failed(CloudError::of(CloudError::NetworkFailure));
            then(*self, reply);
        },
        query, timeoutMs);
}

// As send, but then sees 2xx replies only and everything else goes to failed. Use send where a
// status such as 404 is an expected answer.
void CouchSession::sendChecked(const QByteArray &method, const QString &path, const QByteArray &body,
    bool ownDatabase, Done failed, Then then, const QString &query)
{
    send(
        method, path, body, failed,
        [ownDatabase, failed, then = std::move(then)](CouchSession &self, const Reply &reply) {
            const CloudError error = self.statusError(reply, ownDatabase);
            if (error.isError())
                return failed(error);
            then(self, reply);
        },
        query);
}

// Reads the uuid that names this incarnation of the database into m_marker, writing a new one if
// there is none. It must succeed before m_marker is used in a token.
void CouchSession::ensureMarker(Done done)
{
    send("GET", dbPath(QLatin1Char('/') + kMarkerId), {}, done,
        [done](CouchSession &self, const Reply &reply) {
            if (reply.status == 200) {
                const QString uuid = reply.json().object().value(QStringLiteral("uuid")).toString();
                // A marker document without a uuid is reported and not replaced.
                if (uuid.isEmpty())
                    return done(badAnswer());
                self.m_marker = uuid;
                return done({});
            }
            // A 404 can mean a missing marker or a missing database. Both lead to the PUT, which
            // gets another 404 if the database is missing and then reports UserDeletedZone.
            if (reply.status != 404)
                return done(self.statusError(reply, true));
            // The document carries no _rev, so the server refuses it with 409 if a marker already
            // exists and never overwrites one.
            const QByteArray marker = json({ { QStringLiteral("uuid"), fnd::Uuid::createString() } });
            self.send("PUT", self.dbPath(QLatin1Char('/') + kMarkerId), marker, done,
                [done](CouchSession &self, const Reply &put) {
                    // If two devices both see 404 and both write, one gets 201 and the other 409.
                    // Each then reads the marker again, so both end with the same uuid.
                    if (put.status == 409 || (put.status >= 200 && put.status < 300))
                        return self.ensureMarker(done); // read back what the server kept
                    done(self.statusError(put, true));
                });
        });
}

// Makes sure the database and its marker exist. An existing database goes straight to the marker;
// a missing one is created, given its access rules and then marked.
void CouchSession::ensureDatabase(Done done)
{
    send("GET", dbPath(), {}, done, [done](CouchSession &self, const Reply &reply) {
        if (reply.status == 200)
            return self.ensureMarker(done);
        if (reply.status != 404)
            return done(self.statusError(reply, true));
        const QString name = self.m_account.databaseName();
        // m_admin is current here, because the GET above has already passed through the sign-in.
        if (!self.m_admin) {
            qCWarning(lcCouch, "the database %s is missing; a server administrator must create it",
                qPrintable(name));
            return done(CloudError::of(CloudError::ZoneNotFound, name));
        }
        self.send("PUT", self.dbPath(), {}, done, [done](CouchSession &self, const Reply &made) {
            // 412 means the database already exists, for example because another device made it
            // since the GET, and counts as success like 201 and 202.
            if (made.status != 201 && made.status != 202 && made.status != 412)
                return done(self.statusError(made, false));
            // Access lists match the login name, so this is the account's user and not its record
            // name.
            const QJsonObject names { { QStringLiteral("names"), QJsonArray { self.m_account.user } },
                { QStringLiteral("roles"), QJsonArray() } };
            const QJsonObject security { { QStringLiteral("members"), names },
                { QStringLiteral("admins"),
                    QJsonObject { { QStringLiteral("names"), QJsonArray() },
                        { QStringLiteral("roles"), QJsonArray() } } } };
            // The rules are written before the marker, so a failure here ends the chain without
            // one.
            self.sendChecked("PUT", self.dbPath(QStringLiteral("/_security")), json(security), true, done,
                [done](CouchSession &self, const Reply &) { self.ensureMarker(done); });
        });
    });
}

// Starts the poll at the database's present end, so only later changes cause a push. A call while
// following already runs succeeds without starting a second poll.
void CouchSession::startFollowing(Done done)
{
    sendChecked("GET", dbPath(), {}, true, done, [done](CouchSession &self, const Reply &reply) {
        const QJsonValue seq = reply.json().object().value(QStringLiteral("update_seq"));
        if (!self.m_following) {
            self.m_following = true;
            self.m_followSince = seq;
            self.follow();
        }
        done({});
    });
}

// Makes one long poll; its completion schedules the next through a timer, so there is one poll at
// a time.
void CouchSession::follow()
{
    if (!m_following || m_stopped || !m_timers)
        return;
    std::weak_ptr<CouchSession> weak = weak_from_this();
    // Shared with the completion, which runs long after this function has returned.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    // The server is asked to hold the poll as long as our own limit lasts. The sequence is
    // percent-encoded because it may be any text the server chose.
    const QString query = QStringLiteral("feed=longpoll&timeout=%1&since=%2")
                              .arg(m_followMs)
                              .arg(QString::fromLatin1(QUrl::toPercentEncoding(seqText(m_followSince))));
    call(
        "GET", dbPath(QStringLiteral("/_changes")), {},
        [weak, started](const Reply &reply) {
            auto self = weak.lock();
            if (!self || !self->m_following || !self->m_timers)
                return;
            int delay = 0;
            if (reply.status == 200) {
                const QJsonObject answer = reply.json().object();
                const QJsonValue last = answer.value(QStringLiteral("last_seq"));
                // Without a usable last_seq the old position stays, so no change is skipped.
                if (!last.isUndefined() && !last.isNull())
                    self->m_followSince = last;
                // An empty result is just the server's own timeout and causes no push. The push
                // carries no data; the receiver has to fetch the changes with its own token.
                if (!answer.value(QStringLiteral("results")).toArray().isEmpty() && self->m_push)
                    self->m_push();
            } else if (reply.status == 0 && started->elapsed() >= self->m_followMs - 1000) {
                // With a limit of 60000 ms, a transport failure after 59000 ms or more counts as
                // the limit running out. One after 5000 ms is a real failure and waits for
                // m_retryFollowMs.
                delay = 0; // our own time limit: ask again
            } else {
                delay = self->m_retryFollowMs; // a failure: poll again later
            }
            // Even a delay of 0 goes through the event loop, so polls do not nest on the stack.
            // With m_timers as context, shutDown cancels the timer.
            QTimer::singleShot(delay, self->m_timers.get(), [weak] {
                if (auto self = weak.lock())
                    self->follow();
            });
        },
        query, m_followMs);
}

// Looks up the user named in front of the server part of a record name and answers with id, name,
// email and phone.
void CouchSession::identity(
    const QString &recordName, std::function<void(const QVariantMap &, const CloudError &)> done)
{
    const qsizetype schemeAt = recordName.indexOf(QLatin1String("://"));
    const qsizetype at = schemeAt < 0 ? -1 : recordName.lastIndexOf(QLatin1Char('@'), schemeAt);
    // Refuses a record name with no "@" before the scheme (-1) and one with an empty user name
    // (0).
    if (at <= 0)
        return done({}, CloudError::of(CloudError::UnknownItem, QStringLiteral("not a user record name")));
    const QString name = recordName.left(at);
    // The whole document id is encoded as one path segment, its colon becoming %3A.
    const QString path = QStringLiteral("/_users/")
        + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("org.couchdb.user:") + name));
    const auto failed = [done](const CloudError &error) { done({}, error); };
    // Passes false, so an unknown user gives UnknownItem and not UserDeletedZone.
    sendChecked("GET", path, {}, false, failed, [recordName, name, done](CouchSession &, const Reply &reply) {
        const QJsonObject user = reply.json().object();
        QString shown = user.value(QStringLiteral("fullname")).toString();
        // Falls back from the full name to the document's name, and to the name taken from the
        // record name if that is not a string.
        if (shown.isEmpty())
            shown = user.value(QStringLiteral("name")).toString(name);
        done({ { QStringLiteral("id"), recordName }, { QStringLiteral("name"), shown },
                 { QStringLiteral("email"), user.value(QStringLiteral("email")).toString() },
                 { QStringLiteral("phone"), user.value(QStringLiteral("phone")).toString() } },
            {});
    });
}

// Saves all records in one request, in which each can succeed or fail by itself. On a
// PartialFailure the callback also gets the records that were saved, so a caller must look at
// both.
void CouchSession::save(const QList<CloudRecord> &records, const QString &op,
    std::function<void(const QList<CloudRecord> &, const CloudError &)> done)
{
    QJsonArray docs;
    // The answer's rows hold an id and a revision but no content, so the records are kept here to
    // build the result.
    QHash<QString, CloudRecord> byName;
    for (const CloudRecord &record : records) {
        QString why;
        const QJsonObject doc = CouchDocument::toDocument(record, op, &why);
        // One record that cannot be converted fails the whole save before anything is sent.
        if (doc.isEmpty())
            return done({}, CloudError::of(CloudError::Internal, why));
        docs.append(doc);
        byName.insert(record.recordName, record);
    }
    const auto failed = [done](const CloudError &error) { done({}, error); };
    sendChecked("POST", dbPath(QStringLiteral("/_bulk_docs")), json({ { QStringLiteral("docs"), docs } }),
        true, failed, [byName, done](CouchSession &, const Reply &reply) {
            const QJsonDocument answer = reply.json();
            if (!answer.isArray())
                return done({}, badAnswer());
            QList<CloudRecord> saved;
            CloudError partial
                = CloudError::of(CloudError::PartialFailure, QStringLiteral("some records failed"));
            for (const QJsonValue &item : answer.array()) {
                const QJsonObject row = item.toObject();
                const QString id = row.value(QStringLiteral("id")).toString();
                if (!byName.contains(id))
                    continue;
                if (row.value(QStringLiteral("ok")).toBool() || row.contains(QStringLiteral("rev"))) {
                    CloudRecord record = byName.value(id);
                    // The new revision must go into the next save of this record, or the server
                    // will answer with a conflict.
                    record.changeTag = row.value(QStringLiteral("rev")).toString();
                    saved.append(record);
                } else if (row.value(QStringLiteral("error")).toString() == QLatin1String("conflict")) {
                    // The server holds a newer revision; the other records of the request are not
                    // affected.
                    partial.itemErrors.insert(id, CloudError::of(CloudError::ServerRecordChanged));
                } else {
                    partial.itemErrors.insert(id, CloudError::of(CloudError::Internal));
                }
            }
            done(saved, partial.itemErrors.isEmpty() ? CloudError() : partial);
        });
}

// Fetches documents by name in one request. Names that are missing or unreadable become item
// errors next to the records that were found.
void CouchSession::fetch(
    const QStringList &names, std::function<void(const QList<CloudRecord> &, const CloudError &)> done)
{
    const QJsonObject body { { QStringLiteral("keys"), QJsonArray::fromStringList(names) },
        { QStringLiteral("include_docs"), true } };
    const auto failed = [done](const CloudError &error) { done({}, error); };
    sendChecked("POST", dbPath(QStringLiteral("/_all_docs")), json(body), true, failed,
        [done](CouchSession &, const Reply &reply) {
            const QJsonValue rows = reply.json().object().value(QStringLiteral("rows"));
            if (!rows.isArray())
                return done({}, badAnswer());
            QList<CloudRecord> found;
            CloudError partial
                = CloudError::of(CloudError::PartialFailure, QStringLiteral("some records failed"));
            for (const QJsonValue &item : rows.toArray()) {
                const QJsonObject row = item.toObject();
                const QString key = row.value(QStringLiteral("key")).toString();
                const QJsonValue doc = row.value(QStringLiteral("doc"));
                // A name the server does not know comes back as a row with "error", and a deleted
                // document as a row whose doc is null.
                if (row.contains(QStringLiteral("error")) || !doc.isObject()) {
                    partial.itemErrors.insert(key, CloudError::of(CloudError::UnknownItem));
                    continue;
                }
                const CouchDocument::Read read = CouchDocument::fromDocument(doc.toObject());
                // A readable document marked deleted counts as not found; one that gives no record
                // is Internal, with the reader's reason.
                if (!read.record || read.deleted)
                    partial.itemErrors.insert(key,
                        CloudError::of(
                            read.record ? CloudError::UnknownItem : CloudError::Internal, read.error));
                else
                    found.append(*read.record);
            }
            done(found, partial.itemErrors.isEmpty() ? CloudError() : partial);
        });
}

// Fetches one page of changes after the token, in three requests: the marker, the database's end,
// then the changes. An empty token starts from the beginning. Since ensureMarker writes a missing
// marker, this call can also write to the database.
void CouchSession::changes(
    const QByteArray &token, std::function<void(const RecordChanges &, const CloudError &)> done)
{
    const QJsonObject start = QJsonDocument::fromJson(token).object();
    std::weak_ptr<CouchSession> weak = weak_from_this();
    // The marker first: a database made again has another one, and the token means nothing there.
    ensureMarker([weak, start, token, done = std::move(done)](const CloudError &markerError) {
        auto self = weak.lock();
        if (!self)
            return done({}, CloudError::of(CloudError::NetworkFailure));
        if (markerError.isError())
            return done({}, markerError);
        // A token that cannot be parsed has an empty uuid, which never equals the marker, so it
        // too is reported as expired.
        if (!token.isEmpty() && start.value(QStringLiteral("uuid")).toString() != self->m_marker)
            return done({},
                CloudError::of(
                    CloudError::ChangeTokenExpired, QStringLiteral("the database was made again")));
        const auto failed = [done](const CloudError &error) { done({}, error); };
        self->sendChecked("GET", self->dbPath(), {}, true, failed,
            [start, token, done, failed](CouchSession &self, const Reply &info) {
                const QJsonValue end = info.json().object().value(QStringLiteral("update_seq"));
                const QJsonValue since = start.value(QStringLiteral("seq"));
                // Only numeric sequences can be compared; text ones skip this check. A token at
                // 900 in a database that ends at 350 is expired, as nothing up to 900 would be
                // reported to it.
                if (!token.isEmpty() && since.isDouble() && end.isDouble()
                    && since.toDouble() > end.toDouble())
                    return done({},
                        CloudError::of(
                            CloudError::ChangeTokenExpired, QStringLiteral("the token is past the end")));
                const QString query = QStringLiteral("include_docs=true&limit=%1&since=%2")
                                          .arg(kChangesPage)
                                          .arg(QString::fromLatin1(QUrl::toPercentEncoding(
                                              token.isEmpty() ? QStringLiteral("0") : seqText(since))));
                self.sendChecked(
                    "GET", self.dbPath(QStringLiteral("/_changes")), {}, true, failed,
                    [done](CouchSession &self, const Reply &reply) {
                        const QJsonObject answer = reply.json().object();
                        const QJsonValue results = answer.value(QStringLiteral("results"));
                        if (!results.isArray())
                            return done({}, badAnswer());
                        RecordChanges out;
                        int unreadable = 0;
                        for (const QJsonValue &item : results.toArray()) {
                            const QJsonObject row = item.toObject();
                            const QString id = row.value(QStringLiteral("id")).toString();
                            // The marker and the design documents live in the same database but
                            // are not records.
                            if (id.isEmpty() || id == kMarkerId || id.startsWith(QLatin1String("_design/")))
                                continue;
                            // Taken before the document is parsed, because for a deletion the id
                            // is all that is needed.
                            if (row.value(QStringLiteral("deleted")).toBool()) {
                                out.deleted.append(id);
                                continue;
                            }
                            const CouchDocument::Read read
                                = CouchDocument::fromDocument(row.value(QStringLiteral("doc")).toObject());
                            // Documents left out here are passed by the new token too, so they
                            // come up again only when they change.
                            if (read.record && !read.deleted)
                                out.changed.append(*read.record);
                            else
                                ++unreadable;
                        }
                        if (unreadable)
                            qCWarning(
                                lcCouch, "%d changed documents cannot be read and were left out", unreadable);
                        // last_seq is stored as the server wrote it, number or string, so that a
                        // number can still be compared on the next call.
                        out.token = json({ { QStringLiteral("uuid"), self.m_marker },
                            { QStringLiteral("seq"), answer.value(QStringLiteral("last_seq")) } });
                        // Counts the raw rows, including those skipped above, so that filtering
                        // cannot end the paging early. A page of exactly 200 rows reports more
                        // even at the end, which costs one extra fetch; 150 rows with nothing
                        // pending ends it.
                        out.moreComing = results.toArray().size() >= kChangesPage
                            || answer.value(QStringLiteral("pending")).toInt() > 0;
                        done(out, {});
                    },
                    query);
            });
    });
}

} // namespace cloud
