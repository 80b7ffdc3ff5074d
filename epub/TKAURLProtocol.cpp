/*
 * Decides, from one process-wide set of tables, who answers for a page and what happens to a
 * response or a password question. A view adds its page first; later lookups compare addresses
 * without their fragment and hand back raw pointers, and the rules at the end call the delegate
 * found. Each table access runs under one mutex whose nesting is counted per thread, so functions
 * that hold the lock can call others that take it. The tables own nothing: a delegate or sender
 * has to be removed before it dies.
 */
#include "epub/TKAURLProtocol.h"

#include <QFileInfo>
#include <mutex>
#include <vector>

namespace {

// One row of a table. In the tables below the value is a raw pointer, neither deleted nor counted
// here.
template <typename T> struct Entry
{
    QUrl request;
    T value;
};

struct State
{
    std::mutex mutex; // guards everything below; held through lock() at depth > 0
    int registrations = 0;
    std::vector<Entry<TKAURLProtocolDelegate *>> downloads;
    std::vector<Entry<TKAURLProtocolDelegate *>> observers;
    std::vector<Entry<TKAURLProtocolDelegate *>> logins;
    std::vector<Entry<const void *>> senders;
    QStringList trustedHosts;
    bool trustSelfSigned = false;
    ui::WebCredential::Persistence persistence = ui::WebCredential::Persistence::Session;
};

// Built on the first call, which C++ makes thread-safe, so the tables are ready even for a caller
// that runs during static initialisation.
State &state()
{
    static State s;
    return s;
}

// Nesting depth of the class lock in this thread alone. It tells lock() that this thread already
// owns the mutex; locking a std::mutex twice from one thread is undefined.
thread_local int t_lockCount = 0;

// Holds the class lock for a scope.
struct Locked
{
    Locked() { TKAURLProtocol::lock(); }
    ~Locked() { TKAURLProtocol::unlock(); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
};

// Pages are told apart by their address without the fragment, as the network sees them.
bool sameRequest(const QUrl &a, const QUrl &b)
{
    // An empty first address matches nothing, not even another empty one. Otherwise an address
    // ending in "#a" equals the same one ending in "#b", while a different query keeps two apart.
    return !a.isEmpty() && a.adjusted(QUrl::RemoveFragment) == b.adjusted(QUrl::RemoveFragment);
}

// Appends without looking for an equal row: a page added twice has two rows and needs two
// removals.
template <typename T> void add(std::vector<Entry<T>> &table, const QUrl &request, T value)
{
    if (request.isEmpty() || !value)
        return;
    Locked locked;
    table.push_back({ request, value });
}

// Drops just the oldest matching row. The return right after erase() matters, as erase()
// invalidates the iterator the loop would advance.
template <typename T> void remove(std::vector<Entry<T>> &table, const QUrl &request)
{
    Locked locked;
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (sameRequest(it->request, request)) {
            table.erase(it);
            return;
        }
    }
}

// The lock ends with this call and no longer covers the pointer returned. A caller that needs the
// row to stay holds the lock around both the lookup and the use.
template <typename T> T first(const std::vector<Entry<T>> &table, const QUrl &request)
{
    Locked locked;
    for (const Entry<T> &entry : table) {
        if (sameRequest(entry.request, request))
            return entry.value;
    }
    return nullptr;
}

} // namespace

// ---- Registration --------------------------------------------------------------------------------

void TKAURLProtocol::registerProtocol()
{
    std::lock_guard<std::mutex> guard(state().mutex);
    ++state().registrations;
}

void TKAURLProtocol::unregisterProtocol()
{
    Locked locked;
    // The count stops at zero, so a surplus unregister can't turn it negative and swallow the next
    // registration.
    if (state().registrations > 0)
        --state().registrations;
}

bool TKAURLProtocol::isRegistered()
{
    Locked locked;
    return state().registrations > 0;
}

void TKAURLProtocol::lock()
{
    // The outermost call alone takes the mutex: two nested calls raise the count from 0 to 1,
    // where it is locked, and then to 2. The matching unlocks go to 1 and then 0, where it is
    // freed.
    if (t_lockCount++ == 0)
        state().mutex.lock();
}

void TKAURLProtocol::unlock()
{
    if (t_lockCount <= 0)
        return; // defensive: an unlock without its lock
    if (--t_lockCount == 0)
        state().mutex.unlock();
}

// ---- Tables --------------------------------------------------------------------------------------

void TKAURLProtocol::addDownloadDelegate(TKAURLProtocolDelegate *delegate, const QUrl &request)
{
    add(state().downloads, request, delegate);
}

void TKAURLProtocol::removeDownloadDelegateForRequest(const QUrl &request)
{
    remove(state().downloads, request);
}

void TKAURLProtocol::addObserverDelegate(TKAURLProtocolDelegate *delegate, const QUrl &request)
{
    add(state().observers, request, delegate);
}

void TKAURLProtocol::removeObserverDelegateForRequest(const QUrl &request)
{
    remove(state().observers, request);
}

void TKAURLProtocol::addLoginDelegate(TKAURLProtocolDelegate *delegate, const QUrl &request)
{
    add(state().logins, request, delegate);
}

void TKAURLProtocol::removeLoginDelegateForRequest(const QUrl &request)
{
    remove(state().logins, request);
}

void TKAURLProtocol::addSenderObject(const void *sender, const QUrl &request)
{
    add(state().senders, request, sender);
}

void TKAURLProtocol::removeSenderObjectForRequest(const QUrl &request)
{
    remove(state().senders, request);
}

void TKAURLProtocol::addPage(TKAURLProtocolDelegate *delegate, const void *sender, const QUrl &request)
{
    // Held across the four calls so that no other thread finds the page in some tables and not in
    // others. A null delegate still lets the sender in, since add() checks each value by itself.
    Locked locked;
    addDownloadDelegate(delegate, request);
    addObserverDelegate(delegate, request);
    addLoginDelegate(delegate, request);
    addSenderObject(sender, request);
}

void TKAURLProtocol::removePage(const QUrl &request)
{
    Locked locked;
    removeDownloadDelegateForRequest(request);
    removeObserverDelegateForRequest(request);
    removeLoginDelegateForRequest(request);
    removeSenderObjectForRequest(request);
}

void TKAURLProtocol::addTrustedHost(const QString &host)
{
    Locked locked;
    state().trustedHosts.append(host);
}

void TKAURLProtocol::removeTrustedHost(const QString &host)
{
    Locked locked;
    QStringList &hosts = state().trustedHosts;
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        if (hosts[i].compare(host, Qt::CaseInsensitive) == 0) {
            hosts.removeAt(i);
            return;
        }
    }
}

bool TKAURLProtocol::isTrustedHost(const QString &host)
{
    Locked locked;
    return state().trustedHosts.contains(host);
}

void TKAURLProtocol::setTrustSelfSignedCertificates(bool trust)
{
    Locked locked;
    state().trustSelfSigned = trust;
}

bool TKAURLProtocol::getTrustSelfSignedCertificates()
{
    Locked locked;
    return state().trustSelfSigned;
}

ui::WebCredential::Persistence TKAURLProtocol::defaultCredentialPersistence()
{
    Locked locked;
    return state().persistence;
}

void TKAURLProtocol::setDefaultCredentialPersistence(ui::WebCredential::Persistence persistence)
{
    Locked locked;
    state().persistence = persistence;
}

// ---- Lookups -------------------------------------------------------------------------------------

bool TKAURLProtocol::hasDownloadDelegateForRequest(const QUrl &mainDocument)
{
    Locked locked;
    for (const auto &entry : state().downloads) {
        if (sameRequest(entry.request, mainDocument))
            return true;
    }
    return false;
}

bool TKAURLProtocol::canInitWithRequest(const QUrl &url, const QUrl &mainDocument, bool marked)
{
    // The cheap tests come first, so the table is searched just for an unmarked http or https
    // request. It is the main document that must be registered, not `url`.
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !marked
        && hasDownloadDelegateForRequest(mainDocument);
}

// Gives back the address as it was registered, whose fragment can differ from that of
// `mainDocument`. An empty URL means the page is not registered.
QUrl TKAURLProtocol::getMainRequestForRequest(const QUrl &mainDocument)
{
    Locked locked;
    for (const auto &entry : state().downloads) {
        if (sameRequest(entry.request, mainDocument))
            return entry.request;
    }
    return {};
}

TKAURLProtocolDelegate *TKAURLProtocol::getDownloadDelegateForRequest(const QUrl &url)
{
    return first(state().downloads, url);
}

TKAURLProtocolDelegate *TKAURLProtocol::getObserverDelegateForRequest(const QUrl &mainDocument)
{
    return first(state().observers, mainDocument);
}

TKAURLProtocolDelegate *TKAURLProtocol::getLoginDelegateForRequest(const QUrl &mainDocument)
{
    return first(state().logins, mainDocument);
}

const void *TKAURLProtocol::getSenderObjectForRequest(const QUrl &mainDocument)
{
    Locked locked;
    // The loop runs on past a match, so a later row overwrites an earlier one and the newest
    // sender wins.
    const void *found = nullptr;
    for (const auto &entry : state().senders) {
        if (sameRequest(entry.request, mainDocument))
            found = entry.value;
    }
    return found;
}

// ---- Rules ---------------------------------------------------------------------------------------

bool TKAURLProtocol::isDownloadCandidate(
    const QString &mimeType, const QString &suggestedName, const QUrl &url)
{
    if (mimeType.compare(QLatin1String("text/html"), Qt::CaseInsensitive) == 0)
        return false;
    const QString extension = QFileInfo(suggestedName).suffix().toLower();
    // The ending is compared with case and on the encoded address. "Book.PDF" at an address ending
    // in "?dl&preview" is no candidate, but with anything after that ending it is one.
    if ((extension == QLatin1String("pdf") || extension == QLatin1String("epub"))
        && url.toString(QUrl::FullyEncoded).endsWith(QLatin1String("?dl&preview")))
        return false;
    return true;
}

TKAURLProtocol::Response TKAURLProtocol::classifyResponse(
    const ui::WebDownloadCandidate &candidate, const QUrl &mainDocument)
{
    if (!isDownloadCandidate(candidate.mimeType, candidate.safeName, candidate.url))
        return Response::Page;
    TKAURLProtocolDelegate *delegate = nullptr;
    QUrl mainRequest;
    {
        // One lock over the lookups, so the delegate and the main request come from the same state
        // of the table.
        Locked locked;
        // The delegate of the address itself; the main document is the registered page's.
        delegate = getDownloadDelegateForRequest(candidate.url);
        if (!delegate)
            delegate = getDownloadDelegateForRequest(mainDocument);
        mainRequest = getMainRequestForRequest(mainDocument);
    }
    if (!delegate)
        return Response::Taken;
    // False only if the delegate was found through the candidate's own address while the main
    // document is unregistered: `mainRequest` is then empty and matches nothing.
    const bool isLoadingMainDocument = sameRequest(mainRequest, mainDocument);
    if (!isLoadingMainDocument)
        return Response::NotTaken;
    // Asked outside the lock: the delegate may show a dialog or take the lock again.
    return delegate->presentDownloadDialog(candidate) ? Response::Taken : Response::NotTaken;
}

bool TKAURLProtocol::shouldPresentLoginDialog(const QUrl &mainDocument, bool &cancel)
{
    // Reset before the delegate is asked, so the caller gets false when there is no delegate or
    // the delegate leaves it alone. Without a delegate the dialog is shown.
    cancel = false;
    TKAURLProtocolDelegate *delegate = getLoginDelegateForRequest(mainDocument);
    return !delegate || delegate->shouldPresentLoginDialog(cancel);
}
