#include "platform/web/WebSetup.h"

#include <QCoreApplication>
#include <QWebEngineUrlScheme>
#include <QtGlobal>
#include <cstdio>
#include <unistd.h>

namespace ui {

namespace {
bool g_prepared = false;
}

const QByteArray &WebSetup::corvaneScheme()
{
    static const QByteArray scheme("corvane");
    return scheme;
}

const QByteArray &WebSetup::actionScheme()
{
    static const QByteArray scheme("revuvivudivud");
    return scheme;
}

WebSetup::Sandbox WebSetup::sandboxFor(unsigned effectiveUid)
{
    return effectiveUid == 0 ? Sandbox::TurnedOff : Sandbox::Kept;
}

void WebSetup::prepareProcess()
{
    if (g_prepared)
        return;
    Q_ASSERT_X(!QCoreApplication::instance(), "WebSetup::prepareProcess", "must run before QApplication");
    g_prepared = true;

    // The load token is the host: "corvane://<token>/<absolute path>". The scheme is secure (our
    // pages may use the channel) and reaches no local file by itself: only the handler
    // answers it, from the folders it was given.
    QWebEngineUrlScheme scheme(corvaneScheme());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    QWebEngineUrlScheme action(actionScheme());
    action.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(action);

    // Web views and the off-screen renders share one GL context group with the host widget.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // Any earlier blanket request to drop the sandbox is not ours to honour for other users.
    if (sandboxFor(static_cast<unsigned>(::geteuid())) == Sandbox::TurnedOff) {
        std::fprintf(stderr,
            "vellorance: running as root; web pages run without Chromium's sandbox. "
            "Run as an ordinary user to keep it.\n");
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    } else {
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    }
}

bool WebSetup::isPrepared()
{
    return g_prepared;
}

} // namespace ui
