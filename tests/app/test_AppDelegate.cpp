// The application delegate in-process: the space-bar monitor, a launch without a window, the
// media clean-up of deactivation on a fake clock, the quit question of a failing save and the
// string tables.
#include "app/AppDelegate.h"
#include "app/AppNotifications.h"
#include "model/AppStoreServices.h"
#include "model/AsyncTaskManager.h"
#include "model/DropboxSyncManager.h"
#include "model/EverNoteSyncManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/HostWidget.h"
#include "study/StudyNotifications.h"
#include "support/TestHome.h"
#include "sync/iCloudSyncManager.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>
#include <QSemaphore>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>

TEST(AppDelegate, SpaceAloneSetsSpacePressedAndAModifierKeepsItOff)
{
    // No window and no host view: the window steps of the launch are no-ops.
    AppDelegate delegate(nullptr, nullptr, QString::fromStdString(vltest::makeTempDir("data")));
    QStringList steps;
    // The observer goes in before the launch calls, because the step asserted below is reported
    // while they run.
    delegate.setStepObserver([&steps](const QString &s) { steps << s; });
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(delegate.appStarted());
    ASSERT_TRUE(steps.contains("rovudozevApp"));

    struct Case
    {
        QEvent::Type type;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool pressedAfter;
        const char *why;
    };
    // The rows run in order against one delegate, so each starts from the state the row before
    // left. Key A arrives while space is held and must leave it true. The release then brings it
    // back to false, so the Shift and Control rows would show a press that was wrongly taken.
    const Case cases[] = {
        { QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, true, "space alone is held" },
        { QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, true, "another key changes nothing" },
        { QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, false, "releasing space clears it" },
        { QEvent::KeyPress, Qt::Key_Space, Qt::ShiftModifier, false,
            "space with Shift is not the monitor's" },
        { QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier, false, "nor with Control" },
    };
    // A bare object with no link to the delegate. Events sent to it can only change
    // `spacePressed()` if the delegate watches the events of the whole application.
    QObject target;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        QKeyEvent event(c.type, c.key, c.mods, c.key == Qt::Key_Space ? " " : "a");
        QCoreApplication::sendEvent(&target, &event);
        EXPECT_EQ(delegate.spacePressed(), c.pressedAfter);
    }
    // Compares addresses: the delegate itself has to be the current service provider, not a copy
    // or a helper of it.
    EXPECT_EQ(AppServices::current(), &delegate);
}

TEST(AppDelegate, TopicTitleNamesTheNotebookAfterTheProductOrTheProductAlone)
{
    // Declared before the delegate, so it is destroyed after it and the pointer handed over stays
    // valid for the delegate's whole life.
    QWidget window;
    AppDelegate delegate(&window, nullptr, QString::fromStdString(vltest::makeTempDir("data")));
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    struct Case
    {
        QVariantMap info;
        const char *title;
        const char *why;
    };
    // The order matters: the second row starts with "Vellorance - Biology" in the title bar, so an
    // empty map has to reset the title actively and not merely leave it alone.
    const Case cases[] = {
        { { { "title", "Biology" } }, "Vellorance - Biology", "product first, then the notebook" },
        { {}, "Vellorance", "leaving a notebook shows the product alone" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The title is read right after the post, without running an event loop, so the delegate
        // has to update it inside the notification call.
        fnd::NotificationCenter::defaultCenter().post(notif::kUpdateTopicTitle, nullptr, c.info);
        EXPECT_EQ(window.windowTitle(), c.title);
    }
    delegate.applicationWillTerminate();
    // After will-terminate the delegate observes nothing.
    fnd::NotificationCenter::defaultCenter().post(notif::kUpdateTopicTitle, nullptr, { { "title", "Late" } });
    // The last row left the bare product name, so a delegate that still listened would show here
    // as "Vellorance - Late".
    EXPECT_EQ(window.windowTitle(), "Vellorance");
}

namespace {

// An iCloud engine whose pass state the test sets.
class BusyCloud : public iCloudSyncManager
{
public:
    explicit BusyCloud(bool syncing, QString status)
        : m_syncing(syncing)
        , m_status(std::move(status))
    {
    }
    // Both answers are fixed at construction and never change, so a row describes one steady
    // engine state for the whole run of its delegate.
    bool isSyncing() const override { return m_syncing; }
    QString syncStatus() const override { return m_status; }

private:
    bool m_syncing;
    QString m_status;
};

// Waits until the background task thread ran everything queued before.
void drainTaskThread(AppDelegate &delegate)
{
    // Starts at zero, so `acquire()` blocks until the block queued last has run. The block may
    // capture the semaphore by reference because this function cannot return before the release.
    // Calling it on the task thread itself would wait forever for a block that cannot start.
    QSemaphore done;
    delegate.storeServices()->asyncTaskManager()->performBlock([&done] { done.release(); });
    done.acquire();
}

} // namespace

TEST(AppDelegate, DeactivationClearsUnusedMediaAtMostOnceIn30sAndNeverWhileICloudWorks)
{
    struct Case
    {
        bool syncing;
        const char *status;
        std::vector<qint64> deactivateAfterMs; // clock advance before each deactivation
        int clears;
        const char *why;
    };
    // The limit counts from the last clean-up, or from the launch when there was none. With
    // advances of 31000 and 10000 ms the first deactivation comes 31 s after the launch and
    // clears, the second comes only 10 s after that clean-up and does not, which gives 1. With
    // 31000 twice both are past the limit, which gives 2. The last two rows wait long enough as
    // well, so only the engine's state can hold the clean-up back.
    const Case cases[] = {
        { false, "", { 31000, 10000 }, 1, "two deactivations within 30 s clear once" },
        { false, "", { 31000, 31000 }, 2, "30 s apart each clears" },
        { false, "", { 10000 }, 0, "the launch counts as a clean-up" },
        { true, "", { 31000 }, 0, "never while an iCloud pass runs" },
        { false, "Uploading 3 notes", { 31000 }, 0, "nor while the engine reports a status" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Set before the delegate exists, so that the launch time and the later advances are
        // measured on the same fake clock.
        fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
        AppDelegate delegate(nullptr, nullptr, QString::fromStdString(vltest::makeTempDir("data")));
        // The factory has to be in place before the launch for the launch to work with these
        // engines. Only the iCloud one carries the row's values; the other two are plain managers.
        AppDelegate::EngineFactory engines;
        engines.evernote = [] { return std::make_unique<EverNoteSyncManager>(); };
        engines.dropbox = [] { return std::make_unique<DropboxSyncManager>(); };
        engines.icloud = [&c] { return std::make_unique<BusyCloud>(c.syncing, c.status); };
        delegate.setEngineFactory(engines);
        // Atomic because the step can be reported from the background task thread while the test
        // thread reads the count.
        std::atomic<int> clears { 0 };
        delegate.setStepObserver([&clears](const QString &s) {
            if (s == "clearUnusedMedias")
                ++clears;
        });
        delegate.applicationDidFinishLaunching();
        for (qint64 ms : c.deactivateAfterMs) {
            fnd::Clock::advance(ms);
            delegate.applicationWillResignActive();
            // Waits for the clean-up this deactivation may have queued. Without it the clock could
            // move on, or the count be read, before the step was reported.
            drainTaskThread(delegate);
        }
        EXPECT_EQ(clears.load(), c.clears);
        // The observer holds a reference to `clears`, which is destroyed before the delegate
        // declared above it. Detaching it keeps a step reported during the delegate's destruction
        // from writing to a dead counter.
        delegate.setStepObserver({});
        fnd::Clock::setSystem();
    }
}

TEST(AppDelegate, AFailingSaveAtQuitAsksAndCancelKeepsRunning)
{
    struct Case
    {
        int button;
        bool quits;
        const char *why;
    };
    const Case cases[] = {
        { 1, false, "\"Cancel\" keeps the application running with its changes" },
        { 0, true, "\"Quit anyway\" ends it without them" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        QWidget window;
        // Created with the window as parent, which deletes it, so the test must not.
        auto *host = new ui::HostWidget(&window);
        window.resize(800, 600);
        host->resize(800, 600);
        AppDelegate delegate(&window, host, QString::fromStdString(vltest::makeTempDir("data")));
        delegate.applicationDidFinishLaunching();
        // The launch prompt of a fresh profile waits 0.2 s; the quit comes first.
        auto context = delegate.storeServices()->managedObjectContext();
        ASSERT_TRUE(context);
        // One unsaved record is enough to make the quit attempt a save.
        context->insertNewObject("Topic")->setValue("topicid", "T-unsaved");
        // The injector is asked about each SQL statement and fails those it answers true for.
        // Matching only INSERT breaks the write of the new topic and lets other statements
        // through.
        delegate.storeServices()->persistentStoreCoordinator()->setFaultInjector(
            [](const QByteArray &sql) { return sql.startsWith("INSERT"); });
        QString asked;
        // The terminate call below does not return until its question is answered, so the answer
        // has to be queued first. The zero timer fires in the event loop that runs while the alert
        // is up, notes the title and presses the row's button. Without it the test would hang.
        QTimer::singleShot(0, [&] {
            auto alert = delegate.currentAlert();
            ASSERT_TRUE(alert);
            asked = alert->title();
            alert->dismissWithButtonIndex(c.button);
        });
        EXPECT_EQ(delegate.applicationShouldTerminate(), c.quits);
        EXPECT_EQ(asked, "Could not save changes while quitting. Quit anyway?");
        // Only Cancel promises anything about the changes: they must still be in the context, so
        // that a later save can try again.
        if (!c.quits) {
            EXPECT_TRUE(context->hasChanges()) << "the changes stay in memory";
        }
        delegate.storeServices()->persistentStoreCoordinator()->setFaultInjector({});
    }
}

TEST(AppDelegate, AnEditThatIsNotStoredIsShownInAnAlert)
{
    QWidget window;
    auto *host = new ui::HostWidget(&window);
    window.resize(800, 600);
    host->resize(800, 600);
    AppDelegate delegate(&window, host, QString::fromStdString(vltest::makeTempDir("data")));
    delegate.applicationDidFinishLaunching();
    auto context = delegate.storeServices()->managedObjectContext();
    ASSERT_TRUE(context);
    delegate.storeServices()->persistentStoreCoordinator()->setFaultInjector(
        [](const QByteArray &sql) { return sql.startsWith("INSERT"); });
    CommitResult result;
    {
        // The edit is opened before the insert so that the insert belongs to it. When the commit
        // fails, this is the change that is rolled back.
        EditCommit edit;
        context->insertNewObject("Topic")->setValue("topicid", "T-lost");
        result = edit.commit();
    }
    delegate.storeServices()->persistentStoreCoordinator()->setFaultInjector({});
    EXPECT_EQ(result.state(), CommitResult::State::RolledBack);
    // Unlike the quit question, this alert does not hold up its caller: `commit()` has already
    // returned while the alert is still showing, so it can be read directly without a timer.
    const auto alert = delegate.currentAlert();
    ASSERT_TRUE(alert) << "the user is told";
    EXPECT_EQ(alert->title(), "The change could not be saved.");
    alert->dismissWithButtonIndex(0);
}

TEST(AppDelegate, ALaunchPromptStillPendingWhenTheDelegateGoesIsDropped)
{
    fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    // The user defaults are shared by the tests of this process and a new data directory does not
    // reset them. Without removing this key, an earlier launch could keep the first-start prompt
    // from being scheduled at all, and the test would prove nothing.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("corvane_isappstarted");
    {
        // The inner scope ends the delegate first and the window after it, while the prompt still
        // has its 0.2 s to wait on the stopped clock.
        QWidget window;
        auto *host = new ui::HostWidget(&window);
        window.resize(800, 600);
        host->resize(800, 600);
        AppDelegate delegate(&window, host, QString::fromStdString(vltest::makeTempDir("data")));
        delegate.applicationDidFinishLaunching(); // a fresh profile: the prompt waits 0.2 s
    }
    fnd::Clock::advance(1000); // the prompt's time comes after its delegate and window went
    fnd::Clock::setSystem();
    // Nothing is left to inspect here. The test passes by getting past the clock advance without a
    // crash.
    SUCCEED() << "no prompt was shown over a window that no longer exists";
}

TEST(AppDelegate, StringTablesAnswerTheKeysTheCodeLooksUp)
{
    AppDelegate delegate(nullptr, nullptr, QString::fromStdString(vltest::makeTempDir("data")));
    struct Case
    {
        const char *key;
        const char *why;
    };
    const Case cases[] = {
        { "BookFileCrashAlertMsg", "the crash alert's message is a format with the file name" },
        { "DefaultNoteTitle", "model code looks its texts up by key" },
        { "iCloudSyncPrompt", "launch prompts" },
        { "NoButton", "buttons" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString text = QCoreApplication::translate("Localizable", c.key);
        EXPECT_FALSE(text.isEmpty());
        // `translate` returns the key itself when it finds no text, so a non-empty result alone
        // would not prove that the table was found.
        EXPECT_NE(text, c.key) << "an English text, not the key itself";
    }
    EXPECT_TRUE(QCoreApplication::translate("Localizable", "BookFileCrashAlertMsg").contains("%@"));
    // This key is expected to come back unchanged, so it cannot join the loop above, which demands
    // a text different from the key.
    EXPECT_EQ(QCoreApplication::translate("Localizable", "#Important"), "#Important");
    EXPECT_EQ(QCoreApplication::translate("Localizable", "NoSuchKey"), "NoSuchKey")
        << "a key missing from every table shows itself";
    // The same key gave a real text in the loop above, so the context name is what makes the
    // difference here.
    EXPECT_EQ(QCoreApplication::translate("Other", "NoButton"), "NoButton") << "only the Localizable context";
}

namespace {

class SignedInNoteService : public EverNoteSyncManager
{
public:
    // Having a value here is what counts as signed in; the rows without an account use the base
    // class as it is.
    std::optional<QVariantMap> userInfo() const override { return QVariantMap { { "username", "reader" } }; }
};

} // namespace

TEST(AppDelegate, InitialSyncModeOverStartVersionNoteServiceAccountAndMode)
{
    struct Case
    {
        bool startVersion;
        bool signedIn;
        int mode;
        int modeAfter;
        const char *why;
    };
    // Only mode 0 is ever changed. It becomes 1 unless there is no earlier start version and the
    // note service is signed in, the one combination that stays at 0. The two rows with mode 2
    // take the opposite ends of the other two conditions and keep 2 both times.
    const Case cases[] = {
        { false, false, 0, 1, "a new install without an account starts in the cloud mode" },
        { false, true, 0, 0, "a first start with the note service signed in keeps mode 0" },
        { true, true, 0, 1, "a known earlier start switches whatever the account" },
        { true, false, 0, 1, "a known earlier start without an account switches" },
        { false, false, 2, 2, "a mode other than 0 is kept" },
        { true, true, 2, 2, "a mode other than 0 is kept even so" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        fnd::UserDefaults &d = fnd::UserDefaults::standardUserDefaults();
        // These defaults outlive each delegate. The row before left `corvane_syncmodeinit` true,
        // which marks the choice as made, so it has to go for the next launch to choose again.
        for (const char *key : { "corvane_syncmode", "corvane_syncmodeinit", "corvane_startversion" })
            d.removeObjectForKey(key);
        if (c.startVersion)
            d.setObject("1.0", "corvane_startversion");
        d.setInteger(c.mode, "corvane_syncmode");
        AppDelegate delegate(nullptr, nullptr, QString::fromStdString(vltest::makeTempDir("data")));
        AppDelegate::EngineFactory engines;
        engines.evernote = [&c]() -> std::unique_ptr<EverNoteSyncManager> {
            return c.signedIn ? std::make_unique<SignedInNoteService>()
                              : std::make_unique<EverNoteSyncManager>();
        };
        engines.dropbox = [] { return std::make_unique<DropboxSyncManager>(); };
        engines.icloud = [] { return std::make_unique<iCloudSyncManager>(); };
        delegate.setEngineFactory(engines);
        delegate.applicationDidFinishLaunching();
        EXPECT_EQ(delegate.storeServices()->syncMode(), c.modeAfter);
        EXPECT_TRUE(d.boolForKey("corvane_syncmodeinit")) << "chosen once, in every case";
    }
}
