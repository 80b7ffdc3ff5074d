/*
 * Keeps a registration count and a list of requests in one static state shared by all callers,
 * without loading anything.
 */
#include "reader/TKAURLProtocol.h"

#include "base/CallTrace.h"

#include <QList>

namespace {

struct State
{
    int registrations = 0;
    QList<QUrl> requests;
};

State &state()
{
    static State s;
    return s;
}

} // namespace

void TKAURLProtocol::registerClass()
{
    ++state().registrations;
}

void TKAURLProtocol::unregisterClass()
{
    // Stopping at zero keeps a surplus call from making the count -1, after which the next
    // registration would only reach 0 and read as unregistered.
    if (state().registrations > 0)
        --state().registrations;
}

bool TKAURLProtocol::isRegistered()
{
    return state().registrations > 0;
}

void TKAURLProtocol::setDelegatesForRequest(const QUrl &request)
{
    // Scheme and host only: the rest of an address may carry personal data.
    CallTrace::record(QStringLiteral("TKAURLProtocol::setDelegates"),
        { { QStringLiteral("scheme"), request.scheme() }, { QStringLiteral("host"), request.host() } });
    state().requests.append(request);
}

void TKAURLProtocol::removeDelegatesForRequest(const QUrl &request)
{
    // Drops every equal entry, so one removal undoes repeated sets.
    state().requests.removeAll(request);
}

bool TKAURLProtocol::hasDelegatesForRequest(const QUrl &request)
{
    return state().requests.contains(request);
}
