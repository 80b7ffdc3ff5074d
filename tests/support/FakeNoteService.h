#pragma once
// The note service for tests: an in-memory account (notebooks with their stacks, notes with update
// sequence numbers, resources, application data, tags, linked notebooks and the stores they open)
// served on 127.0.0.1 by a cpp-httplib server. POST bodies go to the processors generated from our
// IDL through a memory transport; the OAuth 1.0a steps are answered with every signature checked
// (HMAC-SHA1 over the request as the server received it). Each call may be given one scripted
// failure for its next use.
//
// Paths: "/oauth" (temporary and token credentials), "/OAuth.action" (the authorisation page,
// which sends the browser back to the callback), "/edam/user", "/shard/<shard>/notestore" (the
// account's store "s1"; linked notebooks live in other shards).
//
// Thread contract: the server answers on its own threads; the account is guarded by one lock, so a
// test may change it while the server runs.
#include <edam/NoteStore.h>

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vltest {

class FakeNoteService
{
public:
    static constexpr const char *kConsumerKey = "vellorance-test-0417";
    static constexpr const char *kConsumerSecret = "5f2b9c0e7a1d4e38";
    static constexpr const char *kToken = "S=s1:U=2a:E=test:C=token:P=1cd:A=vellorance:H=secret-token";
    static constexpr const char *kUserName = "reader";
    static constexpr const char *kEmail = "reader@example.org";
    static constexpr int kUserId = 42;

    struct Failure
    {
        enum Kind { UserError, SystemError, NotFound, Dropped } kind = UserError;
        int errorCode = 2;
        int rateLimitDuration = 0;
        int after = 0; // calls of that name answered normally first
    };
    // A call the server answered: its name, the shard it reached, the token it carried.
    struct Served
    {
        std::string call;
        std::string shard;
        std::string token;
    };
    // A shared notebook in another user's shard, opened by its share key.
    struct Share
    {
        std::string shard = "s2";
        std::string notebookGuid;
        bool acceptsAccountToken = true; // else only the empty token opens it
        std::string shareToken = "share-token";
        bool writable = true; // else writes through it are refused (PERMISSION_DENIED)
    };

    FakeNoteService();
    // Served over TLS with this certificate and key (PEM files) instead of plain HTTP.
    FakeNoteService(const QString &certificateFile, const QString &keyFile);
    ~FakeNoteService();
    FakeNoteService(const FakeNoteService &) = delete;
    FakeNoteService &operator=(const FakeNoteService &) = delete;

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    std::string noteStoreUrl(const std::string &shard = "s1") const;

    // ---- The account ---------------------------------------------------------------------------
    // Adds a notebook in `stack` (the application's stack: "Vellorance"); answers its guid.
    std::string addNotebook(const std::string &name, const std::string &stack);
    // Adds a note to the notebook; answers its guid.
    std::string addNote(
        const std::string &notebookGuid, const std::string &title, const std::string &content = {});
    std::string addResource(const std::string &noteGuid, const std::string &mime, const std::string &body);
    void renameNotebook(const std::string &guid, const std::string &name);
    // Adds a linked notebook record of the account; answers its guid. With `uri` it is public.
    std::string addLinkedNotebook(const std::string &shareName, const std::string &shareKey,
        const std::string &uri = {}, const std::string &noteStoreUrl = {}, int usn = 0);
    void removeLinkedNotebook(const std::string &guid);
    void addShare(const std::string &shareKey, Share share);
    // A public notebook of user "sharer" (id 77) in shard s2.
    void addPublicNotebook(const std::string &uri, const std::string &notebookGuid);
    // The sync state of a linked notebook's store (per shard).
    void setLinkedUpdateCount(const std::string &shard, int count);
    int updateCount() const;
    std::optional<edam::Notebook> notebook(const std::string &guid) const;

    // The notebook's notes with their resources (trashed ones too when asked).
    std::vector<edam::Note> notes(const std::string &notebookGuid, bool inactiveToo = false) const;
    std::optional<std::string> appDataEntry(const std::string &noteGuid, const std::string &key) const;
    void setAppDataEntry(const std::string &noteGuid, const std::string &key, const std::string &value);
    // Another client changes a note (its number moves; resources set here replace the note's).
    void editNote(const std::string &guid, const std::function<void(edam::Note &)> &edit);

    // ---- Behaviour -----------------------------------------------------------------------------
    void failNext(const std::string &call, Failure failure);
    // The authorisation page refuses (sends the browser back without a verifier).
    void setRefuseAuthorization(bool refuse);
    std::vector<Served> served() const;
    void clearServed();
    // OAuth requests whose signature did not match (answered 401).
    int badSignatures() const;
    // OAuth requests answered.
    int oauthRequests() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
    int m_port = 0;
};

} // namespace vltest
