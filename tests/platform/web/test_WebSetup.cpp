/*
 * Checks the process-wide web set-up: the sandbox rule as a plain function of the user id, then
 * what set-up has left behind in the running process, and last that an engine page loads to the
 * end. The last two tests call no set-up themselves, so it must have run before their bodies.
 */
#include "platform/web/WebSetup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWebEnginePage>
#include <QWebEngineUrlScheme>
#include <gtest/gtest.h>

TEST(WebSetup, SandboxIsTurnedOffOnlyForRoot)
{
    struct Case
    {
        unsigned uid;
        ui::WebSetup::Sandbox expected;
        const char *why;
    };
    const Case cases[] = {
        { 0, ui::WebSetup::Sandbox::TurnedOff, "Chromium cannot start its sandbox as root" },
        { 1, ui::WebSetup::Sandbox::Kept, "a system user keeps it" },
        { 1000, ui::WebSetup::Sandbox::Kept, "the desktop user keeps it" },
        { 65534, ui::WebSetup::Sandbox::Kept, "nobody keeps it" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ui::WebSetup::sandboxFor(c.uid), c.expected);
    }
}

TEST(WebSetup, ProcessSetUpRegistersOurSchemeAndSharesGlContexts)
{
    ASSERT_TRUE(ui::WebSetup::isPrepared());
    // For an unregistered name Qt gives back a scheme with an empty name, so comparing names
    // proves the registration.
    const QWebEngineUrlScheme scheme = QWebEngineUrlScheme::schemeByName(ui::WebSetup::corvaneScheme());
    EXPECT_EQ(scheme.name(), ui::WebSetup::corvaneScheme());
    EXPECT_EQ(scheme.syntax(), QWebEngineUrlScheme::Syntax::Host);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
}

// As root (CI containers) the engine only starts with the sandbox rule applied.
TEST(WebSetup, EngineStartsAndRendersAPageAfterSetUp)
{
    QWebEnginePage page;
    bool finished = false;
    bool ok = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool success) {
        finished = true;
        ok = success;
    });
    page.load(QUrl(QStringLiteral("about:blank")));
    // loadFinished arrives through the event loop, so events are pumped by hand; after 20 seconds
    // the test fails instead of hanging.
    QDeadlineTimer deadline(20000);
    while (!finished && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(ok);
}
