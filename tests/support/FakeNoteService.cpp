/*
 * Runs an in-process note service on loopback HTTP or HTTPS for tests: an OAuth 1.0a sign-in, a
 * user store and a note store spoken in Thrift's binary protocol. A POST reaches serve(), which
 * runs a handler made for that request against one shared State, then sends the answer whole or
 * cut short. Handlers lock the state, record the call through enter(), which may throw a scripted
 * failure, check the token where the call needs one, and then read or change the store. The
 * FakeNoteService methods at the end fill and inspect the same State from the test's thread, under
 * the same mutex.
 */
#include "support/FakeNoteService.h"

#include <edam/UserStore.h>

#include <QByteArray>
#include <QMessageAuthenticationCode>
#include <QUrl>
#include <QUrlQuery>

#include <httplib.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include <algorithm>
#include <functional>
#include <thread>

namespace vltest {

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::transport::TMemoryBuffer;

// What the test's thread and the server's threads share. The helpers below take no lock
// themselves: the mutex is not recursive, so a caller locks once and then uses as many of them as
// it needs.
struct FakeNoteService::State
{
    mutable std::mutex mutex;
    int port = 0;
    // One counter numbers notebooks, notes, resources and linked notebooks alike, whichever shard
    // wrote them. A write raises it first and stamps the result on the object, so a client that
    // remembers the last number it saw can ask for what came after.
    int usn = 0;
    int nextGuid = 1;
    std::vector<edam::Notebook> notebooks;
    std::vector<edam::Note> notes;
    // Resources live apart from their notes, joined by noteGuid. The notes in the store therefore
    // carry none, and getNote() and notes() put them back when they answer.
    std::vector<edam::Resource> resources;
    std::map<std::string, std::map<std::string, std::string>> appData; // note -> key -> value
    std::vector<edam::LinkedNotebook> linked;
    std::map<std::string, Share> shares;
    std::map<std::string, std::string> publicNotebooks; // uri -> notebook guid
    // Fixed answers for a shard's update count, set by the test. Writes through the store raise
    // usn and leave these alone.
    std::map<std::string, int> linkedCounts; // shard -> update count
    // Keyed by call name, so one failure can wait per call; scripting another for the same call
    // replaces it.
    std::map<std::string, Failure> failures;
    std::vector<Served> served;
    // Makes the authorization page redirect back without a verifier, as when the user declines.
    bool refuse = false;
    // Set by a Dropped failure inside a handler and taken back by serve(), which then cuts that
    // answer short.
    bool dropNextAnswer = false;
    // Counts signature mismatches on /oauth. A wrong token or verifier also gets a 401 but is not
    // counted here.
    int badSignatures = 0;
    int oauthRequests = 0;
    std::string tempToken = "temp-credentials";
    std::string tempSecret = "temp-secret";
    // Remembered from the request for temporary credentials, because the authorization page is
    // told just the token and has to find its way back to the client.
    std::string callback;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;

    // Numbers are handed out in sequence, so runs are repeatable: the first guid is
    // 00000000-0000-4000-8000-000000000001. The 36 characters and the terminator fit the buffer of
    // 40. Call with the lock held, since nextGuid is shared.
    std::string guid()
    {
        char text[40];
        std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", nextGuid++);
        return text;
    }
    // Records the call and throws its scripted failure, if any (called with the lock held).
    void enter(const std::string &call, const std::string &shard, const std::string &token)
    {
        // Recorded before the failure and the token check, so a call that is refused still shows
        // up in served().
        served.push_back({ call, shard, token });
        auto found = failures.find(call);
        if (found == failures.end())
            return;
        // A failure can let calls through first: with after = 2, two calls run normally while the
        // count goes 2, 1, 0, and the third one fails.
        if (found->second.after > 0) {
            --found->second.after;
            return;
        }
        // Copied before the erase, which would leave found->second dangling. Erasing makes the
        // failure happen once; the next call of that name succeeds.
        const Failure failure = found->second;
        failures.erase(found);
        switch (failure.kind) {
        case Failure::UserError: {
            edam::EDAMUserException e;
            e.errorCode = edam::EDAMErrorCode::type(failure.errorCode);
            throw e;
        }
        case Failure::SystemError: {
            edam::EDAMSystemException e;
            e.errorCode = edam::EDAMErrorCode::type(failure.errorCode);
            // The wait time is an optional field, so it is left unset unless the test gave one and
            // the client sees a system error without a duration.
            if (failure.rateLimitDuration > 0)
                e.__set_rateLimitDuration(failure.rateLimitDuration);
            throw e;
        }
        case Failure::NotFound: {
            edam::EDAMNotFoundException e;
            e.__set_identifier(call);
            throw e;
        }
        case Failure::Dropped:
            // Returns instead of throwing: the handler goes on and its change to the store stands,
            // but the client loses the answer. This is how a test gets a write that happened
            // without the client knowing.
            dropNextAnswer = true;
            return;
        }
    }
    // Three cases pass: the account's token on shard s1, a share token on the shard of its share,
    // and an empty token on a shard other than s1, as a public notebook is read. The account's
    // token on s2 therefore fails with INVALID_AUTH unless a share there uses the same text.
    void requireToken(const std::string &token, const std::string &shard)
    {
        const bool own = shard == "s1" && token == FakeNoteService::kToken;
        bool shared = false;
        for (const auto &[key, share] : shares)
            shared = shared || (share.shard == shard && token == share.shareToken);
        if (!own && !shared && !(shard != "s1" && token.empty())) {
            edam::EDAMUserException e;
            e.errorCode = edam::EDAMErrorCode::INVALID_AUTH;
            e.__set_parameter("authenticationToken");
            throw e;
        }
    }
    // A note written through the store: its resources kept apart (with guids and numbers) and
    // its application data map taken into the entries.
    void keepNote(edam::Note &note)
    {
        // The old resources of the note go first, so the sent list replaces them instead of adding
        // to them. The note must already have its guid, and usn must already be raised, because
        // both are stamped on the new resources below.
        resources.erase(std::remove_if(resources.begin(), resources.end(),
                            [&note](const edam::Resource &r) { return r.noteGuid == note.guid; }),
            resources.end());
        for (edam::Resource r : note.resources) {
            r.__set_guid(guid());
            r.__set_noteGuid(note.guid);
            r.__set_updateSequenceNum(usn);
            resources.push_back(r);
        }
        note.resources.clear();
        note.__isset.resources = false;
        // Entries are merged key by key: a sent key overwrites the stored value and keys that were
        // not sent stay. The map is then reset on the note so that appData remains the one place
        // where entries are kept.
        if (note.attributes.__isset.applicationData && note.attributes.applicationData.__isset.fullMap) {
            for (const auto &[key, value] : note.attributes.applicationData.fullMap)
                appData[note.guid][key] = value;
            note.attributes.applicationData = edam::LazyMap();
            note.attributes.__isset.applicationData = false;
        }
    }
    // A share token whose share may not be written to.
    void requireWrite(const std::string &token)
    {
        // The account's own token belongs to no share and passes through the loop. This does not
        // tell whether a token is valid at all, so callers run requireToken() first.
        for (const auto &[key, share] : shares)
            if (token == share.shareToken && !share.writable) {
                edam::EDAMUserException e;
                e.errorCode = edam::EDAMErrorCode::PERMISSION_DENIED;
                throw e;
            }
    }
    // Whether a note answers a filter (notebook, trash, "contentClass:" words).
    static bool matches(const edam::Note &n, const edam::NoteFilter &filter)
    {
        if (filter.__isset.notebookGuid && n.notebookGuid != filter.notebookGuid)
            return false;
        // Without the inactive flag the right side is false, so a trashed note (active false) is
        // equal and is rejected. With the flag it is true, and the live notes are rejected
        // instead: a filter sees live notes or trashed ones, not both.
        if (n.active == (filter.__isset.inactive && filter.inactive))
            return false;
        // rfind with position 0 is a starts-with test. The words "contentClass:abc" match notes
        // whose content class is exactly "abc"; words without this prefix do not narrow the
        // result.
        const std::string prefix = "contentClass:";
        if (filter.__isset.words && filter.words.rfind(prefix, 0) == 0)
            return n.attributes.contentClass == filter.words.substr(prefix.size());
        return true;
    }
    // Order 4 sorts by update number in the direction the filter asks for. With another order, or
    // none, the hits keep the order in which they were stored.
    template <typename T> static void order(std::vector<T> &hits, const edam::NoteFilter &filter)
    {
        if (filter.__isset.order && filter.order == 4)
            std::stable_sort(hits.begin(), hits.end(), [&filter](const T &a, const T &b) {
                return filter.ascending ? a.updateSequenceNum < b.updateSequenceNum
                                        : a.updateSequenceNum > b.updateSequenceNum;
            });
    }
    // Throws when the guid is unknown, so callers use the result without a null check. The pointer
    // goes into the notes vector and holds until a note is added, so use it under the same lock.
    edam::Note *note(const std::string &guid)
    {
        for (edam::Note &n : notes)
            if (n.guid == guid)
                return &n;
        edam::EDAMNotFoundException e;
        e.__set_identifier("Note.guid");
        e.__set_key(guid);
        throw e;
    }
};

namespace {

// The store as one shard shows it. The shard decides which tokens pass, which shares are found and
// which update count is given, while notebooks, notes and resources are the same whichever shard
// is asked. The handler lives for one request and keeps nothing of its own.
class NoteStoreHandler : public edam::NoteStoreIf
{
public:
    NoteStoreHandler(FakeNoteService::State &state, std::string shard)
        : s(state)
        , m_shard(std::move(shard))
    {
    }
    void getSyncState(edam::SyncState &out, const std::string &token) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("getSyncState", m_shard, token);
        s.requireToken(token, m_shard);
        // Shard s1 reports the live counter. Another shard reports the count the test set for it,
        // or 0 when none was set.
        out.updateCount = m_shard == "s1" ? s.usn : s.linkedCounts[m_shard];
    }
    void getFilteredSyncChunk(edam::SyncChunk &out, const std::string &token, const int32_t afterUSN,
        const int32_t maxEntries, const edam::SyncChunkFilter &filter) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("getFilteredSyncChunk", m_shard, token);
        s.requireToken(token, m_shard);
        out.updateCount = s.usn;
        // Starts at the client's own position, so a chunk with nothing new returns the same number
        // and the client does not move backwards.
        out.chunkHighUSN = afterUSN;
        int entries = 0;
        // Decides whether an object goes into the chunk and books it if so. With afterUSN 5 and
        // maxEntries 2, objects numbered 4, 6, 9 and 12 give: 4 is too old, 6 and 9 are taken, 12
        // finds the chunk full, and chunkHighUSN ends at 9.
        auto take = [&](int usn) {
            if (usn <= afterUSN || entries >= maxEntries)
                return false;
            ++entries;
            out.chunkHighUSN = std::max(out.chunkHighUSN, usn);
            return true;
        };
        // The filter is tested before take(), so a kind the client did not ask for neither uses up
        // entries nor raises chunkHighUSN.
        for (const edam::Notebook &n : s.notebooks)
            if (filter.includeNotebooks && take(n.updateSequenceNum))
                out.notebooks.push_back(n);
        // Taken by value, because the content is stripped from the copy while the stored note must
        // keep it. A client fetches the content with getNote().
        for (edam::Note n : s.notes)
            if (filter.includeNotes && take(n.updateSequenceNum)) {
                n.__isset.content = false;
                n.content.clear();
                n.resources.clear();
                n.__isset.resources = false;
                out.notes.push_back(n);
            }
        // Also a copy: the chunk describes the resource without its bytes, and the stored body
        // stays.
        for (edam::Resource r : s.resources)
            if (filter.includeResources && take(r.updateSequenceNum)) {
                r.data.body.clear();
                out.resources.push_back(r);
            }
        // Thrift writes an optional field only when its __isset flag is on, and pushing to the
        // vectors directly does not turn it on. Without these lines the lists would not reach the
        // client.
        out.__isset.notebooks = !out.notebooks.empty();
        out.__isset.notes = !out.notes.empty();
        out.__isset.resources = !out.resources.empty();
        out.__isset.chunkHighUSN = true;
    }
    void getLinkedNotebookSyncState(
        edam::SyncState &out, const std::string &token, const edam::LinkedNotebook &linked) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("getLinkedNotebookSyncState", m_shard, token);
        // Looked up with find() so that a shard without a count of its own falls back to the live
        // counter, unlike getSyncState(), which answers 0 there.
        const auto found = s.linkedCounts.find(m_shard);
        out.updateCount = found == s.linkedCounts.end() ? s.usn : found->second;
    }
    void listNotebooks(std::vector<edam::Notebook> &out, const std::string &token) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("listNotebooks", m_shard, token);
        s.requireToken(token, m_shard);
        out = s.notebooks;
    }
    void getNotebook(edam::Notebook &out, const std::string &token, const std::string &guid) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("getNotebook", m_shard, token);
        s.requireToken(token, m_shard);
        for (const edam::Notebook &n : s.notebooks)
            if (n.guid == guid) {
                out = n;
                return;
            }
        edam::EDAMNotFoundException e;
        e.__set_identifier("Notebook.guid");
        throw e;
    }
    void createNotebook(
        edam::Notebook &out, const std::string &token, const edam::Notebook &notebook) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("createNotebook", m_shard, token);
        s.requireToken(token, m_shard);
        // The length is counted in UTF-8 bytes, not characters, so a name in a non-Latin script
        // reaches the limit of 100 sooner.
        if (notebook.name.empty() || notebook.name.size() > 100) {
            edam::EDAMUserException e;
            e.errorCode = edam::EDAMErrorCode::BAD_DATA_FORMAT;
            e.__set_parameter("Notebook.name");
            throw e;
        }
        // Names are unique regardless of case: with "Books" stored, creating "books" is a
        // DATA_CONFLICT. The comparison goes through QString so that letters outside ASCII are
        // folded too.
        for (const edam::Notebook &n : s.notebooks)
            if (QString::fromStdString(n.name).compare(
                    QString::fromStdString(notebook.name), Qt::CaseInsensitive)
                == 0) {
                edam::EDAMUserException e;
                e.errorCode = edam::EDAMErrorCode::DATA_CONFLICT;
                e.__set_parameter("Notebook.name");
                throw e;
            }
        out = notebook;
        // The service assigns guid and number, overwriting what the client sent, and returns the
        // result for the client to adopt.
        out.__set_guid(s.guid());
        out.__set_updateSequenceNum(++s.usn);
        s.notebooks.push_back(out);
    }
    int32_t updateNotebook(const std::string &token, const edam::Notebook &notebook) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("updateNotebook", m_shard, token);
        s.requireToken(token, m_shard);
        for (edam::Notebook &n : s.notebooks)
            if (n.guid == notebook.guid) {
                // Replaces the stored notebook as a whole, so a field the client left unset is
                // gone afterwards. The number is set after the copy, which would otherwise bring
                // back the client's old one.
                n = notebook;
                n.__set_updateSequenceNum(++s.usn);
                return s.usn;
            }
        edam::EDAMNotFoundException e;
        throw e;
    }
    void findNotes(edam::NoteList &out, const std::string &token, const edam::NoteFilter &filter,
        const int32_t offset, const int32_t maxNotes) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("findNotes", m_shard, token);
        s.requireToken(token, m_shard);
        std::vector<edam::Note> hits;
        for (edam::Note n : s.notes)
            if (FakeNoteService::State::matches(n, filter)) {
                n.content.clear();
                n.__isset.content = false;
                hits.push_back(n);
            }
        FakeNoteService::State::order(hits, filter);
        // Counts the matches before paging, so a client knows when to stop. With 5 hits, offset 3
        // and maxNotes 10, two notes are returned and totalNotes is 5; an offset past the end
        // gives an empty page.
        out.totalNotes = int(hits.size());
        out.startIndex = offset;
        for (int i = offset; i < int(hits.size()) && int(out.notes.size()) < maxNotes; ++i)
            out.notes.push_back(hits[i]);
    }
    void findNotesMetadata(edam::NotesMetadataList &out, const std::string &token,
        const edam::NoteFilter &filter, const int32_t offset, const int32_t maxNotes,
        const edam::NotesMetadataResultSpec &spec) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("findNotesMetadata", m_shard, token);
        s.requireToken(token, m_shard);
        std::vector<edam::NoteMetadata> hits;
        // Whole notes are sorted before they are turned into metadata, since the metadata carries
        // an update number only if the client asked for it and could not be sorted on it
        // otherwise.
        std::vector<edam::Note> matching;
        for (const edam::Note &n : s.notes)
            if (FakeNoteService::State::matches(n, filter))
                matching.push_back(n);
        FakeNoteService::State::order(matching, filter);
        for (const edam::Note &n : matching) {
            edam::NoteMetadata m;
            m.guid = n.guid;
            if (spec.includeUpdateSequenceNum)
                m.__set_updateSequenceNum(n.updateSequenceNum);
            if (spec.includeTitle)
                m.__set_title(n.title);
            hits.push_back(m);
        }
        out.totalNotes = int(hits.size());
        out.startIndex = offset;
        for (int i = offset; i < int(hits.size()) && int(out.notes.size()) < maxNotes; ++i)
            out.notes.push_back(hits[i]);
    }
    void getNote(edam::Note &out, const std::string &token, const std::string &guid, const bool withContent,
        const bool withResourcesData, const bool withResourcesRecognition,
        const bool withResourcesAlternateData) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("getNote", m_shard, token);
        s.requireToken(token, m_shard);
        out = *s.note(guid);
        if (!withContent) {
            out.content.clear();
            out.__isset.content = false;
        }
        // The note's resources are gathered from the separate list, each as a copy from which the
        // parts the client did not ask for are removed. The flags are cleared along with the
        // values, so the parts are absent from the answer, not present and empty.
        out.resources.clear();
        for (edam::Resource r : s.resources)
            if (r.noteGuid == guid) {
                if (!withResourcesData) {
                    r.data.body.clear();
                    r.data.__isset.body = false;
                }
                if (!withResourcesRecognition) {
                    r.recognition = edam::Data();
                    r.__isset.recognition = false;
                }
                out.resources.push_back(r);
            }
        out.__isset.resources = !out.resources.empty();
    }
    void getNoteApplicationDataEntry(
        std::string &out, const std::string &token, const std::string &guid, const std::string &key) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("getNoteApplicationDataEntry", m_shard, token);
        s.requireToken(token, m_shard);
        // Called for its exception: an unknown note fails with "Note.guid", while a known note
        // without the key fails below with the application data identifier, and a client can tell
        // the two apart.
        s.note(guid);
        auto entries = s.appData[guid];
        auto found = entries.find(key);
        if (found == entries.end()) {
            edam::EDAMNotFoundException e;
            e.__set_identifier("NoteAttributes.applicationData");
            e.__set_key(key);
            throw e;
        }
        out = found->second;
    }
    int32_t setNoteApplicationDataEntry(const std::string &token, const std::string &guid,
        const std::string &key, const std::string &value) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("setNoteApplicationDataEntry", m_shard, token);
        s.requireToken(token, m_shard);
        s.requireWrite(token);
        // Found before the entry is written, so an unknown note throws and leaves appData
        // untouched. Raising the note's number makes the changed entry visible to a sync as a
        // changed note.
        edam::Note *n = s.note(guid);
        s.appData[guid][key] = value;
        n->__set_updateSequenceNum(++s.usn);
        return s.usn;
    }
    void getNoteTagNames(
        std::vector<std::string> &out, const std::string &token, const std::string &guid) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("getNoteTagNames", m_shard, token);
        s.requireToken(token, m_shard);
        out = s.note(guid)->tagNames;
    }
    void createNote(edam::Note &out, const std::string &token, const edam::Note &note) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("createNote", m_shard, token);
        s.requireToken(token, m_shard);
        s.requireWrite(token);
        out = note;
        // Guid and number come before keepNote(), which links the resources to the note by that
        // guid and stamps them with the number. The note is returned without its resources, as
        // keepNote() has moved them out.
        out.__set_guid(s.guid());
        out.__set_updateSequenceNum(++s.usn);
        // A note is live unless the client said otherwise; a note sent explicitly as inactive goes
        // straight to the trash.
        if (!out.__isset.active)
            out.__set_active(true);
        s.keepNote(out);
        s.notes.push_back(out);
    }
    void updateNote(edam::Note &out, const std::string &token, const edam::Note &note) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("updateNote", m_shard, token);
        s.requireToken(token, m_shard);
        s.requireWrite(token);
        edam::Note *n = s.note(note.guid);
        // Saved before the note is overwritten, since a client may leave the notebook out of an
        // update. The note then stays where it was; without this it would drop out of its
        // notebook.
        const std::string notebookGuid = n->notebookGuid;
        *n = note;
        if (!n->__isset.notebookGuid)
            n->__set_notebookGuid(notebookGuid);
        n->__set_updateSequenceNum(++s.usn);
        s.keepNote(*n);
        out = *n;
    }
    int32_t deleteNote(const std::string &token, const std::string &guid) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("deleteNote", m_shard, token);
        s.requireToken(token, m_shard);
        s.requireWrite(token);
        // Deleting moves the note to the trash: it stays in the list as inactive with a new
        // number, so a sync reports the deletion and a filter with the inactive flag still finds
        // it.
        s.note(guid)->__set_active(false);
        s.note(guid)->__set_updateSequenceNum(++s.usn);
        return s.usn;
    }
    int32_t updateLinkedNotebook(const std::string &token, const edam::LinkedNotebook &linked) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("updateLinkedNotebook", m_shard, token);
        s.requireToken(token, m_shard);
        return ++s.usn;
    }
    void listLinkedNotebooks(std::vector<edam::LinkedNotebook> &out, const std::string &token) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("listLinkedNotebooks", m_shard, token);
        s.requireToken(token, m_shard);
        out = s.linked;
    }
    void authenticateToSharedNotebook(
        edam::AuthenticationResult &out, const std::string &shareKey, const std::string &token) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("authenticateToSharedNotebook", m_shard, token);
        auto found = s.shares.find(shareKey);
        // A share is known only on its own shard; the right key sent to another shard fails like
        // an unknown key.
        if (found == s.shares.end() || found->second.shard != m_shard) {
            edam::EDAMNotFoundException e;
            e.__set_identifier("SharedNotebook.shareKey");
            throw e;
        }
        // A share can be set to turn away calls that bring an account token. The client then gets
        // PERMISSION_DENIED and has to ask again with an empty token.
        if (!token.empty() && !found->second.acceptsAccountToken) {
            edam::EDAMUserException e;
            e.errorCode = edam::EDAMErrorCode::PERMISSION_DENIED;
            throw e;
        }
        out.authenticationToken = found->second.shareToken;
    }
    void getSharedNotebookByAuth(edam::SharedNotebook &out, const std::string &token) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("getSharedNotebookByAuth", m_shard, token);
        // The way back from a share token to its share: the client learns which notebook the token
        // opens and under which key.
        for (const auto &[key, share] : s.shares)
            if (share.shard == m_shard && share.shareToken == token) {
                out.__set_notebookGuid(share.notebookGuid);
                out.__set_shareKey(key);
                return;
            }
        edam::EDAMUserException e;
        e.errorCode = edam::EDAMErrorCode::INVALID_AUTH;
        throw e;
    }
    void getPublicNotebook(edam::Notebook &out, const int32_t userId, const std::string &uri) override
    {
        std::lock_guard lock(s.mutex);
        // The call carries no token, so an empty one is recorded.
        s.enter("getPublicNotebook", m_shard, std::string());
        auto found = s.publicNotebooks.find(uri);
        // 77 is the id that getPublicUserInfo() gives for "sharer", the one user who publishes
        // notebooks here. The two must change together.
        if (found == s.publicNotebooks.end() || userId != 77) {
            edam::EDAMNotFoundException e;
            e.__set_identifier("Publishing.uri");
            throw e;
        }
        out.__set_guid(found->second);
    }

private:
    FakeNoteService::State &s;
    std::string m_shard;
};

// The account side of the service, recorded in served() under the shard name "user". The token is
// checked as on shard s1, where the account lives.
class UserStoreHandler : public edam::UserStoreIf
{
public:
    explicit UserStoreHandler(FakeNoteService::State &state)
        : s(state)
    {
    }
    void getUser(edam::User &out, const std::string &token) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("getUser", "user", token);
        s.requireToken(token, "s1");
        out.__set_id(FakeNoteService::kUserId);
        out.__set_username(FakeNoteService::kUserName);
        out.__set_email(FakeNoteService::kEmail);
        out.__set_privilege(edam::PrivilegeLevel::NORMAL);
    }
    void getPublicUserInfo(edam::PublicUserInfo &out, const std::string &username) override
    {
        std::lock_guard lock(s.mutex);
        s.enter("getPublicUserInfo", "user", std::string());
        if (username != "sharer") {
            edam::EDAMNotFoundException e;
            e.__set_identifier("User.username");
            throw e;
        }
        out.userId = 77;
        out.__set_username("sharer");
    }

private:
    FakeNoteService::State &s;
};

// Runs one Thrift call in `body` through `processor` into `res`; a dropped answer is cut in half
// and its connection closed.
void serve(FakeNoteService::State &s, apache::thrift::TProcessor &processor, const std::string &body,
    httplib::Response &res)
{
    bool dropped = false;
    // The body is copied into the buffer, which takes a non-const pointer; with COPY the
    // const_cast never leads to a write into the request.
    auto in = std::make_shared<TMemoryBuffer>(reinterpret_cast<uint8_t *>(const_cast<char *>(body.data())),
        uint32_t(body.size()), TMemoryBuffer::COPY);
    auto out = std::make_shared<TMemoryBuffer>();
    auto inProtocol = std::make_shared<TBinaryProtocol>(in);
    auto outProtocol = std::make_shared<TBinaryProtocol>(out);
    try {
        // The generated processor catches the EDAM exceptions a call declares and writes them into
        // the answer. What arrives in the catch is a failure of the exchange itself, such as a
        // body that ends too early, and the connection is dropped for it.
        processor.process(inProtocol, outProtocol, nullptr);
    } catch (const std::exception &) {
        dropped = true;
    }
    std::string answer = out->getBufferAsString();
    {
        // Locked after process() has returned, because the handlers lock the same mutex and would
        // deadlock otherwise. The exchange also clears the flag, so one Dropped failure costs one
        // answer.
        std::lock_guard lock(s.mutex);
        dropped = dropped || std::exchange(s.dropNextAnswer, false);
    }
    if (dropped) {
        // Half the answer, then the connection goes: the client meets the end mid-answer.
        const std::string half = answer.substr(0, answer.size() / 2);
        // The full size is announced but half is sent: for an answer of 200 bytes the client is
        // promised 200 and gets 100. Returning false makes the server give up the connection. The
        // lambda holds its own copy of the half because it runs after serve() has returned.
        res.set_content_provider(
            answer.size(), "application/x-thrift", [half](size_t offset, size_t, httplib::DataSink &sink) {
                if (offset == 0)
                    sink.write(half.data(), half.size());
                return false;
            });
        return;
    }
    res.set_content(answer, "application/x-thrift");
}

// ---- OAuth 1.0a ------------------------------------------------------------------------------

QByteArray encode(const QByteArray &text)
{
    return text.toPercentEncoding(QByteArray(), QByteArray("~"));
}

// The parameters of the Authorization header (decoded).
std::multimap<QByteArray, QByteArray> headerParameters(const std::string &header)
{
    std::multimap<QByteArray, QByteArray> out;
    QByteArray text = QByteArray::fromStdString(header).trimmed();
    // Another scheme, or no header, gives an empty map; signatureMatches() then finds no signature
    // and the request is refused.
    if (!text.startsWith("OAuth "))
        return out;
    // Splitting at commas before decoding works because a comma inside a value arrives as %2C: the
    // part oauth_nonce="a%2Cb" stays whole, loses its quotes and only then becomes a,b.
    for (QByteArray part : text.mid(6).split(',')) {
        part = part.trimmed();
        const int eq = part.indexOf('=');
        if (eq <= 0)
            continue;
        QByteArray value = part.mid(eq + 1);
        if (value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        out.emplace(QByteArray::fromPercentEncoding(part.left(eq)), QByteArray::fromPercentEncoding(value));
    }
    return out;
}

// Whether the request's HMAC-SHA1 signature matches the consumer secret and `tokenSecret`.
bool signatureMatches(const httplib::Request &req, const std::multimap<QByteArray, QByteArray> &oauth,
    const std::string &tokenSecret)
{
    std::vector<std::pair<QByteArray, QByteArray>> params;
    QByteArray signature;
    // The signature cannot cover itself, and OAuth leaves the realm out as well, so both stay out
    // of the signed parameters. Names and values are encoded here because the sort below has to
    // work on the encoded bytes.
    for (const auto &[key, value] : oauth) {
        if (key == "oauth_signature")
            signature = value;
        else if (key != "realm")
            params.emplace_back(encode(key), encode(value));
    }
    for (const auto &[key, value] : req.params)
        params.emplace_back(encode(QByteArray::fromStdString(key)), encode(QByteArray::fromStdString(value)));
    if (req.get_header_value("Content-Type").find("application/x-www-form-urlencoded") != std::string::npos) {
        const QUrlQuery form(QString::fromStdString(req.body));
        for (const auto &[key, value] : form.queryItems(QUrl::FullyDecoded))
            params.emplace_back(encode(key.toUtf8()), encode(value.toUtf8()));
    }
    // Sorted by name, then by value, as OAuth prescribes, so that client and service build the
    // same text whatever order the parameters were sent in.
    std::sort(params.begin(), params.end());
    QByteArray normalized;
    for (const auto &[key, value] : params) {
        if (!normalized.isEmpty())
            normalized += '&';
        normalized += key + '=' + value;
    }
    // Method, address and parameters are joined by '&', with the last two encoded once more so
    // that their own separators cannot be mistaken for the joining ones: a=1&b=2 becomes
    // a%3D1%26b%3D2. The Host header supplies the port, which differs from run to run.
    const QByteArray base = QByteArray::fromStdString(req.method) + '&'
        + encode("http://" + QByteArray::fromStdString(req.get_header_value("Host"))
            + QByteArray::fromStdString(req.path))
        + '&' + encode(normalized);
    // The '&' stays even when there is no token secret yet, so the key of the first request is the
    // consumer secret followed by a bare '&'.
    const QByteArray key
        = encode(FakeNoteService::kConsumerSecret) + '&' + encode(QByteArray::fromStdString(tokenSecret));
    const QByteArray expected
        = QMessageAuthenticationCode::hash(base, key, QCryptographicHash::Sha1).toBase64();
    // Besides the signature, the request has to name the expected consumer key and HMAC-SHA1. The
    // count() tests guard the find() calls after them, which would otherwise dereference end().
    return !signature.isEmpty() && expected == signature && oauth.count("oauth_consumer_key")
        && oauth.find("oauth_consumer_key")->second == FakeNoteService::kConsumerKey
        && oauth.count("oauth_signature_method")
        && oauth.find("oauth_signature_method")->second == "HMAC-SHA1";
}

} // namespace

// Without a certificate the service speaks plain HTTP.
FakeNoteService::FakeNoteService()
    : FakeNoteService(QString(), QString())
{
}

FakeNoteService::FakeNoteService(const QString &certificateFile, const QString &keyFile)
    : m_state(std::make_unique<State>())
{
    // The routes capture this reference. It stays good because the state sits on the heap at a
    // fixed address and the destructor ends the server thread before the state goes.
    State &s = *m_state;
    if (certificateFile.isEmpty())
        s.server = std::make_unique<httplib::Server>();
    else
        s.server = std::make_unique<httplib::SSLServer>(
            certificateFile.toLocal8Bit().constData(), keyFile.toLocal8Bit().constData());
    // One address serves both signed steps of the sign-in. A request without oauth_token asks for
    // temporary credentials; one with it trades them for the account's token. The lock is held
    // throughout, which works because signatureMatches() does not lock.
    s.server->Post("/oauth", [&s](const httplib::Request &req, httplib::Response &res) {
        const auto oauth = headerParameters(req.get_header_value("Authorization"));
        std::lock_guard lock(s.mutex);
        ++s.oauthRequests;
        const auto token = oauth.find("oauth_token");
        const bool temporary = token == oauth.end();
        // The first step has no token secret yet and is signed with an empty one; the second must
        // be signed with the secret handed out in the first.
        if (!signatureMatches(req, oauth, temporary ? std::string() : s.tempSecret)) {
            ++s.badSignatures;
            res.status = 401;
            return;
        }
        if (temporary) {
            const auto callback = oauth.find("oauth_callback");
            s.callback = callback == oauth.end() ? std::string() : callback->second.toStdString();
            res.set_content("oauth_token=" + s.tempToken + "&oauth_token_secret=" + s.tempSecret
                    + "&oauth_callback_confirmed=true",
                "application/x-www-form-urlencoded");
            return;
        }
        // The verifier comes from the redirect of /OAuth.action. After a refusal the client has
        // none, so the trade ends here with a 401.
        const auto verifier = oauth.find("oauth_verifier");
        if (token->second.toStdString() != s.tempToken || verifier == oauth.end()
            || verifier->second != "verified") {
            res.status = 401;
            return;
        }
        // The port is read when the request comes in, since it is not yet known when this route is
        // set up.
        const std::string store = "http://127.0.0.1:" + std::to_string(s.port) + "/shard/s1/notestore";
        // The answer is form-encoded, so the token and the addresses are percent-encoded; a bare
        // '&' or '=' in them would split the fields wrongly.
        res.set_content(std::string("oauth_token=") + encode(kToken).toStdString()
                + "&oauth_token_secret=&edam_shard=s1&edam_userId=" + std::to_string(kUserId)
                + "&edam_expires=1924992000000&edam_noteStoreUrl="
                + encode(QByteArray::fromStdString(store)).toStdString()
                + "&edam_webApiUrlPrefix=" + encode("http://127.0.0.1/shard/s1/").toStdString(),
            "application/x-www-form-urlencoded");
    });
    // Stands in for the page where the user grants access. It answers at once with a redirect to
    // the callback, and it needs the temporary credentials step to have run first, as that is
    // where the callback comes from.
    s.server->Get("/OAuth.action", [&s](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard lock(s.mutex);
        if (req.get_param_value("oauth_token") != s.tempToken || s.callback.empty()) {
            res.status = 400;
            return;
        }
        QUrl back(QString::fromStdString(s.callback));
        // Built from the callback's own query, so parameters the client put there survive next to
        // the added ones.
        QUrlQuery query(back);
        query.addQueryItem(QStringLiteral("oauth_token"), QString::fromStdString(s.tempToken));
        if (!s.refuse)
            query.addQueryItem(QStringLiteral("oauth_verifier"), QStringLiteral("verified"));
        back.setQuery(query);
        res.set_redirect(back.toString(QUrl::FullyEncoded).toStdString());
    });
    s.server->Post("/edam/user", [&s](const httplib::Request &req, httplib::Response &res) {
        edam::UserStoreProcessor processor(std::make_shared<UserStoreHandler>(s));
        serve(s, processor, req.body, res);
    });
    // The captured part of the path is the shard: a call to /shard/s2/notestore gets a handler for
    // "s2". Handler and processor are made anew for each request; what has to last is in the
    // state.
    s.server->Post(R"(/shard/(\w+)/notestore)", [&s](const httplib::Request &req, httplib::Response &res) {
        edam::NoteStoreProcessor processor(std::make_shared<NoteStoreHandler>(s, req.matches[1].str()));
        serve(s, processor, req.body, res);
    });
    // One client connection carries a whole pass: the service keeps it open, as the real one does
    // for a client that keeps calling.
    s.server->set_keep_alive_max_count(1000000);
    // Seconds an idle connection is kept, which lets a test pause between calls without losing it.
    s.server->set_keep_alive_timeout(60);
    // The system picks a free port, so tests can run side by side. Binding comes before the thread
    // starts: noteStoreUrl() works as soon as the constructor returns, and s.port is written
    // before a request can read it. If binding fails, no thread is started.
    m_port = s.server->bind_to_any_port("127.0.0.1");
    s.port = m_port;
    if (m_port > 0)
        s.thread = std::thread([&s] { s.server->listen_after_bind(); });
}

FakeNoteService::~FakeNoteService()
{
    // stop() makes listen_after_bind() return, and the join waits for it, since the thread still
    // uses the state. The thread is not joinable when binding failed.
    m_state->server->stop();
    if (m_state->thread.joinable())
        m_state->thread.join();
}

std::string FakeNoteService::noteStoreUrl(const std::string &shard) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/shard/" + shard + "/notestore";
}

// Puts a notebook straight into the store. Unlike createNotebook() it checks neither length nor
// duplicates, records nothing in served() and cannot hit a scripted failure; the other setup
// methods bypass these the same way.
std::string FakeNoteService::addNotebook(const std::string &name, const std::string &stack)
{
    std::lock_guard lock(m_state->mutex);
    edam::Notebook notebook;
    notebook.__set_guid(m_state->guid());
    notebook.__set_name(name);
    if (!stack.empty())
        notebook.__set_stack(stack);
    notebook.__set_updateSequenceNum(++m_state->usn);
    m_state->notebooks.push_back(notebook);
    return notebook.guid;
}

std::string FakeNoteService::addNote(
    const std::string &notebookGuid, const std::string &title, const std::string &content)
{
    std::lock_guard lock(m_state->mutex);
    edam::Note note;
    note.__set_guid(m_state->guid());
    note.__set_title(title);
    note.__set_notebookGuid(notebookGuid);
    note.__set_content(content);
    note.__set_active(true);
    // The new number makes a note added between two syncs show up in the second.
    note.__set_updateSequenceNum(++m_state->usn);
    m_state->notes.push_back(note);
    return note.guid;
}

std::string FakeNoteService::addResource(
    const std::string &noteGuid, const std::string &mime, const std::string &body)
{
    std::lock_guard lock(m_state->mutex);
    edam::Resource resource;
    resource.__set_guid(m_state->guid());
    resource.__set_noteGuid(noteGuid);
    resource.__set_mime(mime);
    edam::Data data;
    data.__set_body(body);
    data.__set_size(int(body.size()));
    resource.__set_data(data);
    edam::Data recognition;
    recognition.__set_body("<recoIndex/>");
    resource.__set_recognition(recognition);
    // The resource gets its own number and its note keeps the old one, so a sync sees a changed
    // resource without a changed note.
    resource.__set_updateSequenceNum(++m_state->usn);
    m_state->resources.push_back(resource);
    return resource.guid;
}

// An unknown guid changes nothing and leaves the counter where it was.
void FakeNoteService::renameNotebook(const std::string &guid, const std::string &name)
{
    std::lock_guard lock(m_state->mutex);
    for (edam::Notebook &n : m_state->notebooks)
        if (n.guid == guid) {
            n.__set_name(name);
            n.__set_updateSequenceNum(++m_state->usn);
        }
}

std::string FakeNoteService::addLinkedNotebook(const std::string &shareName, const std::string &shareKey,
    const std::string &uri, const std::string &noteStoreUrl, int usn)
{
    std::lock_guard lock(m_state->mutex);
    edam::LinkedNotebook linked;
    linked.__set_guid(m_state->guid());
    linked.__set_shareName(shareName);
    linked.__set_username("sharer");
    // Key and uri are set only when given, so a client can tell a notebook shared by key from a
    // public one by which field is present.
    if (!shareKey.empty())
        linked.__set_shareKey(shareKey);
    if (!uri.empty())
        linked.__set_uri(uri);
    // An empty address points the link back at this service as shard s2; this-> is needed because
    // the parameter hides the method of the same name.
    linked.__set_noteStoreUrl(noteStoreUrl.empty() ? this->noteStoreUrl("s2") : noteStoreUrl);
    // A given number is used as it stands and does not move the counter; with 0 the link takes the
    // next number like other objects.
    linked.__set_updateSequenceNum(usn > 0 ? usn : ++m_state->usn);
    m_state->linked.push_back(linked);
    return linked.guid;
}

// The counter does not move, so the removal shows in listLinkedNotebooks() but not in the update
// count.
void FakeNoteService::removeLinkedNotebook(const std::string &guid)
{
    std::lock_guard lock(m_state->mutex);
    auto &linked = m_state->linked;
    linked.erase(
        std::remove_if(linked.begin(), linked.end(), [&guid](const auto &l) { return l.guid == guid; }),
        linked.end());
}

// A share added under a key already in use replaces the earlier one, which lets a test change its
// rights midway.
void FakeNoteService::addShare(const std::string &shareKey, Share share)
{
    std::lock_guard lock(m_state->mutex);
    m_state->shares[shareKey] = std::move(share);
}

void FakeNoteService::addPublicNotebook(const std::string &uri, const std::string &notebookGuid)
{
    std::lock_guard lock(m_state->mutex);
    m_state->publicNotebooks[uri] = notebookGuid;
}

// The count holds until it is set again, even when notes are written through that shard, so the
// test decides when a linked notebook looks changed.
void FakeNoteService::setLinkedUpdateCount(const std::string &shard, int count)
{
    std::lock_guard lock(m_state->mutex);
    m_state->linkedCounts[shard] = count;
}

int FakeNoteService::updateCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->usn;
}

std::optional<edam::Notebook> FakeNoteService::notebook(const std::string &guid) const
{
    std::lock_guard lock(m_state->mutex);
    for (const edam::Notebook &n : m_state->notebooks)
        if (n.guid == guid)
            return n;
    return std::nullopt;
}

std::vector<edam::Note> FakeNoteService::notes(const std::string &notebookGuid, bool inactiveToo) const
{
    std::lock_guard lock(m_state->mutex);
    std::vector<edam::Note> out;
    // Works on copies: the resources are joined in full, with data and recognition, while the
    // stored notes go on without them.
    for (edam::Note n : m_state->notes) {
        if (n.notebookGuid != notebookGuid || (!n.active && !inactiveToo))
            continue;
        for (const edam::Resource &r : m_state->resources)
            if (r.noteGuid == n.guid)
                n.resources.push_back(r);
        n.__isset.resources = !n.resources.empty();
        out.push_back(n);
    }
    return out;
}

std::optional<std::string> FakeNoteService::appDataEntry(
    const std::string &noteGuid, const std::string &key) const
{
    std::lock_guard lock(m_state->mutex);
    // Uses find() so that looking does not create an empty entry for the note.
    const auto note = m_state->appData.find(noteGuid);
    if (note == m_state->appData.end() || !note->second.count(key))
        return std::nullopt;
    return note->second.at(key);
}

// Changes an entry as another client of the account would: the note's number rises, so the next
// sync sees it, but no token or write permission is asked for.
void FakeNoteService::setAppDataEntry(
    const std::string &noteGuid, const std::string &key, const std::string &value)
{
    std::lock_guard lock(m_state->mutex);
    m_state->appData[noteGuid][key] = value;
    m_state->note(noteGuid)->__set_updateSequenceNum(++m_state->usn);
}

// The edit runs with the lock held, so it must not call back into this object, which would
// deadlock. An unknown guid throws the not-found exception in the test itself.
void FakeNoteService::editNote(const std::string &guid, const std::function<void(edam::Note &)> &edit)
{
    std::lock_guard lock(m_state->mutex);
    edam::Note *n = m_state->note(guid);
    edit(*n);
    // Set after the edit, so a number the edit wrote does not count, and before keepNote(), which
    // stamps it on the resources.
    n->__set_updateSequenceNum(++m_state->usn);
    // Stored notes carry no resources, so the flag is on when the edit supplied a list, and that
    // list then replaces the old one. Without this test an edit of the title alone would wipe the
    // note's resources.
    if (n->__isset.resources)
        m_state->keepNote(*n);
}

// The name is the Thrift method's as the handlers pass it to enter(), such as "updateNote". A
// failure whose call never comes stays waiting.
void FakeNoteService::failNext(const std::string &call, Failure failure)
{
    std::lock_guard lock(m_state->mutex);
    m_state->failures[call] = failure;
}

void FakeNoteService::setRefuseAuthorization(bool refuse)
{
    std::lock_guard lock(m_state->mutex);
    m_state->refuse = refuse;
}

// Returns a copy, so the test can walk it while the server goes on recording.
std::vector<FakeNoteService::Served> FakeNoteService::served() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->served;
}

void FakeNoteService::clearServed()
{
    std::lock_guard lock(m_state->mutex);
    m_state->served.clear();
}

int FakeNoteService::badSignatures() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->badSignatures;
}

// Counts both steps of the sign-in, including those refused, so one complete sign-in adds 2.
int FakeNoteService::oauthRequests() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->oauthRequests;
}

} // namespace vltest
