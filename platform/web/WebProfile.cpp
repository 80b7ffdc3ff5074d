#include "platform/web/WebProfile.h"

#include "platform/web/CorvaneSchemeHandler.h"
#include "platform/web/WebPage.h"
#include "platform/web/WebSetup.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineUrlRequestJob>

namespace ui {

namespace {

// Action links of outside pages are never fetched: the view's delegate gets them instead.
class RefusingSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
};

QPointer<QWebEngineProfile> g_profile;
QPointer<CorvaneSchemeHandler> g_handler;
QList<QNetworkCookie> g_cookies;

void forgetCookie(const QNetworkCookie &cookie)
{
    g_cookies.removeIf([&](const QNetworkCookie &held) { return held.hasSameIdentifier(cookie); });
}

} // namespace

QWebEngineProfile *WebProfile::shared()
{
    if (g_profile)
        return g_profile;
    Q_ASSERT_X(WebSetup::isPrepared(), "WebProfile", "WebSetup::prepareProcess() must run first in main()");
    // No name: off the record. Parented to the application so it is released before the engine
    // shuts down; pages of views deleted at the very end are released with it.
    g_profile = new QWebEngineProfile(QCoreApplication::instance());
    g_handler = new CorvaneSchemeHandler(g_profile);
    g_profile->installUrlSchemeHandler(WebSetup::corvaneScheme(), g_handler);
    g_profile->installUrlSchemeHandler(WebSetup::actionScheme(), new RefusingSchemeHandler(g_profile));

    g_cookies.clear();
    QWebEngineCookieStore *store = g_profile->cookieStore();
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, g_profile, [](const QNetworkCookie &cookie) {
        forgetCookie(cookie); // an update arrives as an add of the same name, domain and path
        g_cookies.append(cookie);
    });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, g_profile, &forgetCookie);
    store->loadAllCookies();

    QObject::connect(
        g_profile, &QWebEngineProfile::downloadRequested, g_profile, [](QWebEngineDownloadRequest *request) {
            // Offered, never written by the engine: whoever takes it fetches it again under our
            // own name rules (WebDownload).
            if (auto *page = qobject_cast<WebPage *>(request->page()))
                page->offerDownload(request);
            request->cancel();
        });
    return g_profile;
}

CorvaneSchemeHandler *WebProfile::schemeHandler()
{
    shared();
    return g_handler;
}

QList<QNetworkCookie> WebProfile::cookies()
{
    shared();
    return g_cookies;
}

} // namespace ui
