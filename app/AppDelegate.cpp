/*
 * Owns the application-wide objects of the desktop program and drives them through launch, running
 * and quitting. The constructor publishes the shared services, and applicationDidFinishLaunching
 * then builds the engines in a fixed order around the store's own launch. The touch-side delegate
 * starts from a delayed call shortly after, so code that needs its controllers tests for them
 * first. In between, notifications, store callbacks and menu requests arrive here and leave as
 * alerts, title changes, reminders or calls on the touch-side delegate. A quit asks
 * applicationShouldTerminate first and then runs applicationWillTerminate, whose work is done
 * once.
 */
#include "app/AppDelegate.h"

#include "app/AppFileOpeningHost.h"
#include "app/AppHandOff.h"
#include "app/AppMenuBar.h"
#include "app/AppNotifications.h"
#include "app/AppReaderHost.h"
#include "app/CloudAccountStore.h"
#include "app/CvUIKitView.h"
#include "app/CvUIRootViewController.h"
#include "app/CvWindow.h"
#include "app/DatabaseMigration.h"
#include "app/LocalizableTranslator.h"
#include "app/RovudozevAppDelegate.h"
#include "app/StoreErrorAlerts.h"
#include "base/InterfaceTheme.h"
#include "base/media/MediaImageSources.h"
#include "base/views/CoachingCounters.h"
#include "base/views/CvUILabel.h"
#include "exchange/BookImport.h"
#include "exchange/FileOpening.h"
#include "exchange/NotebookPackageOpening.h"
#include "exchange/SampleNotebookImport.h"
#include "guides/CvCoachTaskManager.h"
#include "library/CvUIBookShelfViewController.h"
#include "model/AppStoreServices.h"
#include "model/AsyncTaskManager.h"
#include "model/CvModelTool.h"
#include "model/DropboxSyncManager.h"
#include "model/EverNoteSyncManager.h"
#include "model/ModelNotifications.h"
#include "model/Version170Update.h"
#include "outline/OutlineNotifications.h"
#include "pdf/PdfEngine.h"
#include "pdf/view/PdfObjCAPI.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/DBusReminderPresenter.h"
#include "platform/services/NetworkReachability.h"
#include "platform/services/ReminderCenter.h"
#include "platform/services/ScreenSaverInhibitor.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/BackgroundMonitor.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/View.h"
#include "review/CvUIHomeNotesController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/StudyNotifications.h"
#include "sync/iCloudSyncManager.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMainWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

const QString kForceEnglishKey = QStringLiteral("corvane_forceenglish");
const QString kLanguagesKey = QStringLiteral("AppleLanguages");
const QString kAppRunningKey = QStringLiteral("corvane_apprunning");
const QString kBookOpeningKey = QStringLiteral("corvane_bookopening");
const QString kIsAppStartedKey = QStringLiteral("corvane_isappstarted");
const QString kNewCloudModeKey = QStringLiteral("corvane_newcloudmodeset0");
const QString kShowSuccessorKey = QStringLiteral("corvane_showvl3");
const QString kSuccessorStoreUrl = QStringLiteral("https://vellorance.org/3");
const QString kBundleName = QStringLiteral("Vellorance");
const QString kFrameAutosaveName = QStringLiteral("Vellorance Pro");
constexpr int kTouchLaunchDelayMs = 100;
constexpr int kMenuRefreshDelayMs = 1000;
// A URL that arrives before the touch-side launch is checked again at this interval; once the
// launch has run, it is delivered kUrlDeliveryDelayMs later.
constexpr int kUrlWaitStepMs = 200;
constexpr int kUrlDeliveryDelayMs = 500;
constexpr int kStoreErrorRetryMs = 200; // a store alert waits this long for a window to show in
// These two delays are in seconds because they go to AsyncTaskManager::performBlock; the Ms
// constants go to DelayedCalls.
constexpr double kPromptDelaySeconds = 0.2;
constexpr double kSettingDelaySeconds = 0.2;
constexpr qint64 kMediaClearIntervalMs = 30 * 1000;
const QString kRepetitionType = QStringLiteral("repetition");

// The key doubles as the source text: Qt returns it unchanged when no translation is found. That
// is why finished texts, such as an error message, can pass through here as well as real keys.
QString localized(const QString &key)
{
    return QCoreApplication::translate(LocalizableTranslator::kContext, key.toUtf8().constData());
}

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

} // namespace

// Turns the stored flag into the language list and then reads the list back, so the locale follows
// what was really stored. Qt's default locale reaches only QLocale objects constructed afterwards,
// so code that formats by locale should start after this call.
void AppDelegate::applyLanguageOverride()
{
    fnd::UserDefaults &d = defaults();
    if (d.boolForKey(kForceEnglishKey))
        d.setObject(QVariantList { QStringLiteral("en") }, kLanguagesKey);
    else
        d.removeObjectForKey(kLanguagesKey);
    d.synchronize();
    if (languageForcedToEnglish())
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

bool AppDelegate::languageForcedToEnglish()
{
    // The list must be exactly one entry, "en". A list such as "en", "de" is an ordinary order of
    // preference and does not count as forced.
    return defaults().arrayForKey(kLanguagesKey) == QVariantList { QStringLiteral("en") };
}

// Fills in first-run values. Each one is written only while its key is absent, so a later launch
// leaves the user's own choices alone.
void AppDelegate::seedDefaults()
{
    fnd::UserDefaults &d = defaults();
    // The test is whether the key exists, not what it holds: a stored false or an emptied list is
    // a choice and must not be seeded over.
    if (!d.objectForKey(QStringLiteral("corvane_hashtags")).isValid()) {
        // The tags are translated once and stored as text, so a later change of language does not
        // change them. The translator has to be installed by then, which the constructor sees to.
        const QVariantList tags = {
            QCoreApplication::translate("Localizable", "#Important"),
            QCoreApplication::translate("Localizable", "#GreatReads"),
            QCoreApplication::translate("Localizable", "#Definition"),
            QCoreApplication::translate("Localizable", "#Question"),
        };
        d.setObject(fnd::ArchiveCodec::encode(tags), QStringLiteral("corvane_hashtags"));
    }
    if (!d.objectForKey(QStringLiteral("corvane_nouppercasetitle")).isValid())
        d.setBool(true, QStringLiteral("corvane_nouppercasetitle"));
    if (!d.objectForKey(QStringLiteral("corvane_colorqueue")).isValid())
        d.setObject(QVariantList { 0, 1, 2, 3 }, QStringLiteral("corvane_colorqueue"));
}

// Sets up what must exist before the launch, but builds no engine yet. C++ initialises members in
// the order the header declares them, not in the order of this list, so m_fileOpeningHost has to
// be declared before m_packageOpening, which is given a reference to it.
AppDelegate::AppDelegate(QWidget *nswindow, ui::HostWidget *host, const QString &dataFolder)
    : m_nswindow(nswindow)
    , m_rovudozevNSView(host)
    , m_strings(std::make_unique<LocalizableTranslator>())
    , m_store(std::make_unique<AppStoreServices>(dataFolder))
    , m_handOff(std::make_unique<AppHandOff>(*this))
    , m_readerHost(std::make_unique<AppReaderHost>(*this))
    , m_fileOpeningHost(std::make_unique<AppFileOpeningHost>(*this))
    , m_packageOpening(std::make_unique<NotebookPackageOpening>(*m_fileOpeningHost))
{
    QCoreApplication::installTranslator(m_strings.get());
    // The shared pointers set here are borrowed, not owned. The destructor takes them back before
    // the objects behind them go.
    AppStoreServices::setCurrent(m_store.get());
    AppServices::setCurrent(this);
    CoachingCounters::setCurrent(&CvCoachTaskManager::sharedInstance());
    // The factories are only recipes. The note service engine is built when the store reports that
    // it is open, the other two after the store's launch.
    m_engineFactory.evernote
        = [] { return std::make_unique<EverNoteSyncEngine>(CloudAccountStore::noteServiceSetup()); };
    m_engineFactory.dropbox = [this] {
        // Two folders are handed over: the documents folder and the one that holds the store file,
        // so a store at /a/b/store.db gives /a/b. Both are asked for when the engine is built, not
        // when this recipe is stored.
        return std::make_unique<dropbox::DropboxSyncEngine>(CloudAccountStore::syncedFolderSetup(
            { m_store->applicationDocumentsDirectory(), QFileInfo(m_store->storePath()).absolutePath() }));
    };
    m_engineFactory.icloud
        = [] { return std::make_unique<iCloudSyncManager>(CloudAccountStore::engineSetup()); };
    m_openUrl = [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); };
    m_schemeQuery = &DatabaseMigration::hasSchemeHandler;
    m_serviceFactory.reachability = [] { return std::make_unique<services::NetworkReachability>(); };
    m_serviceFactory.reminderPresenter = [] { return std::make_unique<services::DBusReminderPresenter>(); };
    // This filter catches the close request of the main window. The launch adds a second one on
    // the application for the keys, so from then on an event of this window passes through
    // eventFilter twice.
    if (m_nswindow)
        m_nswindow->installEventFilter(this);
    // The menu bar exists before the launch, as an interface file's would; the launch translates it.
    if (auto *mainWindow = qobject_cast<QMainWindow *>(nswindow))
        m_menu = std::make_unique<AppMenuBar>(*this, mainWindow);
}

// Takes down in order: first whatever could still call in (observers, delayed calls, the event
// filter, static handlers), then the helpers, and last the store and the translator. A new handler
// that captures this and is installed in a static place needs its removal here too.
AppDelegate::~AppDelegate()
{
    // After applicationWillTerminate this list is already empty; the loop matters for a delegate
    // destroyed without a regular quit.
    for (quint64 id : m_observers)
        fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    // Drops a pending touch launch, menu refresh, store alert retry or URL wait, whose blocks
    // capture a bare this.
    fnd::DelayedCalls::cancelAll(static_cast<QObject *>(this));
    if (qApp)
        qApp->removeEventFilter(this);
    CvModelTool::setReplaceAlert({});
    CvModelTool::setFileDeletionFailedHandler({});
    // Cleared only if it is still this object, so that a host set by someone else in the meantime
    // stays in place. The shared pointers below are compared for the same reason.
    if (EditCommit::failureHost() == this)
        EditCommit::setFailureHost(nullptr);
    MediaImageSources::setMediaData({});
    MediaImageSources::setBookFile({});
    MediaImageSources::setBlendColor({});
    // Goes before m_fileOpeningHost, which it refers to; the host itself lives until the members
    // are destroyed after this body.
    m_packageOpening.reset();
    m_fileOpening.reset();
    m_rovudozevApp.reset();
    m_handOff.reset();
    m_reminders.reset();
    m_reachability.reset();
    if (AppServices::current() == this)
        AppServices::setCurrent(nullptr);
    if (CoachingCounters::current() == &CvCoachTaskManager::sharedInstance())
        CoachingCounters::setCurrent(nullptr);
    // The task thread runs its queued blocks as it ends; they may still ask the engines.
    if (AppStoreServices::current() == m_store.get())
        AppStoreServices::setCurrent(nullptr);
    // The three engines are not reset above, so they are still alive while the store ends. The
    // store was given plain pointers to two of them, and releasing those engines earlier would
    // leave the last blocks with dangling pointers.
    m_store.reset();
    QCoreApplication::removeTranslator(m_strings.get());
}

ReaderHosts AppDelegate::readerHosts() const
{
    return m_readerHost->hosts();
}

// Takes the same lock as step, so once this returns the former observer is no longer running on
// another thread.
void AppDelegate::setStepObserver(std::function<void(const QString &)> observer)
{
    QMutexLocker locker(&m_stepLock);
    m_stepObserver = std::move(observer);
}

// Reports a named point of progress to the observer. The lock is needed because steps also come
// from the task thread, as in clearUnusedMediaIfDue. The observer runs while the lock is held, so
// it should be short and should not call step or setStepObserver itself.
void AppDelegate::step(const QString &name)
{
    QMutexLocker locker(&m_stepLock);
    if (m_stepObserver)
        m_stepObserver(name);
}

// Touches only the window, its host view and the theme. None of this needs the store or an engine,
// so it can come before applicationDidFinishLaunching.
void AppDelegate::applicationWillFinishLaunching()
{
    step(QStringLiteral("willFinishLaunching"));
    if (m_rovudozevNSView)
        m_rovudozevNSView->setFrameAutosaveName(kFrameAutosaveName);
    if (m_nswindow)
        m_nswindow->setWindowTitle(kBundleName);
    refreshTheme();
}

// The order of the steps is the point of this method. Observers are in place before anything here
// posts, the defaults are seeded and the hooks installed before the store starts, and the engines
// that need the store's folders follow it. Move a step only after checking what the later ones
// read.
void AppDelegate::applicationDidFinishLaunching()
{
    // 1. The space-bar monitor sees every key event of the application and passes it on.
    if (qApp)
        qApp->installEventFilter(this);
    step(QStringLiteral("keyMonitor"));
    registerObservers();
    // A PDF that cannot be opened is announced as "PdfLoadError" to whoever shows it.
    PdfEngine::SetLoadErrorHook(PdfObjCAPI::postLoadError);
    // Counting from the launch keeps the first clearing of unused media at least 30 seconds away
    // from it.
    m_lastMediaClearMs = fnd::Clock::now().toMSecsSinceEpoch();
    // Remote notifications belong to a service not built yet; its place in the order is kept.
    if (m_menu)
        m_menu->translateMenuBar();
    step(QStringLiteral("translateMenu"));
    m_reachability = m_serviceFactory.reachability();
    m_reachability->startNotifier();
    step(QStringLiteral("reachability"));
    step(QStringLiteral("remoteNotifications"));
    m_reminders = std::make_unique<services::ReminderCenter>(m_serviceFactory.reminderPresenter());
    // The activation handler receives the userInfo that updateUserNotifications put into the
    // reminder.
    m_reminders->setActivationHandler(
        [this](const QVariantMap &userInfo) { userNotificationCenterDidActivate(userInfo); });
    step(QStringLiteral("userNotificationCenter"));
    step(QStringLiteral("passMap"));
    seedDefaults();
    step(QStringLiteral("seedDefaults"));
    // Has to come before the store's launch, because the store calls several of these hooks while
    // it launches.
    installStoreHooks();
    // Store steps: sync mode and auto-sync, the main context, the note service engine, the
    // initial sync mode, the task manager, the prompts (on the defaults as they stood), the
    // cloud-mode flags, the 1.7.0 update.
    m_store->applicationDidFinishLaunching();
    fnd::StandardFolders::documentsFolder();
    // Built only now because its recipe asks the store for its folders. m_dropbox keeps the
    // ownership; the store gets a plain pointer.
    m_dropbox = m_engineFactory.dropbox();
    m_store->setDropboxSyncManager(m_dropbox.get());
    step(QStringLiteral("dropboxSyncManager"));
    m_icloud = m_engineFactory.icloud();
    step(QStringLiteral("icloudSyncManager"));
    // Stays null without a host view, or when the shared window is not a CvWindow; the touch-side
    // delegate is then made without a window.
    std::shared_ptr<CvWindow> window;
    if (m_rovudozevNSView)
        window = std::dynamic_pointer_cast<CvWindow>(m_rovudozevNSView->sharedWindow());
    m_rovudozevApp = std::make_unique<RovudozevAppDelegate>(this, window);
    if (CvUIKitView *kit = rovudozevNSView()) {
        // The view gets functions instead of pointers, so each request looks up the current
        // delegate. Once m_rovudozevApp is gone the answer is null, not a dangling pointer.
        kit->setDragHandlerSource([this]() -> CvUIDragProcess * {
            return m_rovudozevApp ? m_rovudozevApp->dropTargets() : nullptr;
        });
        kit->setReaderRequestsSource([this]() -> ReaderRequests * {
            return m_rovudozevApp ? m_rovudozevApp->readerRequests() : nullptr;
        });
    }
    step(QStringLiteral("rovudozevApp"));
    // The touch-side launch runs from the event loop, after this method has returned. Until then
    // m_rovudozevApp exists but its hasLaunched() is not yet true, a difference the URL handling
    // depends on.
    fnd::DelayedCalls::perform(static_cast<QObject *>(this), "touchLaunch", {}, kTouchLaunchDelayMs, [this] {
        step(QStringLiteral("touchLaunch"));
        m_rovudozevApp->applicationDidFinishLaunching();
        // The hand-off can only be attached here, since the launch on the line above comes first
        // and the study controller may still be missing after it.
        if (CvUIRidovezuzeController *study = m_rovudozevApp->ridovezuzeController())
            m_handOff->attach(*study);
    });
    // True from here on, although the touch launch is still pending. The flag says that the store
    // and the engines are there; code that needs the panes must test their controllers or
    // hasLaunched().
    m_appStarted = true;
    if (m_nswindow) {
        // Shows through wherever the host view does not cover the window (while it resizes).
        QPalette palette = m_nswindow->palette();
        const RgbaColor bar = InterfaceTheme::defaultTabBarColor();
        palette.setColor(QPalette::Window, QColor::fromRgbF(bar.red, bar.green, bar.blue, bar.alpha));
        m_nswindow->setPalette(palette);
    }
    // Carries no title, so our own observer ends in updateTopicTitle with an empty text and puts
    // the plain application name in the title bar.
    fnd::NotificationCenter::defaultCenter().post(notif::kUpdateTopicTitle, this);
    if (m_menu)
        m_menu->updateProductNames();
    step(QStringLiteral("updateProductNames"));
    // Set well behind the touch launch: that one is due after 100 ms, this one after 1000 ms.
    fnd::DelayedCalls::perform(
        static_cast<QObject *>(this), "refreshMenuItems", {}, kMenuRefreshDelayMs, [this] {
            if (m_menu)
                m_menu->refreshMenuItems();
            step(QStringLiteral("refreshMenuItems"));
        });
}

// Connects the store and the model tools to this delegate. The functions are kept and called
// later, some from inside the store's launch, so whatever they use is looked up at the time of the
// call.
void AppDelegate::installStoreHooks()
{
    m_store->setAfterStoreOpened([this] {
        m_evernote = m_engineFactory.evernote();
        m_store->setEvernoteSyncManager(m_evernote.get());
        step(QStringLiteral("evernoteSyncManager"));
    });
    // Before the store has opened there is no engine yet, and the answer is simply no.
    m_store->setNoteServiceSignedIn([this] { return m_evernote && m_evernote->userInfo().has_value(); });
    // Runs before the store writes its cloud-mode flags. showLaunchPrompts tells the kinds of
    // start apart by flags that are still absent, so calling it later would change its choice.
    m_store->setBeforeCloudModeSet([this] {
        step(QStringLiteral("asyncTaskManager"));
        showLaunchPrompts();
    });
    m_store->setVersion170Update([this] {
        step(QStringLiteral("updateToVersion170"));
        Version170Update::start(*m_store, [this] { m_store->setSyncModeInMemory(1); });
    });
    // A store that cannot be opened or saved is told in an alert, once for each kind of failure.
    m_storeErrors = std::make_unique<StoreErrorAlerts>(
        [this](const QString &title, const QString &message) {
            // The result tells StoreErrorAlerts whether the alert could be shown; the second
            // function gives it a way to try again after 200 ms.
            return showAlert(
                title, message, QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "OKButton")), {}, {});
        },
        [this](std::function<void()> again) {
            fnd::DelayedCalls::perform(
                static_cast<QObject *>(this), "storeErrorAlert", {}, kStoreErrorRetryMs, std::move(again));
        });
    // The presenter holds a QPointer because a posted request can run after the delegate has gone.
    // Both the delegate and m_storeErrors are tested again at that point.
    m_store->setErrorPresenter(
        [self = QPointer<AppDelegate>(this)](const AppStoreServices::PresentedError &e) {
            // A worker thread's store request presents here too; the alert belongs to the main thread.
            if (!fnd::MainThread::isMainThread()) {
                // The error is captured as a copy: the reference belongs to the calling thread and
                // may be gone when the main thread gets here.
                fnd::MainThread::runOrPost([self, e] {
                    if (self && self->m_storeErrors)
                        self->m_storeErrors->present(e);
                });
                // The alert has only been queued, so the worker cannot be told that it was shown.
                return false;
            }
            return self && self->m_storeErrors && self->m_storeErrors->present(e);
        });
    m_store->setQuitAlert(
        [this](const QString &message, const QString &information, const QStringList &buttons) {
            return runQuitAlert(message, information, buttons);
        });
    CvModelTool::setReplaceAlert([this](const QString &title, const QString &message, const QString &cancel,
                                     const QStringList &others, std::function<void(int)> tapped) {
        // The result of showAlert is not passed on. When no alert could be shown, tapped is not
        // called, so a caller must not wait for it.
        showAlert(title, message, cancel, others, std::move(tapped));
    });
    EditCommit::setFailureHost(this);
    CvModelTool::setFileDeletionFailedHandler([this](const QString &path) {
        // The path is put in after the translation. showAlert then looks up the finished sentence
        // once more, finds no such key and shows it as it is.
        showAlert({}, localized(QStringLiteral("FileDeletionFailed")).replace(QLatin1String("%@"), path),
            QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "OKButton")), {}, {});
    });
    MediaImageSources::setMediaData(
        [](const QString &md5) { return CvModelTool::sharedInstance()->getMediaFromHash(md5); });
    MediaImageSources::setBookFile(&RovudozevAppDelegate::getBookFileNameFromMd5);
    // A function and not a stored colour, so the colour in use is asked for each time and a change
    // of theme is picked up.
    MediaImageSources::setBlendColor([] {
        const RgbaColor c = InterfaceTheme::defaultHighlightBlendColor();
        return QColor::fromRgbF(c.red, c.green, c.blue, c.alpha);
    });
}

// Each id is kept in m_observers, because both applicationWillTerminate and the destructor remove
// the observers through that list. An observer added without storing its id would outlive this
// object.
void AppDelegate::registerObservers()
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    m_observers.push_back(center.addObserver(
        this, notif::kUpdateUserNotifications, nullptr, [this](const fnd::Notification &n) {
            updateUserNotifications(n.value(QStringLiteral("notifyMap")).toMap());
        }));
    // The file dispatch observes the files dropped on the shelf (OpenMultipleFiles).
    m_fileOpening = std::make_unique<FileOpening>(*m_fileOpeningHost, static_cast<QObject *>(this));
    m_observers.push_back(
        center.addObserver(this, notif::kRefreshQuickDialog, nullptr, [this](const fnd::Notification &n) {
            if (m_menu)
                m_menu->refreshQuickDialog(n.userInfo());
        }));
    m_observers.push_back(
        center.addObserver(this, notif::kUpdateTopicTitle, nullptr, [this](const fnd::Notification &n) {
            updateTopicTitle(n.value(QStringLiteral("title")).toString());
        }));
    m_observers.push_back(center.addObserver(
        this, InterfaceTheme::kRefreshThemeName, nullptr, [this](const auto &) { refreshTheme(); }));
    m_observers.push_back(
        center.addObserver(this, outline::kAppCallFromUrl, nullptr, [this](const fnd::Notification &n) {
            // A QUrl from the outline and the URL receipt; text is taken as it is.
            const QVariant url = n.value(QStringLiteral("url"));
            appCallFromUrl(
                url.metaType() == QMetaType::fromType<QUrl>() ? url.toUrl().toString() : url.toString());
        }));
    // Gives the keyboard focus back to the host view, so that key events go to the touch interface
    // again.
    m_observers.push_back(
        center.addObserver(this, notif::kResetFirstResponderNS, nullptr, [this](const auto &) {
            if (m_rovudozevNSView)
                m_rovudozevNSView->setFocus(Qt::OtherFocusReason);
        }));
    step(QStringLiteral("observers"));
}

// Shows an alert without waiting for the answer. Texts and buttons are translation keys or
// finished texts. The tapped index counts the buttons in the order they are added: cancelButton is
// 0 and otherButtons start at 1. False means that nothing was shown, and tapped will not be
// called.
bool AppDelegate::showAlert(const QString &title, const QString &message, const QString &cancelButton,
    const QStringList &otherButtons, std::function<void(int index)> tapped)
{
    if (!m_rovudozevNSView || !m_rovudozevNSView->window())
        return false;
    auto alert = ui::AlertController::alertControllerWithTitle(
        title.isEmpty() ? QString() : localized(title), localized(message));
    alert->addAction({ localized(cancelButton), ui::AlertController::ActionStyle::Cancel, {} });
    for (const QString &button : otherButtons)
        alert->addAction({ localized(button), ui::AlertController::ActionStyle::Default, {} });
    // The wrapper allows callers to pass no handler; calling an empty std::function would throw.
    alert->setTapHandler([tapped = std::move(tapped)](int index) {
        if (tapped)
            tapped(index);
    });
    if (!alert->showInWindow(m_rovudozevNSView->window()))
        return false;
    m_alert = alert;
    // The step carries the untranslated key, so it reads the same in every language. An alert
    // without a title is named by its message: the iCloud prompt reports "alert:iCloudSyncPrompt".
    step(QStringLiteral("alert:") + (title.isEmpty() ? message : title));
    return true;
}

// Called for a failed commit because installStoreHooks makes this object the failure host. Without
// a window to show the alert in, the failure is written to the log so that it does not pass
// unnoticed.
void AppDelegate::commitFailed(const CommitResult &result)
{
    if (!showAlert(result.message(), result.error().message, QStringLiteral("OKButton"), {}, {}))
        qWarning("%s %s", qPrintable(result.message()), qPrintable(result.error().message));
}

// Chooses at most one prompt per launch from three flags. No started flag means a first start and
// gives the successor offer with the manual after it. Started and cloud mode both true, with the
// offer not yet answered, repeats the offer. Started true with no cloud-mode flag gives the iCloud
// prompt. Any other mix, such as a started flag stored as false, shows nothing.
void AppDelegate::showLaunchPrompts()
{
    const fnd::UserDefaults &d = defaults();
    // Presence and value are asked separately, since boolForKey alone cannot tell a flag that was
    // never written from one stored as false.
    const bool started = d.objectForKey(kIsAppStartedKey).isValid();
    const bool cloudModeSet = d.objectForKey(kNewCloudModeKey).isValid();
    AsyncTaskManager *tasks = m_store->asyncTaskManager();
    if (!started) {
        step(QStringLiteral("prompt:successorFirstStart"));
        // The delayed call cannot be cancelled: a delegate gone before it runs drops the prompt.
        tasks->performBlock(
            [self = QPointer<AppDelegate>(this)] {
                if (self)
                    self->showSuccessorPrompt(true);
            },
            kPromptDelaySeconds);
    } else if (d.boolForKey(kIsAppStartedKey) && d.boolForKey(kNewCloudModeKey)
        && !d.boolForKey(kShowSuccessorKey)) {
        step(QStringLiteral("prompt:successor"));
        tasks->performBlock(
            [self = QPointer<AppDelegate>(this)] {
                if (self)
                    self->showSuccessorPrompt(false);
            },
            kPromptDelaySeconds);
    } else if (d.boolForKey(kIsAppStartedKey) && !cloudModeSet) {
        step(QStringLiteral("prompt:icloud"));
        showICloudPrompt();
    }
}

// The visit button stands in the cancel place, so index 0 is the acceptance here and 1 is "Not
// Now". If the alert cannot be shown, no answer is recorded and the offer can come up again at a
// later launch.
void AppDelegate::showSuccessorPrompt(bool firstStart)
{
    showAlert(QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Vellorance 3 is now available")),
        QStringLiteral(
            QT_TRANSLATE_NOOP("Localizable", "Features and interfaces have been greatly improved")),
        QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Visit App Store")),
        { QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Not Now")) }, [this, firstStart](int index) {
            if (index == 0)
                m_openUrl(kSuccessorStoreUrl);
            // Either answer is the user's answer: the offer is not made again at a later start,
            // also when it was declined on the very first one.
            defaults().setBool(true, kShowSuccessorKey);
            // Written out at once, so that the answer survives even if the program does not end in
            // a regular way.
            defaults().synchronize();
            // On a first start the manual opens after either answer. It waits for the tap, so it
            // does not compete with the alert.
            if (firstStart) {
                step(QStringLiteral("userManual"));
                if (m_menu)
                    m_menu->userManual();
            }
        });
}

void AppDelegate::showICloudPrompt()
{
    showAlert({}, QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "iCloudSyncPrompt")),
        QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "OKButton")),
        { QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "Settings")) }, [this](int index) {
            // OK is index 0 and needs no action; index 1 is the Settings button.
            if (index != 1)
                return;
            m_store->asyncTaskManager()->performBlock(
                [self = QPointer<AppDelegate>(this)] {
                    if (!self)
                        return;
                    self->step(QStringLiteral("setting"));
                    // Goes through the notification that registerObservers listens to, which
                    // passes the "cloudSetting" index on to the menu bar's quick dialog.
                    fnd::NotificationCenter::defaultCenter().post(notif::kRefreshQuickDialog, self.data(),
                        { { QStringLiteral("index"), QStringLiteral("cloudSetting") } });
                },
                kSettingDelaySeconds);
        });
}

// Returns the index of the chosen button and, unlike showAlert, waits for it, because the store
// needs the answer before it can reply to the quit. Index 1 stands for "keep running", so the list
// of buttons has to hold that choice in second place.
int AppDelegate::runQuitAlert(const QString &message, const QString &information, const QStringList &buttons)
{
    constexpr int kKeepRunning = 1; // no one to ask: keep running rather than lose the changes
    if (!m_rovudozevNSView || !m_rovudozevNSView->window() || buttons.isEmpty())
        return kKeepRunning;
    auto alert = ui::AlertController::alertControllerWithTitle(localized(message), localized(information));
    for (const QString &button : buttons) {
        // Compared before translation: the untranslated key decides the style, whatever the button
        // reads on screen.
        const bool cancel = button == QLatin1String("Cancel");
        alert->addAction({ localized(button),
            cancel ? ui::AlertController::ActionStyle::Cancel : ui::AlertController::ActionStyle::Default,
            {} });
    }
    // The nested loop keeps windows painting and taps arriving while this call waits. Other events
    // are handled too, so state read before the wait may have changed after it.
    QEventLoop loop;
    int answer = kKeepRunning;
    alert->setTapHandler([&loop, &answer](int index) {
        // A negative index names no button and counts as keeping the program running, as does an
        // alert that goes away without a tap, since answer starts with that value.
        answer = index < 0 ? kKeepRunning : index;
        loop.quit();
    });
    if (!alert->showInWindow(m_rovudozevNSView->window()))
        return kKeepRunning;
    m_alert = alert;
    step(QStringLiteral("alert:") + message);
    // A window that closes takes the alert down without a tap: stop waiting then too. The alert
    // tells no one of that, so the loop looks every 0.1 s. This is a QTimer, not a delayed call:
    // delayed calls wait while a modal alert shows, and would never end this loop.
    QPointer<ui::HostWidget> host = m_rovudozevNSView;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &alert, host] {
        if (!host || !alert->isVisible())
            loop.quit();
    });
    poll.start(100);
    loop.exec();
    return answer;
}

void AppDelegate::updateTopicTitle(const QString &title)
{
    // An empty title gives the plain application name; "Biology" gives the name followed by " -
    // Biology". Both values go into a single arg call, so a "%1" or "%2" inside a title is not
    // replaced in turn.
    if (m_nswindow)
        m_nswindow->setWindowTitle(
            title.isEmpty() ? kBundleName : QStringLiteral("%1 - %2").arg(kBundleName, title));
    if (m_menu)
        m_menu->updateProductNames();
    refreshTheme();
}

void AppDelegate::refreshTheme()
{
    if (m_rovudozevNSView)
        m_rovudozevNSView->setDarkAppearance(InterfaceTheme::usesDarkAppearance());
}

// Replaces the whole set of pending review reminders. Each key of the map is a due date in ISO
// form and each value the list of notes due then. The map has to be complete: dates left out lose
// their reminder, and an empty map clears them all.
void AppDelegate::updateUserNotifications(const QVariantMap &notifyMap)
{
    // The observer is registered before the reminder centre is built, so a notification posted in
    // between ends here.
    if (!m_reminders)
        return;
    m_reminders->removeAllPending();
    // The sound the reminders name; we ship none playable, so the desktop's own plays.
    const QString sound = QStandardPaths::locate(QStandardPaths::AppDataLocation, QStringLiteral("beep.caf"));
    for (auto it = notifyMap.constBegin(); it != notifyMap.constEnd(); ++it) {
        const QDateTime due = QDateTime::fromString(it.key(), Qt::ISODateWithMs);
        if (!due.isValid()) {
            qWarning("AppDelegate: a reminder date \"%s\" is no date; skipped", qPrintable(it.key()));
            continue;
        }
        const QStringList notes = it.value().toStringList();
        // A review row without a note makes a day with nothing to count; it gets no reminder.
        if (notes.isEmpty())
            continue;
        services::Reminder reminder;
        // Made from the type and the date key, so each date in the map has its own identifier.
        reminder.identifier = kRepetitionType + QLatin1Char(':') + it.key();
        reminder.due = due;
        // The number is put in after the translation, so a language can place it where it likes.
        // Three notes read "You have 3 note cards due for review" in English.
        reminder.title = localized(QStringLiteral("You have %d note cards due for review"))
                             .replace(QLatin1String("%d"), QString::number(notes.size()));
        reminder.soundFile = sound;
        // This comes back when the reminder is activated: userNotificationCenterDidActivate checks
        // "type" and counts "notes", so the two methods must agree on these names.
        reminder.userInfo
            = { { QStringLiteral("notes"), notes }, { QStringLiteral("type"), kRepetitionType } };
        m_reminders->schedule(reminder);
    }
    step(QStringLiteral("updateUserNotifications"));
}

// Answers a click on a reminder by asking whether to review now. Reminders of another type, or a
// click before the launch is done, are ignored.
void AppDelegate::userNotificationCenterDidActivate(const QVariantMap &userInfo)
{
    if (!m_appStarted || userInfo.value(QStringLiteral("type")).toString() != kRepetitionType)
        return;
    const int count = int(userInfo.value(QStringLiteral("notes")).toList().size());
    // A text without "%d" passes through the replacement unchanged, so a translation is free to
    // leave the number out.
    const QString message = localized(QStringLiteral("Would you like to review it now?"))
                                .replace(QLatin1String("%d"), QString::number(count));
    showAlert({}, message, QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "YesButton")),
        { QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "NoButton")) }, [this](int index) {
            // Yes stands in the cancel place and is therefore index 0.
            if (index != 0)
                return;
            // The study view is left before the repetition starts on the shelf's notes controller.
            // Either controller may be missing while the touch launch is pending, so each is
            // tested before use.
            goRootHome();
            CvUIBookShelfViewController *shelf = m_rovudozevApp ? m_rovudozevApp->shelfController() : nullptr;
            if (shelf && shelf->fNotesController)
                shelf->fNotesController->repetition();
        });
}

// Runs when another application comes to the front. The Shift state is reset even during the
// launch; the saving and clearing below wait for m_appStarted.
void AppDelegate::applicationWillResignActive()
{
    step(QStringLiteral("willResignActive"));
    // The Shift release may go to another application.
    if (CvUIKitView *kit = rovudozevNSView())
        kit->setShiftPressed(false);
    if (!m_appStarted)
        return;
    fnd::NotificationCenter::defaultCenter().post(notif::kUpdateRepetitionNotifications, this);
    // The readers save their layout and the store (the touch interface's resign-active).
    fnd::NotificationCenter::defaultCenter().post(ui::BackgroundMonitor::kWillResignActiveName);
    // The clearing is queued and not run here. Its block may hold a bare this, because the
    // destructor ends the store, and with it the queued blocks, while the members are still alive.
    if (AsyncTaskManager *tasks = m_store->asyncTaskManager())
        tasks->performBlock([this] { clearUnusedMediaIfDue(); });
}

// Clears unused media unless a sync is running, the sync status still holds a text, or the last
// pass is too recent.
void AppDelegate::clearUnusedMediaIfDue()
{
    // The engine's state is read on this thread on purpose: a pass that starts right after the
    // check still finds every medium it uploads, since a medium in use is never cleared.
    if (m_icloud && (m_icloud->isSyncing() || !m_icloud->syncStatus().isEmpty()))
        return;
    const qint64 now = fnd::Clock::now().toMSecsSinceEpoch();
    // The interval must be exceeded, not just reached: with the last pass at 100000 ms, a call at
    // 130000 is skipped and one at 130001 runs.
    if (now - m_lastMediaClearMs.load() <= kMediaClearIntervalMs)
        return;
    CvModelTool::sharedInstance()->clearUnusedMedias();
    // Takes the time read before the pass, so the interval runs from the start of one pass to the
    // next.
    m_lastMediaClearMs = now;
    step(QStringLiteral("clearUnusedMedias"));
}

// Only the reply Now allows the quit. The store may put a question through runQuitAlert, so this
// call can wait for the user. It does not set m_terminated, so a refused quit can be asked for
// again.
bool AppDelegate::applicationShouldTerminate()
{
    step(QStringLiteral("shouldTerminate"));
    return m_store->applicationShouldTerminate() == AppStoreServices::TerminateReply::Now;
}

// Does the last saving once, whichever way the quit came. Readers and sync status are written
// first and the store ends after them, so what they put into it is still saved.
void AppDelegate::applicationWillTerminate()
{
    if (m_terminated)
        return;
    // Set before the work starts: a call that comes in meanwhile returns at once, and eventFilter
    // lets the window close without asking again.
    m_terminated = true;
    step(QStringLiteral("willTerminate"));
    // The touch-side launch may not have run yet, and then there is no study controller and no
    // reading position to save.
    if (m_rovudozevApp && m_rovudozevApp->ridovezuzeController()) {
        m_rovudozevApp->ridovezuzeController()->setRecorder(nullptr);
        m_rovudozevApp->readerController()->saveBookViewStatus();
    }
    if (m_icloud)
        m_icloud->saveStatus();
    defaults().setBool(false, kAppRunningKey);
    // A clean end: no book crashed while it was being opened or read for its cover, so the next
    // launch must not set one aside. The mark can still stand here when the quit came while the
    // book information thread was inside a book.
    defaults().removeObjectForKey(kBookOpeningKey);
    defaults().synchronize();
    m_store->applicationWillTerminate();
    for (quint64 id : m_observers)
        fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    // Emptied so that the destructor does not remove the same ids a second time.
    m_observers.clear();
}
// The quit of the menu. applicationWillTerminate has to come before close(), because the close
// event it causes would otherwise ask the user a second time.
void AppDelegate::requestQuit()
{
    if (m_terminated || !applicationShouldTerminate())
        return;
    applicationWillTerminate();
    if (m_nswindow)
        m_nswindow->close();
    QCoreApplication::quit();
}

// Serves two installations: on the window for its close request and on the application for the
// space bar. An accepted close passes here twice; the first pass sets m_terminated, so the second
// falls through without a new question. A refused close is stopped at the first pass by returning
// true.
bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nswindow && event->type() == QEvent::Close && !m_terminated) {
        // Closing the main window asks to quit the same way as the menu.
        if (!applicationShouldTerminate()) {
            // A close event starts out accepted. Returning true only keeps it from the window;
            // ignoring it is what keeps the window open.
            event->ignore();
            return true;
        }
        applicationWillTerminate();
        return false;
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A space pressed or released with one of these held leaves m_spacePressed as it was;
        // other modifiers, such as the keypad flag, make no difference.
        constexpr Qt::KeyboardModifiers kAnyModifier
            = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        // One key event reaches the filter once per widget it propagates through; only the
        // state matters, so repeats are harmless.
        if (key->key() == Qt::Key_Space && !(key->modifiers() & kAnyModifier))
            m_spacePressed = event->type() == QEvent::KeyPress;
    }
    // Key events are only watched, not consumed, so typing a space still reaches the focused
    // widget.
    return false;
}

// Returns an empty string for a path without an entry, so a missing password and an empty one look
// the same to the caller. The lock lets other threads ask while one is being stored.
QString AppDelegate::passwordForFile(const QString &path) const
{
    QMutexLocker locker(&m_passLock);
    return m_passMap.value(path);
}

void AppDelegate::setPasswordForFile(const QString &path, const QString &password)
{
    QMutexLocker locker(&m_passLock);
    m_passMap.insert(path, password);
}

// Prefers the screen the host view is on, which can differ from the primary one; without a view or
// a screen the scale is 1.
double AppDelegate::getMainScreenScale() const
{
    if (m_rovudozevNSView)
        return m_rovudozevNSView->devicePixelRatioF();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

double AppDelegate::timerIntervalFromLastTouch() const
{
    // Any thread: the window keeps the date in an atomic; the delegate and its window live until
    // the process ends.
    const CvWindow *w = window();
    // Without a window the answer is 0, which reads as "touched just now".
    return w ? w->secondsSinceLastTouch() : 0;
}

namespace {
// The state Qt knows from the last input events, translated to the touch interface's flags. It is
// asked for on each call, unlike the space bar, which eventFilter has to track.
ui::KeyModifierFlags currentModifierFlags()
{
    return ui::KeyCommand::flagsFromQt(QGuiApplication::keyboardModifiers());
}
} // namespace

// The four queries test one bit each, with the numbering of UIKit's key modifier flags: 17 is
// Shift, 18 Control, 19 Option and 20 Command.
bool AppDelegate::shiftPressed() const
{
    return currentModifierFlags() & (1u << 17);
}

bool AppDelegate::ctrlPressed() const
{
    return currentModifierFlags() & (1u << 18);
}

bool AppDelegate::optionPressed() const
{
    return currentModifierFlags() & (1u << 19);
}

bool AppDelegate::cmdPressed() const
{
    return currentModifierFlags() & (1u << 20);
}

// Null until the launch has made the touch-side delegate, and also when that was made without a
// window, so callers have to test it.
CvWindow *AppDelegate::window() const
{
    return m_rovudozevApp ? m_rovudozevApp->window() : nullptr;
}

// Null when the host is not a CvUIKitView or has already been destroyed.
CvUIKitView *AppDelegate::rovudozevNSView() const
{
    return qobject_cast<CvUIKitView *>(m_rovudozevNSView.data());
}

void AppDelegate::importQuickGuide()
{
    SampleNotebookImport::importQuickGuide();
}

// Width of the margin panel: 0 when it is switched off, otherwise the stored width or 300. In
// side-by-side mode it shrinks with the detail pane's share of the study view. With 300 stored, a
// pane of 750 in a view of 1000 gives 225, and one of 400 gives 120, which is raised to 160.
// Outside that mode the width is neither rounded nor raised.
double AppDelegate::marginPanelWidth() const
{
    constexpr double kDefaultWidth = 300;
    constexpr double kNarrowest = 160;
    if (m_disableMargin)
        return 0;
    const QVariant stored = defaults().objectForKey(QStringLiteral("corvane_notelinewidth"));
    const double w = stored.isValid() ? stored.toDouble() : kDefaultWidth;
    CvUIRidovezuzeController *study = m_rovudozevApp ? m_rovudozevApp->ridovezuzeController() : nullptr;
    // Desktop windows have the tablet idiom: only the display mode decides.
    if (!study || study->displayMode() != StudyDisplayMode::SideBySide || !study->detailController())
        return w;
    const double studyWidth = study->view()->bounds().width();
    // A view that has not been laid out yet has no width, and the division below would give no
    // usable share.
    if (studyWidth <= 0)
        return w;
    const double share = study->detailController()->view()->bounds().width() / studyWidth;
    return std::max(std::floor(w * share), kNarrowest);
}

QString AppDelegate::importBook(const QString &path, const QString &topicId) const
{
    return BookImport::importBook(
        path, topicId, { currentTag(), SampleNotebookImport::sampleBookIdentities() });
}

// Borrowed pointer, owned by this delegate. sampleNotebookHost returns the same object under its
// other interface.
FileImportMenuHost *AppDelegate::fileImportMenuHost() const
{
    return m_fileOpeningHost.get();
}

SampleNotebookHost *AppDelegate::sampleNotebookHost() const
{
    return m_fileOpeningHost.get();
}

void AppDelegate::importSampleNotebooks()
{
    SampleNotebookImport::importSampleNotebooks(m_fileOpeningHost.get());
}

void AppDelegate::importBooks()
{
    if (m_fileOpening)
        m_fileOpening->importBooks();
}

// m_fileOpening is made in registerObservers, so files passed in before the launch are not opened,
// and the same holds for importBooks.
void AppDelegate::openFiles(const QStringList &paths)
{
    if (m_fileOpening)
        m_fileOpening->openFiles(paths);
}

QString AppDelegate::currentTag() const
{
    CvUIRootViewController *root = m_rovudozevApp ? m_rovudozevApp->rootController() : nullptr;
    return root ? root->currentTag() : QString();
}

// Goes home only when the study view is showing, and closes its guidance first. goRootInner below
// makes the same move without looking at either.
void AppDelegate::goRootHome()
{
    CvUIRidovezuzeController *study = m_rovudozevApp ? m_rovudozevApp->ridovezuzeController() : nullptr;
    if (!study || study->view()->isHidden())
        return;
    study->dismissGuidance();
    m_rovudozevApp->goRootInner();
}

// Posts the URL instead of calling appCallFromUrl, so it takes the same way as links from the
// outline. The observer has to be registered already, so a URL passed in before the launch would
// reach no one.
void AppDelegate::handleGetUrlEvent(const QString &text)
{
    fnd::NotificationCenter::defaultCenter().post(
        outline::kAppCallFromUrl, this, { { QStringLiteral("url"), QUrl(text) } });
}

void AppDelegate::appCallFromUrl(const QString &url)
{
    // The touch delegate is made one step before its launch builds the panes that observe what
    // the dispatch posts; it counts as there once that launch ran, so nothing is posted to no one.
    if (m_rovudozevApp && m_rovudozevApp->hasLaunched()) {
        m_rovudozevApp->appCallFromUrl(url);
        return;
    }
    // Starts the wait. The block holds its own copy of the URL, and delayCallFromUrl starts the
    // next wait as long as the touch-side launch has not run.
    fnd::DelayedCalls::perform(static_cast<QObject *>(this), "delayCallFromUrl", url, kUrlWaitStepMs,
        [this, url] { delayCallFromUrl(url); });
}

// One round of the wait for the touch-side launch. A URL received at 0 ms with the launch done at
// 100 ms is checked at 200 ms and delivered at about 700 ms; the extra 500 ms let the new panes
// settle. There is no limit on the rounds, but the destructor cancels a pending one.
void AppDelegate::delayCallFromUrl(const QString &url)
{
    if (m_rovudozevApp && m_rovudozevApp->hasLaunched()) {
        RovudozevAppDelegate *touch = m_rovudozevApp.get();
        fnd::DelayedCalls::perform(static_cast<QObject *>(touch), "appCallFromUrl", url, kUrlDeliveryDelayMs,
            [touch, url] { touch->appCallFromUrl(url); });
        return;
    }
    fnd::DelayedCalls::perform(static_cast<QObject *>(this), "delayCallFromUrl", url, kUrlWaitStepMs,
        [this, url] { delayCallFromUrl(url); });
}

// The inhibitor's existence is the state: setting the same value twice does nothing. Calls are not
// counted, so one false ends the effect of several trues.
void AppDelegate::setIdleTimerDisabled(bool disabled)
{
    if (disabled == bool(m_idleInhibitor))
        return;
    if (disabled)
        m_idleInhibitor
            = std::make_unique<services::ScreenSaverInhibitor>(QStringLiteral("Exporting a PDF file"));
    else
        m_idleInhibitor.reset();
}

void AppDelegate::goRootInner()
{
    if (m_rovudozevApp && m_rovudozevApp->ridovezuzeController())
        m_rovudozevApp->goRootInner();
}
