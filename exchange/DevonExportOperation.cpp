#include "exchange/DevonExportOperation.h"

#include "base/CallTrace.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"

DevonExportOperation::DevonExportOperation(QList<std::shared_ptr<CvBookNote>> notes, const QString &title)
    : m_notes(std::move(notes))
    , m_title(title)
{
}

void DevonExportOperation::main()
{
    CallTrace::record(QStringLiteral("DevonExportOperation::main"),
        { { QStringLiteral("notes"), int(m_notes.size()) }, { QStringLiteral("title"), m_title } });
    fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD);
}
