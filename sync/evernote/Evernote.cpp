/*
 * Wraps the Thrift clients of the note service so that each request becomes one blocking call that
 * returns its result by value. Own-store requests go through clients opened on first use and then
 * kept, while requests with a target use the client and token the caller hands in. Access to a
 * linked notebook starts from the kept list of records, checks the record's address,
 * authenticates, and ends in a target that the note calls accept. The kept clients and list are
 * plain members without a lock, so an instance must stay on one thread.
 */
#include "sync/evernote/Evernote.h"

#include <thrift/transport/TTransportException.h>

Q_LOGGING_CATEGORY(lcNoteService, "vellorance.noteservice")

namespace {

using apache::thrift::transport::TTransportException;

// Reports a failed open as Thrift's own NOT_OPEN exception, carrying the transport's error text,
// so a caller handles it together with the connection failures of later calls and never receives a
// null client.
template <typename Client>
std::shared_ptr<Client> openClient(const QUrl &url, const NoteServiceTransportOptions &options)
{
    QString error;
    auto protocol = NoteServiceTransport::open(url, options, &error);
    if (!protocol)
        throw TTransportException(TTransportException::NOT_OPEN, error.toStdString());
    return std::make_shared<Client>(protocol);
}

} // namespace

// The token is taken from m_account because the parameter has already been moved from. This relies
// on m_account being declared before m_token in the class: members are initialised in declaration
// order, whatever the order written here.
Evernote::Evernote(NoteServiceAccount account)
    : m_account(std::move(account))
    , m_token(m_account.token.toStdString())
{
}

// If opening throws, m_own stays empty and the next call tries again.
std::shared_ptr<edam::NoteStoreClient> Evernote::ownClient()
{
    if (!m_own)
        m_own = openClient<edam::NoteStoreClient>(m_account.noteStoreUrl, m_account.transport);
    return m_own;
}

std::shared_ptr<edam::UserStoreClient> Evernote::userClient()
{
    if (!m_user)
        m_user = openClient<edam::UserStoreClient>(m_account.userStoreUrl(), m_account.transport);
    return m_user;
}

// The address comes from a linked notebook's record, so it is checked before a connection is
// opened: callers send the account's token through the client they get back. The client is not
// kept, since each record may name a different store.
std::shared_ptr<edam::NoteStoreClient> Evernote::linkedClient(const std::string &noteStoreUrl)
{
    const QUrl url(QString::fromStdString(noteStoreUrl));
    if (!m_account.config.isServiceUrl(url)) {
        // Only scheme and host are logged; the path and query of the address stay out of the log.
        qCWarning(lcNoteService, "linked notebook skipped: its note store is not on the service (%s)",
            qPrintable(url.scheme() + QStringLiteral("://") + url.host()));
        edam::EDAMUserException refused;
        refused.errorCode = edam::EDAMErrorCode::PERMISSION_DENIED;
        // The generated setter also marks the optional field as present, which a plain assignment
        // would not do.
        refused.__set_parameter("noteStoreUrl");
        throw refused;
    }
    return openClient<edam::NoteStoreClient>(url, m_account.transport);
}

// The first call may open the connection, so this can throw a transport exception although it
// sends no request itself.
NoteStoreTarget Evernote::ownTarget()
{
    return { ownClient(), m_token };
}

std::vector<edam::Notebook> Evernote::listNotebooks()
{
    std::vector<edam::Notebook> notebooks;
    // Thrift hands back a struct or container through the first argument, hence the local that is
    // filled and then returned here and in the methods below.
    ownClient()->listNotebooks(notebooks, m_token);
    return notebooks;
}

edam::Notebook Evernote::getNotebook(const std::string &guid)
{
    edam::Notebook notebook;
    ownClient()->getNotebook(notebook, m_token, guid);
    return notebook;
}

// The result is the account's update sequence number for this change.
int32_t Evernote::updateNotebook(const edam::Notebook &notebook)
{
    return ownClient()->updateNotebook(m_token, notebook);
}

// Changes the account's own record of the link, not the notebook in the other user's account.
int32_t Evernote::updateLinkedNotebook(const edam::LinkedNotebook &linked)
{
    return ownClient()->updateLinkedNotebook(m_token, linked);
}

// Returns changes numbered above afterUsn, so a caller reading in steps passes the highest number
// of one chunk as the afterUsn of the next.
edam::SyncChunk Evernote::getFilteredSyncChunk(
    int32_t afterUsn, int32_t maxEntries, const edam::SyncChunkFilter &filter)
{
    edam::SyncChunk chunk;
    ownClient()->getFilteredSyncChunk(chunk, m_token, afterUsn, maxEntries, filter);
    return chunk;
}

edam::SyncState Evernote::getSyncState()
{
    edam::SyncState state;
    ownClient()->getSyncState(state, m_token);
    return state;
}

edam::SyncState Evernote::getLinkedSyncState(const edam::LinkedNotebook &linked)
{
    edam::SyncState state;
    // Opens a new connection on each call. A refused address leaves here as an exception, since
    // nothing in this method catches it.
    linkedClient(linked.noteStoreUrl)->getLinkedNotebookSyncState(state, m_token, linked);
    return state;
}

std::vector<edam::LinkedNotebook> Evernote::listLinkedNotebooks()
{
    std::vector<edam::LinkedNotebook> linked;
    ownClient()->listLinkedNotebooks(linked, m_token);
    // Replaced only after the request has succeeded, so a failed listing keeps the earlier list.
    // An account without linked notebooks keeps an empty list, which still counts as listed.
    m_linkNotebooks = linked;
    return linked;
}

// A guid missing from the kept list does not cause a new listing: a notebook linked later is found
// only after listLinkedNotebooks() runs again.
std::optional<edam::LinkedNotebook> Evernote::getLinkedNotebook(const std::string &guid)
{
    // Either this call fills m_linkNotebooks or it throws, so the dereference below always has a
    // list.
    if (!m_linkNotebooks)
        listLinkedNotebooks();
    for (const edam::LinkedNotebook &linked : *m_linkNotebooks) {
        if (linked.guid == guid)
            return linked;
    }
    return std::nullopt;
}

edam::User Evernote::getUser()
{
    edam::User user;
    userClient()->getUser(user, m_token);
    return user;
}

// Asks the service each time; nothing is kept.
QString Evernote::userName()
{
    return QString::fromStdString(getUser().username);
}

// The service may return fewer than maxNotes, so a caller paging through results moves offset on
// by the number of notes received.
edam::NoteList Evernote::findNotes(
    const NoteStoreTarget &target, const edam::NoteFilter &filter, int offset, int maxNotes)
{
    edam::NoteList list;
    target.client->findNotes(list, target.token, filter, offset, maxNotes);
    return list;
}

edam::NotesMetadataList Evernote::findNotesMetadata(
    const NoteStoreTarget &target, const edam::NoteFilter &filter, int offset, int maxNotes)
{
    edam::NotesMetadataResultSpec spec;
    // Fields of the spec that are not set are not sent, which keeps the reply down to the guid and
    // the sequence number.
    spec.__set_includeUpdateSequenceNum(true);
    edam::NotesMetadataList list;
    target.client->findNotesMetadata(list, target.token, filter, offset, maxNotes, spec);
    return list;
}

edam::Note Evernote::getNote(
    const NoteStoreTarget &target, const std::string &guid, bool content, bool recognition)
{
    edam::Note note;
    // The four flags are, in order: note content, resource data, resource recognition and
    // alternate resource data. The first two follow content together, and alternate data is not
    // requested.
    target.client->getNote(note, target.token, guid, content, content, recognition, false);
    return note;
}

edam::Note Evernote::createNote(const NoteStoreTarget &target, const edam::Note &note)
{
    edam::Note created;
    target.client->createNote(created, target.token, note);
    return created;
}

edam::Note Evernote::updateNote(const NoteStoreTarget &target, const edam::Note &note)
{
    edam::Note updated;
    target.client->updateNote(updated, target.token, note);
    return updated;
}

// The service moves the note to the trash. The sequence number it returns is dropped.
void Evernote::deleteNote(const NoteStoreTarget &target, const std::string &guid)
{
    target.client->deleteNote(target.token, guid);
}

edam::Notebook Evernote::createNotebook(const NoteStoreTarget &target, const edam::Notebook &notebook)
{
    edam::Notebook created;
    target.client->createNotebook(created, target.token, notebook);
    return created;
}

int32_t Evernote::setNoteApplicationDataEntry(
    const NoteStoreTarget &target, const std::string &guid, const std::string &key, const std::string &value)
{
    return target.client->setNoteApplicationDataEntry(target.token, guid, key, value);
}

std::string Evernote::getNoteApplicationDataEntry(
    const NoteStoreTarget &target, const std::string &guid, const std::string &key)
{
    std::string value;
    // A key the note does not have arrives as a not-found exception, not as an empty value.
    target.client->getNoteApplicationDataEntry(value, target.token, guid, key);
    return value;
}

std::vector<std::string> Evernote::getNoteTagNames(const NoteStoreTarget &target, const std::string &guid)
{
    std::vector<std::string> names;
    target.client->getNoteTagNames(names, target.token, guid);
    return names;
}

std::optional<LinkedNoteStore> Evernote::setLinkedNotestore(const std::string &linkedGuid)
{
    // The block also covers the listing inside getLinkedNotebook(), so a user error there gives
    // nullopt too. Rate limits and transport failures pass through, which lets the caller tell
    // "skip this notebook" from "try again later".
    try {
        const std::optional<edam::LinkedNotebook> linked = getLinkedNotebook(linkedGuid);
        if (!linked)
            return std::nullopt;
        // A filled uri marks the record as public; the share key is then not used.
        if (!linked->uri.empty()) {
            // A public notebook: its owner's id, then the notebook, read without a token.
            edam::PublicUserInfo owner;
            userClient()->getPublicUserInfo(owner, linked->username);
            auto client = linkedClient(linked->noteStoreUrl);
            edam::Notebook notebook;
            client->getPublicNotebook(notebook, owner.userId, linked->uri);
            return LinkedNoteStore { { client, std::string() }, notebook.guid };
        }
        auto client = linkedClient(linked->noteStoreUrl);
        edam::AuthenticationResult auth;
        // Only a user error leads to the second attempt. If that one fails as well, its exception
        // goes to the outer handlers and the result is nullopt.
        try {
            client->authenticateToSharedNotebook(auth, linked->shareKey, m_token);
        } catch (const edam::EDAMUserException &) {
            // The share refuses the account: it may be open to anyone with its key.
            client->authenticateToSharedNotebook(auth, linked->shareKey, std::string());
        }
        edam::SharedNotebook shared;
        client->getSharedNotebookByAuth(shared, auth.authenticationToken);
        // The target carries the token issued for the share, not the account's. The notebook guid
        // comes from the share because linkedGuid names only the link record in this account.
        return LinkedNoteStore { { client, auth.authenticationToken }, shared.notebookGuid };
    } catch (const edam::EDAMUserException &e) {
        // A refused address from linkedClient() ends here as well, so it logs a second line with
        // the PERMISSION_DENIED code.
        qCWarning(lcNoteService, "linked notebook: user error %d", int(e.errorCode));
    } catch (const edam::EDAMNotFoundException &e) {
        qCWarning(lcNoteService, "linked notebook: not found (%s)", e.identifier.c_str());
    }
    return std::nullopt;
}
