#include "review/CvUIHomeNotesController.h"

#include "base/CallTrace.h"
#include "model/CvModelTool.h"
#include "review/HomeNotesHost.h"

CvUIHomeNotesController::CvUIHomeNotesController()
{
    CallTrace::record(QStringLiteral("CvUIHomeNotesController::init"));
}

void CvUIHomeNotesController::repetition()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!m_host || !tool)
        return;
    CvModelTool::TopicSearchOptions options;
    options.includingNoBook = true;
    QStringList topicids;
    for (const QVariantMap &topic : tool->searchTopicsAsID({}, {}, options))
        topicids << topic.value(QStringLiteral("topicid")).toString();
    const QString text = (m_searchText + QStringLiteral(" #OnlyDue#")).trimmed();
    m_host->studyInNotebookPane(text, topicids);
}

void CvUIHomeNotesController::loadNotes(const QString &text)
{
    CallTrace::record(
        QStringLiteral("CvUIHomeNotesController::loadNotes:"), { { QStringLiteral("text"), text } });
}

void CvUIHomeNotesController::clear()
{
    CallTrace::record(QStringLiteral("CvUIHomeNotesController::clear"));
}

void CvUIHomeNotesController::refreshTagButton()
{
    CallTrace::record(QStringLiteral("CvUIHomeNotesController::refreshTagButton"));
}

void CvUIHomeNotesController::refreshUI()
{
    CallTrace::record(QStringLiteral("CvUIHomeNotesController::refreshUI"));
}

void CvUIHomeNotesController::refreshDueCount()
{
    CallTrace::record(QStringLiteral("CvUIHomeNotesController::refreshDueCount"));
}
