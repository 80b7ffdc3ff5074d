#pragma once
// Where the account's authentication token is kept: the desktop's secret store (schema
// "org.vellorance.NoteService", attribute "host"), never a settings file or a log. Tests put an
// in-memory store in its place.
//
// Thread contract: main thread (each call may block on the session bus for a moment).
#include <QString>

#include <memory>
#include <optional>

class NoteServiceTokenStore
{
public:
    virtual ~NoteServiceTokenStore() = default;
    virtual std::optional<QString> find(const QString &host) = 0;
    // False when the store refused it (no secret store reachable).
    virtual bool keep(const QString &host, const QString &token) = 0;
    virtual void forget(const QString &host) = 0;

    // The desktop's secret store.
    static std::shared_ptr<NoteServiceTokenStore> desktop();
};
