#include "platform/web/WebProfile.h"

#include "platform/web/CorvaneSchemeHandler.h"
#include "platform/web/WebSetup.h"

#include <QCoreApplication>
#include <QPointer>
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
    return g_profile;
}

CorvaneSchemeHandler *WebProfile::schemeHandler()
{
    shared();
    return g_handler;
}

} // namespace ui
