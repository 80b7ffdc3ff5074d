#include "library/CvUITopicSelectController.h"

#include "base/CallTrace.h"
#include "library/LibraryNotifications.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"

CvUITopicSelectController::CvUITopicSelectController()
{
    CallTrace::record(QStringLiteral("CvUITopicSelectController::init"));
}

void CvUITopicSelectController::updateSort()
{
    CallTrace::record(QStringLiteral("CvUITopicSelectController::updateSort:"));
}

void CvUITopicSelectController::refreshTagButton()
{
    CallTrace::record(QStringLiteral("CvUITopicSelectController::refreshTagButton"));
}

int CvUITopicSelectController::loadTopics(const QString &filter)
{
    CallTrace::record(
        QStringLiteral("CvUITopicSelectController::loadTopics:"), { { QStringLiteral("filter"), filter } });
    return int(CvModelTool::sharedInstance()->getTopicsInfo({ QStringLiteral("topicid") }).size());
}

void CvUITopicSelectController::chooseTopic(const QString &topicid)
{
    if (topicid.isEmpty())
        return;
    if (!m_importURL.isEmpty()) {
        CallTrace::record(QStringLiteral("CvUITopicSelectController::importFile"),
            { { QStringLiteral("path"), m_importURL }, { QStringLiteral("topicid"), topicid } });
    } else if (!m_notes.isEmpty()) {
        EditCommit edit(QStringLiteral("cloneNotes"), { { QStringLiteral("topicid"), topicid } });
        CvModelTool::sharedInstance()->cloneNotes(m_notes, topicid);
        edit.commit();
        fnd::NotificationCenter::defaultCenter().post(notif::kRefreshAfterDBChange,
            static_cast<const void *>(this), { { QStringLiteral("topicid"), topicid } });
    }
    fnd::NotificationCenter::defaultCenter().post(notif::kDismissClone, static_cast<const void *>(this));
}
