#pragma once
// The in-app request protocol outside pages load through: per main request it knows the view to
// ask about downloads, logins and progress. A stand-in until web documents are built: it keeps the
// registration and the requests that have delegates, records its calls (CallTrace) and answers
// every password challenge with none (the page sees the server's refusal).
// Thread contract: main thread only.
#include <QUrl>

class TKAURLProtocol
{
public:
    static void registerClass();
    static void unregisterClass();
    static bool isRegistered();
    static void setDelegatesForRequest(const QUrl &request);
    static void removeDelegatesForRequest(const QUrl &request);
    static bool hasDelegatesForRequest(const QUrl &request);
};
