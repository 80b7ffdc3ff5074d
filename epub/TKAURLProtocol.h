#pragma once
// The request protocol of the in-app web views: which page requests a view watches, and who
// answers for them. A view registers the page it loads with itself as download, observer and login
// delegate and its web view as sender; the engine's offers for that page (a response the page
// cannot show, a password question) are then decided here and by those delegates.
//
// The web engine runs its own network stack: no handler of ours takes http(s) over. So this class
// keeps the tables and rules and the views call them from their web view's hooks
// (WebViewDelegate): the response classification from webViewOffersDownload, the login rule and
// credential dialog from webViewNeedsCredential. Sub-requests of a page are never seen, so the
// observer calls stay empty.
//
// State (one set per process): the registration count, the four tables (request -> delegate or
// sender, in order of adding; a lookup takes the first match, the sender lookup the last), the
// trusted hosts, the trust of self-signed certificates, and the credential persistence last chosen
// in the credential dialog. Neither the trusted hosts nor the self-signed switch let a certificate
// through: only an exception the user confirmed does (ui::CertificateExceptions).
// Thread contract: any thread. Every table and switch is read and written under the class lock,
// which is re-entrant per thread (lock() nests; the mutex is taken at depth 0 and freed back at 0).
#include "platform/web/WebCredential.h"
#include "platform/web/WebDownloadCandidate.h"

#include <QString>
#include <QUrl>

class TKAURLProtocol;

// What a page's delegates answer. Every operation is optional.
class TKAURLProtocolDelegate
{
public:
    virtual ~TKAURLProtocolDelegate() = default;
    // A main-document response of a registered page that is a download candidate; true: the
    // delegate takes the download (and stops the page's load itself).
    virtual bool presentDownloadDialog(const ui::WebDownloadCandidate &candidate) { return true; }
    // A password challenge: false shows no credential dialog (`cancel` set: the challenge is
    // refused), true lets the protocol ask the user.
    virtual bool shouldPresentLoginDialog(bool &cancel) { return true; }
};

class TKAURLProtocol
{
public:
    // How a response of a registered page goes on.
    enum class Response {
        Page, // no candidate (an HTML page, a previewed book): the page shows it
        NotTaken, // a candidate the delegate left (or a sub-request's): the page shows it
        Taken, // the download delegate took it
    };

    // ---- Registration ----------------------------------------------------------------------
    static void registerProtocol();
    static void unregisterProtocol();
    static bool isRegistered();

    static void lock();
    static void unlock();

    // ---- Tables ----------------------------------------------------------------------------
    // A null delegate or an empty request adds nothing of its own.
    static void addDownloadDelegate(TKAURLProtocolDelegate *delegate, const QUrl &request);
    static void removeDownloadDelegateForRequest(const QUrl &request);
    static void addObserverDelegate(TKAURLProtocolDelegate *delegate, const QUrl &request);
    static void removeObserverDelegateForRequest(const QUrl &request);
    static void addLoginDelegate(TKAURLProtocolDelegate *delegate, const QUrl &request);
    static void removeLoginDelegateForRequest(const QUrl &request);
    static void addSenderObject(const void *sender, const QUrl &request);
    static void removeSenderObjectForRequest(const QUrl &request);
    // The four tables at once, as a view registers and forgets its page.
    static void addPage(TKAURLProtocolDelegate *delegate, const void *sender, const QUrl &request);
    static void removePage(const QUrl &request);

    static void addTrustedHost(const QString &host);
    // Case-insensitive; the first equal host only.
    static void removeTrustedHost(const QString &host);
    static bool isTrustedHost(const QString &host);
    static void setTrustSelfSignedCertificates(bool trust);
    static bool getTrustSelfSignedCertificates();
    static ui::WebCredential::Persistence defaultCredentialPersistence();
    static void setDefaultCredentialPersistence(ui::WebCredential::Persistence persistence);

    // ---- Lookups (main-document URLs compared, except the download delegate's own URL) -------
    static bool hasDownloadDelegateForRequest(const QUrl &mainDocument);
    // http(s), not marked as our own transfer, and a registered page.
    static bool canInitWithRequest(const QUrl &url, const QUrl &mainDocument, bool marked = false);
    static QUrl getMainRequestForRequest(const QUrl &mainDocument);
    static TKAURLProtocolDelegate *getDownloadDelegateForRequest(const QUrl &url);
    static TKAURLProtocolDelegate *getObserverDelegateForRequest(const QUrl &mainDocument);
    static TKAURLProtocolDelegate *getLoginDelegateForRequest(const QUrl &mainDocument);
    static const void *getSenderObjectForRequest(const QUrl &mainDocument);

    // ---- Rules -------------------------------------------------------------------------------
    // Whether a response is a download candidate: anything but HTML, except a PDF or EPUB file
    // whose address ends with "?dl&preview" (a preview page).
    static bool isDownloadCandidate(const QString &mimeType, const QString &suggestedName, const QUrl &url);
    // The response of `candidate.url`, met while `mainDocument` loads: a candidate of a registered
    // page's main document goes to its download delegate; without one it counts as taken.
    static Response classifyResponse(const ui::WebDownloadCandidate &candidate, const QUrl &mainDocument);
    // Whether the credential dialog is shown for a password challenge of `mainDocument`'s page;
    // `cancel` set when the login delegate refused the challenge outright.
    static bool shouldPresentLoginDialog(const QUrl &mainDocument, bool &cancel);
};
