#include "exchange/AnkiExportOperation.h"

#include "base/CallTrace.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"

AnkiExportOperation::AnkiExportOperation(QList<std::shared_ptr<CvBookNote>> notes, const QString &title)
    : m_notes(std::move(notes))
    , m_title(title)
{
}

void AnkiExportOperation::main()
{
    CallTrace::record(QStringLiteral("AnkiExportOperation::main"),
        { { QStringLiteral("notes"), int(m_notes.size()) }, { QStringLiteral("title"), m_title } });
    fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD);
}
