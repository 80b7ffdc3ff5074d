#pragma once
// The account as this computer keeps it between runs: the token in the token store, and in the
// settings row's `uistatus` the connection ("evernoteConnection": note store address, user id,
// shard, region) and the account copy ("evernoteUserInfo"); also the row's sync bookkeeping
// (`lastsyncusn`, `lastlinksyninfo`). Writes go through the one commit path.
//
// Thread contract: main thread only (the main store context).
#include "sync/evernote/NoteServiceAccount.h"
#include "sync/evernote/NoteServiceTokenStore.h"

#include <QVariantMap>

#include <memory>
#include <optional>

class NoteServiceSession
{
public:
    NoteServiceSession(NoteServiceConfig config, NoteServiceTransportOptions transport,
        std::shared_ptr<NoteServiceTokenStore> tokens);

    const NoteServiceConfig &config() const { return m_config; }
    // The account signed in at the end of the last run, when its token is still kept.
    std::optional<NoteServiceAccount> restore();
    // Keeps the token and the connection; false (nothing kept) when the token store refused it.
    bool keep(const NoteServiceAccount &account);
    // Forgets the token, the connection and the account copy.
    void forget(const NoteServiceAccount &account);

    std::optional<QVariantMap> storedUserInfo() const;
    void storeUserInfo(const QVariantMap &info);

    // The row's `lastsyncusn` (nullopt when unset) and `lastlinksyninfo`.
    std::optional<int> lastSyncUsn() const;
    void setLastSyncUsn(std::optional<int> usn);
    QVariantMap lastLinkSyncInfo() const;
    void setLastLinkSyncInfo(const QVariantMap &info);

private:
    NoteServiceConfig m_config;
    NoteServiceTransportOptions m_transport;
    std::shared_ptr<NoteServiceTokenStore> m_tokens;
};
