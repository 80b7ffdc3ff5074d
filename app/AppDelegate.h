#pragma once
// The application delegate: made once per process with the main window and the host view, it
// runs the launch steps in their fixed order (services made in earlier steps are relied on by
// later ones), owns the store services and the sync engines and answers the shell services
// (AppServices) that panes read. Quit requests (menu, window close, session end) go through
// shouldTerminate(), which can be cancelled; willTerminate() runs once before the process exits.
//
// Alerts (launch prompts, the quit question, store questions) are the touch interface's, shown
// over the host view's window; without a host view they are not shown and answer their cancel
// button. A missing window or host view makes the window steps no-ops.
// Thread contract: main thread, except the AppServices queries documented there; the media
// clean-up of resign-active runs on the background task thread.
#include "base/AppServices.h"
#include "model/EditCommit.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class AppFileOpeningHost;
class AppHandOff;
class FileImportMenuHost;
class SampleNotebookHost;
class FileOpening;
class NotebookPackageOpening;
class AppMenuBar;
class AppReaderHost;
struct ReaderHosts;
class AppStoreServices;
class CvUIKitView;
class CvWindow;
class DropboxSyncManager;
class RovudozevAppDelegate;
namespace services {
class ScreenSaverInhibitor;
}
class StoreErrorAlerts;
class EverNoteSyncManager;
class LocalizableTranslator;
class QWidget;
class iCloudSyncManager;
namespace services {
class Reachability;
class ReminderCenter;
class ReminderPresenter;
}
namespace ui {
class AlertController;
class HostWidget;
}

class AppDelegate : public QObject, public AppServices, public CommitFailureHost
{
    Q_OBJECT
public:
    // Before the application object exists: the forced-English default sets or removes the
    // language override, and the defaults are written.
    static void applyLanguageOverride();
    // Whether the interface texts are forced to English (the override applyLanguageOverride left).
    static bool languageForcedToEnglish();

    // `dataFolder` empty: the user's application data folder.
    AppDelegate(QWidget *nswindow, ui::HostWidget *host, const QString &dataFolder = {});
    ~AppDelegate() override;

    // Each launch step and lifecycle event is reported by name in the order it runs (the trace).
    // The observer may be called from the background task thread (media clean-up); calls are
    // serialised.
    void setStepObserver(std::function<void(const QString &)> observer);

    // The sync engines the launch makes (steps 14 and 20). By default the engines as built so far;
    // the engine subsystems and tests put their own in place before the launch.
    struct EngineFactory
    {
        std::function<std::unique_ptr<EverNoteSyncManager>()> evernote;
        std::function<std::unique_ptr<DropboxSyncManager>()> dropbox;
        std::function<std::unique_ptr<iCloudSyncManager>()> icloud;
    };
    void setEngineFactory(EngineFactory factory) { m_engineFactory = std::move(factory); }
    // The platform services the launch starts (steps 5 and 7). By default the system's: network
    // information and desktop notifications on the session bus; tests put fakes in place before
    // the launch.
    struct ServiceFactory
    {
        std::function<std::unique_ptr<services::Reachability>()> reachability;
        std::function<std::unique_ptr<services::ReminderPresenter>()> reminderPresenter;
    };
    void setServiceFactory(ServiceFactory factory) { m_serviceFactory = std::move(factory); }
    // Opens an outside address (the successor's store page); the desktop's browser by default.
    void setUrlOpener(std::function<void(const QString &url)> opener) { m_openUrl = std::move(opener); }
    void openUrl(const QString &url) const { m_openUrl(url); }
    // ---- Our URLs (revuvivudivud, revuvivudivudmigrate) --------------------------------------
    // A URL handed to the application (the instance channel, the desktop's scheme handler): posts
    // appCallFromUrl {url} (a QUrl), which this delegate observes.
    void handleGetUrlEvent(const QString &text);
    // Observer of appCallFromUrl: hands the URL to the touch delegate at once when its interface
    // was launched, else waits for it (delayCallFromUrl).
    void appCallFromUrl(const QString &url);
    // Checks every 0.2 s whether the touch interface was launched; once it was, delivers the URL
    // to it 0.5 s later, once. Timed by fnd::DelayedCalls (so by fnd::Clock in tests).
    void delayCallFromUrl(const QString &url);
    // Whether the desktop has a program for URLs of a scheme (asked on a worker thread). By
    // default xdg-mime's answer (app/DatabaseMigration.h); tests put their own in place.
    using SchemeQuery = std::function<bool(const QString &scheme)>;
    void setSchemeQuery(SchemeQuery query) { m_schemeQuery = std::move(query); }
    SchemeQuery schemeQuery() const { return m_schemeQuery; }

    // ---- Hand-off of the open notebook (app/AppHandOff.h) --------------------------------------
    AppHandOff &handOff() const { return *m_handOff; }

    // The main window's menu bar (made with the delegate when the window is a main window), or null.
    AppMenuBar *menuBar() const { return m_menu.get(); }

    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    void applicationWillResignActive();
    // The quit request: true when the process may end (the store saved, or the user chose to quit
    // without the changes).
    bool applicationShouldTerminate();
    void applicationWillTerminate();
    // Quit from the menu or a script: should-terminate, then will-terminate and the loop's exit.
    void requestQuit();

    AppStoreServices *storeServices() const { return m_store.get(); }
    // The internet reachability monitor started at launch (step 5); null before.
    services::Reachability *reachability() const { return m_reachability.get(); }
    // The review reminders' schedule, whose activations this delegate answers (step 7); null before.
    services::ReminderCenter *reminderCenter() const { return m_reminders.get(); }

    // UpdateUserNotifications: every scheduled reminder is removed, then one is scheduled per entry
    // of `notifyMap`: key a delivery date (ISO 8601 text; local time when it names no offset),
    // value the list of note ids due that day. Keys that are no date are skipped.
    void updateUserNotifications(const QVariantMap &notifyMap);
    // The user clicked a reminder: ignored before the touch interface started and for reminders
    // that are not review reminders; else asks whether to review now, and "Yes" goes home (when
    // the study workspace shows) and starts the review of the notes list.
    void userNotificationCenterDidActivate(const QVariantMap &userInfo);
    EverNoteSyncManager *evernoteSyncManager() const { return m_evernote.get(); }
    DropboxSyncManager *dropboxSyncManager() const { return m_dropbox.get(); }
    iCloudSyncManager *icloudSyncManager() const { return m_icloud.get(); }
    // The application's answers to what the readers ask outside their folder (the reader pane
    // is given them at the launch and adds its note line's).
    ReaderHosts readerHosts() const;
    // The touch-interface delegate (made in launch step 20) and what it keeps; null before.
    RovudozevAppDelegate *rovudozevApp() const { return m_rovudozevApp.get(); }
    CvWindow *window() const;
    // The host view when it is the touch interface's own (CvUIKitView), else null.
    CvUIKitView *rovudozevNSView() const;

    // ---- File intake (exchange/BookImport.h) ---------------------------------------------------
    // Puts a PDF or EPUB file into the library (a copy under a free name, its record and a current
    // notebook: `topicId` when it names one, else the book's own) and saves. Answers the book's
    // identity, or null when the file could not be read, copied or stored.
    QString importBook(const QString &path, const QString &topicId = {}) const;
    // The tag selected in the library (null before the launch made the library).
    QString currentTag() const;
    // The file panel of the import menu, and files handed to the application (its command line, a
    // second instance, the desktop), dispatched by extension (exchange/FileOpening.h); null before
    // the launch registered its observers.
    FileOpening *fileOpening() const { return m_fileOpening.get(); }
    NotebookPackageOpening *packageOpening() const { return m_packageOpening.get(); }
    // What the import menu and the sample import ask of the application.
    FileImportMenuHost *fileImportMenuHost() const;
    SampleNotebookHost *sampleNotebookHost() const;
    // Installs the sample books and notebooks whatever version was installed (the coach tours).
    void importSampleNotebooks();
    void importBooks();
    void openFiles(const QStringList &paths);

    // Back to the library: goRootHome() only while the study workspace shows, goRootInner() always.
    void goRootHome();
    void goRootInner();
    bool disableMargin() const { return m_disableMargin; }
    void setDisableMargin(bool disable) { m_disableMargin = disable; }
    bool pdfRendering() const override { return m_pdfRendering; }
    void setPdfRendering(bool rendering) override { m_pdfRendering = rendering; }
    // Keeps the display awake (the desktop's screen saver inhibited) while set.
    void setIdleTimerDisabled(bool disabled) override;
    static QString currentModelName() { return QStringLiteral("1.0"); }
    // The alert this delegate shows now, or null.
    std::shared_ptr<ui::AlertController> currentAlert() const { return m_alert.lock(); }
    // The seeded defaults and their values (only keys that are absent get them).
    static void seedDefaults();

    // Shows a touch-interface alert over the host view's window: title and message, a cancel
    // button (index 0) and further buttons (1 on), all string-table keys. `tapped` gets the index.
    // Without a host view nothing is shown and `tapped` is not called; answers false then.
    bool showAlert(const QString &title, const QString &message, const QString &cancelButton,
        const QStringList &otherButtons, std::function<void(int index)> tapped);

    // An edit that is not on disk: the user is told in an alert (logged without a window).
    void commitFailed(const CommitResult &result) override;

    // ---- AppServices -------------------------------------------------------------------------
    QString passwordForFile(const QString &path) const override;
    void setPasswordForFile(const QString &path, const QString &password) override;
    double getMainScreenScale() const override;
    double timerIntervalFromLastTouch() const override;
    bool spacePressed() const override { return m_spacePressed; }
    bool shiftPressed() const override;
    bool ctrlPressed() const override;
    bool optionPressed() const override;
    bool cmdPressed() const override;
    bool appStarted() const override { return m_appStarted; }
    double marginPanelWidth() const override;
    void importQuickGuide() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void step(const QString &name);
    void registerObservers();
    void installStoreHooks();
    void showLaunchPrompts();
    void showSuccessorPrompt(bool firstStart);
    void showICloudPrompt();
    // The quit question of a failed save, answered in a nested event loop (the store waits).
    int runQuitAlert(const QString &message, const QString &information, const QStringList &buttons);
    // Background task thread: deletes media no note uses, at most once per 30 s, never while the
    // iCloud engine works.
    void clearUnusedMediaIfDue();
    void updateTopicTitle(const QString &title);
    void refreshTheme();

    QPointer<QWidget> m_nswindow;
    QPointer<ui::HostWidget> m_rovudozevNSView;
    std::unique_ptr<LocalizableTranslator> m_strings;
    std::unique_ptr<AppMenuBar> m_menu;
    // Engines before the store: the store's task thread runs its last blocks, which may ask the
    // engines, when it goes (the destructor resets the store first).
    std::unique_ptr<EverNoteSyncManager> m_evernote;
    std::unique_ptr<DropboxSyncManager> m_dropbox;
    std::unique_ptr<iCloudSyncManager> m_icloud;
    // The store's error presenter: outlives the store, which may present to it as it goes.
    std::unique_ptr<StoreErrorAlerts> m_storeErrors;
    std::unique_ptr<AppStoreServices> m_store;
    std::unique_ptr<RovudozevAppDelegate> m_rovudozevApp;
    std::unique_ptr<AppHandOff> m_handOff; // hand-off: reset after the touch delegate (its starter)
    // What the readers ask of the panes around them; installed for the delegate's life.
    std::unique_ptr<AppReaderHost> m_readerHost;
    std::unique_ptr<AppFileOpeningHost> m_fileOpeningHost;
    std::unique_ptr<FileOpening> m_fileOpening; // observes the shelf's dropped files
    std::unique_ptr<NotebookPackageOpening> m_packageOpening;
    EngineFactory m_engineFactory;
    ServiceFactory m_serviceFactory;
    std::unique_ptr<services::Reachability> m_reachability;
    std::unique_ptr<services::ReminderCenter> m_reminders;
    std::function<void(const QString &)> m_openUrl;
    SchemeQuery m_schemeQuery; // our URLs: is the successor's scheme known
    QMutex m_stepLock; // serialises the step observer (the media clean-up reports from its thread)
    std::function<void(const QString &)> m_stepObserver;
    std::vector<quint64> m_observers;
    std::weak_ptr<ui::AlertController> m_alert;
    mutable QMutex m_passLock; // the reader's workers read passMap while the reader writes it
    QHash<QString, QString> m_passMap;
    // Milliseconds since the epoch of the last media clean-up; written on the task thread.
    std::atomic<qint64> m_lastMediaClearMs { 0 };
    bool m_spacePressed = false;
    bool m_appStarted = false;
    bool m_terminated = false;
    bool m_disableMargin = false;
    bool m_pdfRendering = false;
    std::unique_ptr<services::ScreenSaverInhibitor> m_idleInhibitor;
};
