#pragma once
// Stand-ins around the note-service engine for tests and benchmarks: an in-memory token store, the
// engine's reports recorded (what a check answered, the rate limit, the notebooks given up, the
// link map), and the system browser (fetches a page and follows the service back).
#include "support/FakeNoteService.h"
#include "sync/evernote/EverNoteOperations.h"
#include "sync/evernote/NoteServiceAccount.h"
#include "sync/evernote/NoteServiceTokenStore.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <map>
#include <optional>

namespace vltest {

// The test service's account as a worker gets it after sign-in.
inline NoteServiceAccount accountOf(const FakeNoteService &service)
{
    NoteServiceAccount account;
    account.config.host = service.host();
    account.config.consumerKey = FakeNoteService::kConsumerKey;
    account.config.consumerSecret = FakeNoteService::kConsumerSecret;
    account.token = FakeNoteService::kToken;
    account.noteStoreUrl = QUrl(QString::fromStdString(service.noteStoreUrl()));
    account.userId = FakeNoteService::kUserId;
    account.shard = QStringLiteral("s1");
    return account;
}

class MemoryTokenStore : public NoteServiceTokenStore
{
public:
    std::optional<QString> find(const QString &host) override
    {
        auto found = tokens.find(host);
        return found == tokens.end() ? std::nullopt : std::optional<QString>(found->second);
    }
    bool keep(const QString &host, const QString &token) override
    {
        tokens[host] = token;
        return true;
    }
    void forget(const QString &host) override { tokens.erase(host); }
    std::map<QString, QString> tokens;
};

class RecordedReports : public EverNoteEngineReports
{
public:
    void checkSyncResult(const QVariantMap &answer) override { result = answer; }
    void syncEvernote() override { }
    void beginSyncTopic(const QString &) override { }
    void topicEditedDuringPass(const QString &) override { }
    void syncUsn(const QVariantMap &info) override { passes << info; }
    int noteSyncMark(const QString &topicid, const QString &notebookGuid) const override
    {
        const QVariantMap mark = marks.value(topicid).toMap();
        return mark.value("notebookGuid").toString() == notebookGuid ? mark.value("mark").toInt() : 0;
    }
    void syncError(const QVariantMap &error) override { errors << error; }
    void rateLimitReached(double seconds) override { rateLimit = seconds; }
    void deleteTopic(const QString &topicid) override { deleted << topicid; }
    QVariantMap linkedMaps() const override { return maps; }
    void setLinkedMaps(const QVariantMap &next) override { maps = next; }

    std::optional<QVariantMap> result;
    double rateLimit = -1;
    QStringList deleted;
    QVariantMap maps;
    QList<QVariantMap> passes;
    QVariantMap marks; // topicid -> {"mark", "notebookGuid"}
    QList<QVariantMap> errors;
};

// The system browser as a sign-in sees it.
class FollowingBrowser
{
public:
    void open(const QUrl &url)
    {
        QNetworkRequest request(url);
        request.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = m_network.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        ++opened;
    }
    int opened = 0;

private:
    QNetworkAccessManager m_network;
};

} // namespace vltest
