// The store's error presenter of the application: what the person sees and what stderr gets when
// the store fails again and again in the same way, or in another way.
#include "app/StoreErrorAlerts.h"

#include <QtGlobal>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Error = AppStoreServices::PresentedError;

// The path stands only in the inner StoreError and not in the two general texts, so an alert that
// shows it must have used the inner error.
Error openFailure(const QString &path)
{
    return Error { "com.vellorance", 9999, "Failed to initialize the application's saved data",
        "There was an error creating or loading the application's saved data.",
        store::StoreError {
            store::StoreError::Code::CannotOpen, path + " cannot be written: its folder is read-only" } };
}

// Differs from openFailure() in domain and code, which makes it another kind of failure.
Error saveFailure()
{
    return Error { "com.vellorance.store", int(store::StoreError::Code::SaveFailed),
        "The changes could not be saved.", "disk I/O error",
        store::StoreError { store::StoreError::Code::SaveFailed, "disk I/O error" } };
}

// A Qt message handler is a plain function and can capture nothing, so the list to fill is reached
// through this pointer. Null means that nothing is kept.
QStringList *g_log = nullptr;

// While installed it replaces Qt's own output, and messages other than warnings are dropped.
void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (g_log && type == QtWarningMsg)
        g_log->append(text);
}

} // namespace

TEST(StoreErrorAlerts, EachKindOfFailureIsShownOnceAndLoggedInOneLine)
{
    struct Case
    {
        const char *why;
        QList<Error> errors;
        int windowAfter; // the alert can show from this try on (0: at once)
        QStringList titles; // the alerts shown, in order
    };
    const Error open = openFailure("/data/Vellorances.sqlite");
    const Case cases[] = {
        { "a launch that asks the unopenable store twelve times shows one alert", QList<Error>(12, open), 0,
            { open.localizedDescription } },
        { "a failed save after failed opens is another kind and is shown too",
            { open, open, saveFailure(), open, saveFailure() }, 0,
            { open.localizedDescription, saveFailure().localizedDescription } },
        { "an alert with no window yet waits for one and shows once", QList<Error>(3, open), 2,
            { open.localizedDescription } },
    };
    // Each case gets a new presenter, so kinds shown in one case do not silence the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        QStringList shown, messages, log;
        int tries = 0;
        // Takes the place of a timer: retries are collected here and run when the test chooses.
        QList<std::function<void()>> later;
        StoreErrorAlerts alerts(
            [&](const QString &title, const QString &message) {
                // With windowAfter 2, tries 0 and 1 report that no window is there and the third
                // shows the alert.
                if (tries++ < c.windowAfter)
                    return false;
                shown << title;
                messages << message;
                return true;
            },
            [&](std::function<void()> again) { later << std::move(again); });
        // Set before the handler is installed, so no warning is missed.
        g_log = &log;
        const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
        for (const Error &e : c.errors)
            EXPECT_FALSE(alerts.present(e)) << "no recovery is offered: a quit goes on";
        // A retry may queue another one, so each is taken out before it is called and the loop
        // runs until none is left.
        while (!later.isEmpty())
            later.takeFirst()();
        // The handler goes before the pointer is cleared; the log lives only as long as this case.
        qInstallMessageHandler(previous);
        g_log = nullptr;
        EXPECT_EQ(shown, c.titles);
        // Repeats are not logged either: twelve equal failures leave one line.
        EXPECT_EQ(log.size(), c.titles.size()) << log.join('\n').toStdString();
        ASSERT_FALSE(messages.isEmpty());
        // Holds for each case because all of them begin with the failed open.
        EXPECT_TRUE(messages.first().contains("/data/Vellorances.sqlite cannot be written"))
            << "the alert says which file and why: " << messages.first().toStdString();
    }
}
