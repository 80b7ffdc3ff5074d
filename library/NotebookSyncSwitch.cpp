/*
 * Translates between a notebook's stored sync mode and the switch's segment, and carries a tap
 * through sign-in and confirmation to the stored mode. segmentOf reads the mode for display;
 * segmentChosen checks the service behind the segment and hands over to changeSyncMode, at once or
 * when a sign-in ends. The iCloud setting is read afresh in each step, not remembered in the
 * control.
 */
#include "library/NotebookSyncSwitch.h"

#include "base/Localized.h"
#include "base/views/FUISegmentedControl.h"
#include "library/BookCloudHost.h"
#include "library/CvUITopicSelectController.h"
#include "library/LibraryNotifications.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/DropboxSyncManager.h"
#include "model/EverNoteSyncManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/TableView.h"

namespace NotebookSyncSwitch {

namespace {

// Indexed by segment. segmentOf holds the inverse mapping, so the two must change together.
constexpr int kModeOfSegment[] = { 1, 0, 2 };

bool iCloudSyncOn()
{
    return fnd::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("corvane_useicloudsync"));
}

DropboxSyncManager *dropbox()
{
    const AppStoreServices *services = AppStoreServices::current();
    return services ? services->dropboxSyncManager() : nullptr;
}

EverNoteSyncManager *evernote()
{
    const AppStoreServices *services = AppStoreServices::current();
    return services ? services->evernoteSyncManager() : nullptr;
}

// Puts every switch back on its notebook's mode.
void reloadLists(CvUITopicSelectController *chooser)
{
    if (!chooser)
        return;
    if (chooser->tableView())
        chooser->tableView()->reloadData();
    if (chooser->collectionView())
        chooser->collectionView()->reloadData();
}

} // namespace

std::shared_ptr<FUISegmentedControl> make(qreal fontSize)
{
    const QStringList segments = iCloudSyncOn()
        ? QStringList { localized("LocalOnly"), localized("iCloud") }
        : QStringList { localized("LocalOnly"), localized("Dropbox"), localized("Evernote") };
    // A size of zero or less leaves the font size to the control's own default.
    auto control = fontSize > 0 ? std::make_shared<FUISegmentedControl>(segments, QRectF(), fontSize)
                                : std::make_shared<FUISegmentedControl>(segments, QRectF());
    control->setCornerRadius(5);
    control->setClipsToBounds(true);
    control->setHidden(true);
    return control;
}

int segmentOf(const CvTopic &topic)
{
    const int v = int(topic.syncmode().toLongLong());
    // Mode 0 becomes segment 1, mode 1 becomes segment 0, and mode 2 stays 2.
    int w = v == 0 ? 1 : v == 1 ? 0 : v;
    // The iCloud switch has two segments, so a notebook in mode 2 shows as segment 1: min(2, 1) =
    // 1.
    if (iCloudSyncOn())
        return qMin(w, 1);
    // Changes the shown segment alone; the notebook keeps its mode and shows it again once the
    // service is signed in.
    if (w == 2 && !(evernote() && evernote()->isAuthenticated()))
        w = 0;
    if (w == 1 && !(dropbox() && dropbox()->isAuthenticated()))
        w = 0;
    return w;
}

void segmentChosen(int segment, const std::shared_ptr<CvTopic> &topic, CvUITopicSelectController *chooser)
{
    // The range check also keeps the index into kModeOfSegment, which has three entries, in
    // bounds.
    if (!topic || segment < 0 || segment > 2)
        return;
    const int mode = kModeOfSegment[segment];
    // The notebook of the tap, whatever the cell shows when a sign-in ends.
    const std::weak_ptr<ui::ViewController> weakChooser
        = chooser ? chooser->shared_from_this() : std::shared_ptr<ui::ViewController>();
    // Builds the callback for the end of a sign-in. signedIn is a function, not a result, so the
    // account state is read when the callback runs; on success the mode chosen at the tap is
    // applied, otherwise the lists are reloaded.
    const auto afterSignIn = [topic, mode, weakChooser](const auto &signedIn) {
        return [topic, mode, weakChooser, signedIn] {
            auto *owner = static_cast<CvUITopicSelectController *>(weakChooser.lock().get());
            if (signedIn())
                changeSyncMode(mode, topic, owner);
            else
                reloadLists(owner);
        };
    };
    if (!iCloudSyncOn()) {
        // The engines' sign-in ends without a result: whether it worked is read afterwards.
        if (segment == 1 && !(dropbox() && dropbox()->isAuthenticated())) {
            fnd::NotificationCenter::defaultCenter().post(
                notif::kClearCloudSetting, static_cast<const void *>(chooser));
            const auto done = afterSignIn([] { return dropbox() && dropbox()->isAuthenticated(); });
            // Without an engine the callback runs at once, finds nobody signed in and reloads the
            // lists.
            if (dropbox())
                dropbox()->authenticateWithBlock(done);
            else
                done();
            return;
        }
        if (segment == 2 && !(evernote() && evernote()->isAuthenticated())) {
            fnd::NotificationCenter::defaultCenter().post(
                notif::kClearCloudSetting, static_cast<const void *>(chooser));
            const auto done = afterSignIn([] { return evernote() && evernote()->isAuthenticated(); });
            if (evernote())
                evernote()->authenticateWithBlock(done);
            else
                done();
            return;
        }
    } else if (segment != 0) {
        // There is no sign-in to wait for on this path: without a host or an account the tap is
        // dropped, with a warning when there is a host to give it.
        BookCloudHost *cloud = chooser ? chooser->cloudHost() : nullptr;
        if (!cloud || !cloud->isAuthenticated()) {
            if (cloud)
                cloud->warnAboutAccount();
            reloadLists(chooser);
            return;
        }
    }
    changeSyncMode(mode, topic, chooser);
}

void changeSyncMode(int mode, const std::shared_ptr<CvTopic> &topic, CvUITopicSelectController *chooser)
{
    if (!topic)
        return;
    // A notebook already in mode 2 is not asked about again; it falls through to the plain change
    // below.
    if (mode == 2 && topic->syncmode().toLongLong() != 2 && chooser) {
        auto alert
            = ui::AlertController::alertControllerWithTitle(QString(), localized("EvernoteSyncWarning"));
        // Escape answers No: only the explicit Yes binds the notebook.
        alert->addAction({ localized("YesButton"), ui::AlertController::ActionStyle::Default, {} });
        alert->addAction({ localized("NoButton"), ui::AlertController::ActionStyle::Cancel, {} });
        const std::weak_ptr<ui::ViewController> weakChooser = chooser->shared_from_this();
        alert->setTapHandler([topic, weakChooser](int index) {
            auto *owner = static_cast<CvUITopicSelectController *>(weakChooser.lock().get());
            // Index 0 is Yes, the action added first, so the order of the two addAction calls
            // matters. Both answers reload the lists: after No the switch has to return to the old
            // mode.
            if (index == 0)
                topic->changeSyncMode(2);
            reloadLists(owner);
        });
        chooser->showAlert(alert);
        return;
    }
    topic->changeSyncMode(mode);
    reloadLists(chooser);
}

} // namespace NotebookSyncSwitch
