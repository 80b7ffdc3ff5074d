/*
 * Ends an export on the main thread, either with an alert or with a save dialog whose answer moves
 * the result into place and clears up. Both paths first post the notification that stops the wait
 * display, using the operation's address as sender.
 */
#include "exchange/ExportHandOver.h"

#include "base/Localized.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/FileReveal.h"
#include "platform/services/SafeReplace.h"
#include "platform/services/SavePanel.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Application.h"

#include <QDir>
#include <QFileInfo>

void ExportHandOver::failed(const void *sender, const QString &message)
{
    fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD, sender);
    // An empty message ends the wait display without an alert.
    if (message.isEmpty())
        return;
    const std::shared_ptr<ui::AlertController> alert
        = ui::AlertController::alertControllerWithTitle({}, message);
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    if (ui::Window *window = ui::Application::shared().keyWindow())
        alert->showInWindow(window);
}

void ExportHandOver::offer(const Offer &offer)
{
    fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD, offer.sender);
    services::SavePanel::Request request;
    request.fileType = offer.fileType;
    // Without a given name, the path's name minus its last suffix is proposed: "a.b.docx" gives
    // "a.b".
    request.fileName = offer.fileName.isEmpty() ? QFileInfo(offer.path).completeBaseName() : offer.fileName;
    request.folder = services::SavePanel::downloadFolder();
    services::SavePanel::current().open(request, [offer](const QString &chosen) {
        const bool placed = !chosen.isEmpty() && services::SafeReplace::replace(offer.path, chosen);
        if (!chosen.isEmpty() && !placed)
            qWarning("export not saved at %s: the copy failed", qPrintable(chosen));
        // Runs after a cancel (empty choice) or a failed copy too, but only after the replace,
        // whose source may lie in this folder.
        if (!offer.workFolder.isEmpty())
            QDir(offer.workFolder).removeRecursively();
        if (placed)
            services::FileReveal::reveal(chosen);
    });
}
