#include "exchange/ExportHandOver.h"

#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/FileReveal.h"
#include "platform/services/SafeReplace.h"
#include "platform/services/SavePanel.h"

#include <QDir>
#include <QFileInfo>

void ExportHandOver::failed(const void *sender)
{
    fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD, sender);
}

void ExportHandOver::offer(const Offer &offer)
{
    fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD, offer.sender);
    services::SavePanel::Request request;
    request.fileType = offer.fileType;
    request.fileName = QFileInfo(offer.path).completeBaseName();
    request.folder = services::SavePanel::downloadFolder();
    services::SavePanel::current().open(request, [offer](const QString &chosen) {
        const bool placed = !chosen.isEmpty() && services::SafeReplace::replace(offer.path, chosen);
        if (!chosen.isEmpty() && !placed)
            qWarning("export not saved at %s: the copy failed", qPrintable(chosen));
        if (!offer.workFolder.isEmpty())
            QDir(offer.workFolder).removeRecursively();
        if (placed)
            services::FileReveal::reveal(chosen);
    });
}
