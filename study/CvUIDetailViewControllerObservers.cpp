// The requests the reader pane hears from the rest of the application besides those of its
// readers, notebooks and imports: closing its popovers, and the requests whose handling comes with
// the pane's exports. Those are heard from
// the start, so every sender finds the pane listening, and change nothing yet.
#include "study/CvUIDetailViewController.h"

#include "base/views/CvUIPopoverController.h"
#include "model/ModelNotifications.h"
#include "notes/NotesNotifications.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "study/StudyNotifications.h"

#include <utility>

void CvUIDetailViewController::observeWorkspaceRequests()
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = this;
    center.addObserver(self, notif::kClearCloudSetting, nullptr, [this](const fnd::Notification &) {
        if (const std::shared_ptr<CvUIPopoverController> popover
            = std::exchange(m_popoverTopicSwitch, nullptr)) {
            popover->dismissPopoverAnimated(false);
            CvUIPopoverController::releaseLater(popover);
        }
    });
    center.addObserver(
        self, notif::kDismissSummary, nullptr, [this](const fnd::Notification &) { closePopovers(false); });
    center.addObserver(
        self, notif::kEscapeCommand, nullptr, [this](const fnd::Notification &) { closePopovers(true); });
    const QString later[]
        = { notif::kEvernoteSyncFinish, notif::kRefreshStatusView, notif::kRefreshHomeWebView };
    for (const QString &name : later)
        center.addObserver(self, name, nullptr, [](const fnd::Notification &) {});
}

void CvUIDetailViewController::closePopovers(bool animated)
{
    if (const std::shared_ptr<CvUIPopoverController> popover = std::exchange(m_popoverTopicSwitch, nullptr)) {
        popover->dismissPopoverAnimated(animated);
        CvUIPopoverController::releaseLater(popover);
    }
    closeGeneralPopover(animated);
}
