#pragma once
// The application delegate: made once per process with the main window and the host view, it
// runs the launch steps in their fixed order (services made in earlier steps are relied on by
// later ones), owns the store services and answers the shell services (AppServices) that panes
// read. Quit requests (menu, window close, session end) go through shouldTerminate(), which can
// be cancelled; willTerminate() runs once before the process exits.
//
// A missing window or host view makes the window steps no-ops.
// Thread contract: main thread, except the AppServices queries documented there.
#include "base/AppServices.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class AppStoreServices;
class QWidget;
namespace ui {
class HostWidget;
}

class AppDelegate : public QObject, public AppServices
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
    void setStepObserver(std::function<void(const QString &)> observer)
    {
        m_stepObserver = std::move(observer);
    }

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
    // The seeded defaults and their values (only keys that are absent get them).
    static void seedDefaults();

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void step(const QString &name);
    void registerObservers();
    void showLaunchPrompts();
    void updateTopicTitle(const QString &title);
    void refreshTheme();

    QPointer<QWidget> m_nswindow;
    QPointer<ui::HostWidget> m_rovudozevNSView;
    std::unique_ptr<AppStoreServices> m_store;
    std::function<void(const QString &)> m_stepObserver;
    std::vector<quint64> m_observers;
    mutable QMutex m_passLock; // the reader's workers read passMap while the reader writes it
    QHash<QString, QString> m_passMap;
    QDateTime m_lastMediaClearDate;
    bool m_spacePressed = false;
    bool m_appStarted = false;
    bool m_terminated = false;
};
