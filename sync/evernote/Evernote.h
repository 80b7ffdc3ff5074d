#pragma once
// The one door to the note service: every call the application makes, with the arguments it fixes.
// Calls block until the service answers; its failures reach the caller as the service's exceptions
// (edam::EDAMUserException, EDAMSystemException with error code 19 for the rate limit and the
// seconds to wait, EDAMNotFoundException) or Thrift's transport and protocol exceptions. Only
// setLinkedNotestore() catches anything.
//
// Own-store calls always use the account's own note store and token. The note calls take their
// target (a client and the token that goes with it): the account's own (ownTarget) or a linked
// notebook's (setLinkedNotestore), so two callers never share a slot that could send one user's
// store another user's token. A linked notebook's note store must be https on one of the service's
// hosts; any other address is refused and logged, and no token goes there.
//
// Thread contract: one instance per thread (each worker makes its own from the account value).
#include "sync/evernote/NoteServiceAccount.h"

#include <edam/NoteStore.h>
#include <edam/UserStore.h>

#include <QLoggingCategory>

#include <memory>
#include <optional>
#include <string>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcNoteService)

struct NoteStoreTarget
{
    std::shared_ptr<edam::NoteStoreClient> client;
    std::string token; // empty for a public notebook
};

// A linked notebook's store and the guid of the notebook inside the other user's account.
struct LinkedNoteStore
{
    NoteStoreTarget target;
    std::string notebookGuid;
};

class Evernote
{
public:
    explicit Evernote(NoteServiceAccount account);

    bool isAuthenticated() const { return m_account.isSignedIn(); }
    bool isChina() const { return m_account.isChina(); }
    QString consumerKey() const { return m_account.config.consumerKey; }
    const NoteServiceAccount &account() const { return m_account; }

    // ---- The account's own store --------------------------------------------------------------
    NoteStoreTarget ownTarget();
    std::vector<edam::Notebook> listNotebooks();
    edam::Notebook getNotebook(const std::string &guid);
    int32_t updateNotebook(const edam::Notebook &notebook);
    int32_t updateLinkedNotebook(const edam::LinkedNotebook &linked);
    edam::SyncChunk getFilteredSyncChunk(
        int32_t afterUsn, int32_t maxEntries, const edam::SyncChunkFilter &filter);
    edam::SyncState getSyncState();
    // The sync state of a linked notebook, read from its own note store with the account's token.
    edam::SyncState getLinkedSyncState(const edam::LinkedNotebook &linked);
    // Lists the linked notebooks and keeps the list (linkNotebooks()).
    std::vector<edam::LinkedNotebook> listLinkedNotebooks();
    // The kept record with this guid, listing first when nothing is kept yet.
    std::optional<edam::LinkedNotebook> getLinkedNotebook(const std::string &guid);
    const std::optional<std::vector<edam::LinkedNotebook>> &linkNotebooks() const { return m_linkNotebooks; }
    edam::User getUser();
    QString userName();

    // ---- A target's store ---------------------------------------------------------------------
    edam::NoteList findNotes(
        const NoteStoreTarget &target, const edam::NoteFilter &filter, int offset, int maxNotes);
    // Notes metadata with their update sequence numbers only.
    edam::NotesMetadataList findNotesMetadata(
        const NoteStoreTarget &target, const edam::NoteFilter &filter, int offset, int maxNotes);
    // Content and resource data come with `content`; recognition data with `recognition`.
    edam::Note getNote(
        const NoteStoreTarget &target, const std::string &guid, bool content, bool recognition);
    edam::Note createNote(const NoteStoreTarget &target, const edam::Note &note);
    edam::Note updateNote(const NoteStoreTarget &target, const edam::Note &note);
    void deleteNote(const NoteStoreTarget &target, const std::string &guid);
    edam::Notebook createNotebook(const NoteStoreTarget &target, const edam::Notebook &notebook);
    int32_t setNoteApplicationDataEntry(const NoteStoreTarget &target, const std::string &guid,
        const std::string &key, const std::string &value);
    std::string getNoteApplicationDataEntry(
        const NoteStoreTarget &target, const std::string &guid, const std::string &key);
    std::vector<std::string> getNoteTagNames(const NoteStoreTarget &target, const std::string &guid);

    // The store of the linked notebook record `linkedGuid`: a public notebook with the empty token,
    // a shared one with the token its share gives (the account's token first, the empty one once
    // more when the share refuses it). Nullopt for a record the account does not have, a refused
    // address, or a user or not-found error (logged); other failures reach the caller.
    std::optional<LinkedNoteStore> setLinkedNotestore(const std::string &linkedGuid);

private:
    std::shared_ptr<edam::NoteStoreClient> ownClient();
    std::shared_ptr<edam::UserStoreClient> userClient();
    // A new client for a linked notebook's note store. A refused address throws a user error
    // (PERMISSION_DENIED, parameter "noteStoreUrl"), so callers skip that record as they skip a
    // share that refuses them.
    std::shared_ptr<edam::NoteStoreClient> linkedClient(const std::string &noteStoreUrl);

    NoteServiceAccount m_account;
    std::string m_token;
    std::shared_ptr<edam::NoteStoreClient> m_own;
    std::shared_ptr<edam::UserStoreClient> m_user;
    std::optional<std::vector<edam::LinkedNotebook>> m_linkNotebooks;
};
