/*
 * Copies two cloud items into the user defaults and records the first start, both under the same
 * string keys locally and in the cloud. A change notification enters updateKVStoreItems, which
 * stores the value before anything is announced, so a listener reading the defaults finds the new
 * links. Changed links then go through a delayed call that renews itself until the application has
 * started. The first-start mark waits in the same way, under its own call name, so cancelling one
 * wait leaves the other running.
 */
#include "app/RootCloudItems.h"

#include "app/RootPanes.h"
#include "base/AppServices.h"
#include "library/LibraryNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UbiquitousKeyValueStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"
#include "study/CvUIRidovezuzeController.h"

#include <QByteArray>
#include <QStringList>

const QString RootCloudItems::kRootTagLinksKey = QStringLiteral("corvane_roottaglinks");
const QString RootCloudItems::kHiddenBooksKey = QStringLiteral("corvane_hiddenbookmd5s");
const QString RootCloudItems::kAppStartedKey = QStringLiteral("corvane_isappstarted");

namespace {

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// No current services object counts as not started, so the polls keep waiting instead of failing
// early.
bool appStarted()
{
    const AppServices *services = AppServices::current();
    return services && services->appStarted();
}

} // namespace

RootCloudItems::RootCloudItems(const void *owner, RootPanes &panes)
    : m_owner(owner)
    , m_panes(panes)
{
}

void RootCloudItems::scheduleFirstStartMark()
{
    // Once the mark is stored, later launches schedule no poll at all.
    if (defaults().boolForKey(kAppStartedKey))
        return;
    fnd::DelayedCalls::perform(
        m_owner, "logAppStarted", {}, kLogAppStartedDelayMs, [this] { logAppStarted(); });
}

void RootCloudItems::logAppStarted()
{
    if (!appStarted()) {
        // Cancelling under the same name and owner keeps a single chain of polls, even if two were
        // scheduled.
        fnd::DelayedCalls::cancel(m_owner, "logAppStarted", {});
        fnd::DelayedCalls::perform(
            m_owner, "logAppStarted", {}, kAppStartedPollMs, [this] { logAppStarted(); });
        return;
    }
    defaults().setBool(true, kAppStartedKey);
    defaults().synchronize();
}

void RootCloudItems::scheduleTagRootLinks()
{
    // Restarts the wait, so several changes close together end in one announcement: changes at 0,
    // 50 and 100 ms lead to one call at about 300 ms.
    fnd::DelayedCalls::cancel(m_owner, "delayUpdateTagRootLinks", {});
    fnd::DelayedCalls::perform(
        m_owner, "delayUpdateTagRootLinks", {}, kAppStartedPollMs, [this] { delayUpdateTagRootLinks(); });
}

void RootCloudItems::delayUpdateTagRootLinks()
{
    if (!appStarted()) {
        scheduleTagRootLinks();
        return;
    }
    CvUIRidovezuzeController *workspace = m_panes.workspacePane();
    if (workspace && !workspace->view()->isHidden())
        return; // the workspace shows: the library reads the links when it comes back
    postTagRootLinks();
}

void RootCloudItems::postTagRootLinks()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kUpdateTagRootLinks, m_owner);
}

void RootCloudItems::updateKVStoreItems(const fnd::Notification &n)
{
    using Store = fnd::UbiquitousKeyValueStore;
    Store &store = Store::defaultStore();
    const QVariant reason = n.value(Store::kChangeReasonKey);
    // A notification without a reason copies nothing, whatever keys it lists.
    if (!reason.isValid())
        return;
    if (reason.toInt() == int(Store::ChangeReason::InitialSync)) {
        const QString links = store.stringForKey(kRootTagLinksKey);
        if (!links.isEmpty()) {
            defaults().setObject(links, kRootTagLinksKey);
            defaults().synchronize();
            // Before the start nothing is posted from here; the links are already in the defaults
            // by then.
            if (appStarted())
                postTagRootLinks();
        }
        const QByteArray hidden = store.dataForKey(kHiddenBooksKey);
        if (!hidden.isEmpty()) {
            defaults().setObject(hidden, kHiddenBooksKey);
            defaults().synchronize();
        }
    }
    const QStringList keys = n.value(Store::kChangedKeysKey).toStringList();
    for (const QString &key : keys) {
        if (key == kRootTagLinksKey) {
            // Copied exactly, an empty or missing cloud value included.
            defaults().setObject(store.stringForKey(key), key);
            defaults().synchronize();
            scheduleTagRootLinks();
        } else if (key == kHiddenBooksKey) {
            defaults().setObject(store.dataForKey(key), key);
            defaults().synchronize();
        }
    }
}
