#include "app/AppDelegate.h"

#include "base/InterfaceTheme.h"
#include "model/AppStoreServices.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/HostWidget.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

const QString kForceEnglishKey = QStringLiteral("corvane_forceenglish");
const QString kLanguagesKey = QStringLiteral("AppleLanguages");
const QString kAppRunningKey = QStringLiteral("corvane_apprunning");
const QString kIsAppStartedKey = QStringLiteral("corvane_isappstarted");
const QString kNewCloudModeKey = QStringLiteral("corvane_newcloudmodeset0");
const QString kShowSuccessorKey = QStringLiteral("corvane_showvl3");
const QString kBundleName = QStringLiteral("Vellorance");
const QString kFrameAutosaveName = QStringLiteral("Vellorance Pro");
constexpr int kTouchLaunchDelayMs = 100;
constexpr int kMenuRefreshDelayMs = 1000;

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

} // namespace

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
    return defaults().arrayForKey(kLanguagesKey) == QVariantList { QStringLiteral("en") };
}

void AppDelegate::seedDefaults()
{
    fnd::UserDefaults &d = defaults();
    if (!d.objectForKey(QStringLiteral("corvane_hashtags")).isValid()) {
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

AppDelegate::AppDelegate(QWidget *nswindow, ui::HostWidget *host, const QString &dataFolder)
    : m_nswindow(nswindow)
    , m_rovudozevNSView(host)
    , m_store(std::make_unique<AppStoreServices>(dataFolder))
{
    AppStoreServices::setCurrent(m_store.get());
    AppServices::setCurrent(this);
    if (m_nswindow)
        m_nswindow->installEventFilter(this);
}

AppDelegate::~AppDelegate()
{
    for (quint64 id : m_observers)
        fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    if (qApp)
        qApp->removeEventFilter(this);
    if (AppServices::current() == this)
        AppServices::setCurrent(nullptr);
    if (AppStoreServices::current() == m_store.get())
        AppStoreServices::setCurrent(nullptr);
}

void AppDelegate::step(const QString &name)
{
    if (m_stepObserver)
        m_stepObserver(name);
}

void AppDelegate::applicationWillFinishLaunching()
{
    step(QStringLiteral("willFinishLaunching"));
    if (m_rovudozevNSView)
        m_rovudozevNSView->setFrameAutosaveName(kFrameAutosaveName);
    if (m_nswindow)
        m_nswindow->setWindowTitle(kBundleName);
    refreshTheme();
}

void AppDelegate::applicationDidFinishLaunching()
{
    // 1. The space-bar monitor sees every key event of the application and passes it on.
    if (qApp)
        qApp->installEventFilter(this);
    step(QStringLiteral("keyMonitor"));
    registerObservers();
    m_lastMediaClearDate = QDateTime::currentDateTimeUtc();
    // Menu translation, reachability, remote and user notifications have no counterpart yet.
    step(QStringLiteral("passMap"));
    seedDefaults();
    step(QStringLiteral("seedDefaults"));
    // Store steps: sync mode and auto-sync, the main context, the note service engine, the
    // initial sync mode, the task manager, the prompts (on the defaults as they stood), the
    // cloud-mode flags.
    m_store->setAfterStoreOpened([this] { step(QStringLiteral("evernoteSyncManager")); });
    m_store->setBeforeCloudModeSet([this] {
        step(QStringLiteral("asyncTaskManager"));
        showLaunchPrompts();
    });
    m_store->applicationDidFinishLaunching();
    fnd::StandardFolders::documentsFolder();
    step(QStringLiteral("dropboxSyncManager"));
    step(QStringLiteral("icloudSyncManager"));
    step(QStringLiteral("rovudozevApp"));
    QTimer::singleShot(kTouchLaunchDelayMs, this, [this] { step(QStringLiteral("touchLaunch")); });
    m_appStarted = true;
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("UpdateTopicTitle"), this);
    QTimer::singleShot(kMenuRefreshDelayMs, this, [this] { step(QStringLiteral("refreshMenuItems")); });
}

void AppDelegate::registerObservers()
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    // Observers whose targets are not built yet are registered so the order stays as it will be.
    for (const char *name : { "UpdateUserNotifications", "OpenMultipleFiles", "RefreshQuickDialog" })
        m_observers.push_back(
            center.addObserver(this, QString::fromLatin1(name), nullptr, [](const auto &) {}));
    m_observers.push_back(center.addObserver(
        this, QStringLiteral("UpdateTopicTitle"), nullptr, [this](const fnd::Notification &n) {
            updateTopicTitle(n.value(QStringLiteral("title")).toString());
        }));
    m_observers.push_back(center.addObserver(
        this, InterfaceTheme::kRefreshThemeName, nullptr, [this](const auto &) { refreshTheme(); }));
    m_observers.push_back(
        center.addObserver(this, QStringLiteral("ResetFirstResponderNS"), nullptr, [this](const auto &) {
            if (m_rovudozevNSView)
                m_rovudozevNSView->setFocus(Qt::OtherFocusReason);
        }));
    step(QStringLiteral("observers"));
}

void AppDelegate::showLaunchPrompts()
{
    const fnd::UserDefaults &d = defaults();
    const bool started = d.objectForKey(kIsAppStartedKey).isValid();
    const bool cloudModeSet = d.objectForKey(kNewCloudModeKey).isValid();
    if (!started)
        step(QStringLiteral("prompt:successorFirstStart"));
    else if (d.boolForKey(kIsAppStartedKey) && d.boolForKey(kNewCloudModeKey)
        && !d.boolForKey(kShowSuccessorKey))
        step(QStringLiteral("prompt:successor"));
    else if (d.boolForKey(kIsAppStartedKey) && !cloudModeSet)
        step(QStringLiteral("prompt:icloud"));
}

void AppDelegate::updateTopicTitle(const QString &title)
{
    if (m_nswindow)
        m_nswindow->setWindowTitle(
            title.isEmpty() ? kBundleName : QStringLiteral("%1 - %2").arg(kBundleName, title));
    refreshTheme();
}

void AppDelegate::refreshTheme()
{
    if (m_rovudozevNSView)
        m_rovudozevNSView->setDarkAppearance(InterfaceTheme::usesDarkAppearance());
}

void AppDelegate::applicationWillResignActive()
{
    step(QStringLiteral("willResignActive"));
    if (!m_appStarted)
        return;
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("UpdateRepetitionNotifications"), this);
}

bool AppDelegate::applicationShouldTerminate()
{
    step(QStringLiteral("shouldTerminate"));
    return m_store->applicationShouldTerminate() == AppStoreServices::TerminateReply::Now;
}

void AppDelegate::applicationWillTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    step(QStringLiteral("willTerminate"));
    defaults().setBool(false, kAppRunningKey);
    defaults().synchronize();
    m_store->applicationWillTerminate();
    for (quint64 id : m_observers)
        fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    m_observers.clear();
}

void AppDelegate::requestQuit()
{
    if (m_terminated || !applicationShouldTerminate())
        return;
    applicationWillTerminate();
    if (m_nswindow)
        m_nswindow->close();
    QCoreApplication::quit();
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nswindow && event->type() == QEvent::Close && !m_terminated) {
        // Closing the main window asks to quit the same way as the menu.
        if (!applicationShouldTerminate()) {
            event->ignore();
            return true;
        }
        applicationWillTerminate();
        return false;
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        constexpr Qt::KeyboardModifiers kAnyModifier
            = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        // One key event reaches the filter once per widget it propagates through; only the
        // state matters, so repeats are harmless.
        if (key->key() == Qt::Key_Space && !(key->modifiers() & kAnyModifier))
            m_spacePressed = event->type() == QEvent::KeyPress;
    }
    return false;
}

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

double AppDelegate::getMainScreenScale() const
{
    if (m_rovudozevNSView)
        return m_rovudozevNSView->devicePixelRatioF();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

double AppDelegate::timerIntervalFromLastTouch() const
{
    if (!m_rovudozevNSView || !m_rovudozevNSView->window())
        return 0;
    return m_rovudozevNSView->inputTime() - m_rovudozevNSView->window()->lastInputTime();
}

bool AppDelegate::shiftPressed() const
{
    return QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
}

bool AppDelegate::ctrlPressed() const
{
    return QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
}

bool AppDelegate::optionPressed() const
{
    return QGuiApplication::keyboardModifiers() & Qt::AltModifier;
}

bool AppDelegate::cmdPressed() const
{
    return QGuiApplication::keyboardModifiers() & Qt::MetaModifier;
}
