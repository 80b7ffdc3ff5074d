#include "library/CvUIUserSwitchController.h"

#include "base/CallTrace.h"
#include "model/CvModelTool.h"

CvUIUserSwitchController::CvUIUserSwitchController()
{
    CallTrace::record(QStringLiteral("CvUIUserSwitchController::init"));
}

void CvUIUserSwitchController::updateDBFromBookList(const QStringList &books)
{
    m_bookList = books;
    m_topics.clear();
    m_refTopics = CvModelTool::sharedInstance()->getRefTopicsOfBookList(books);
    m_refTopics.removeAll(m_currTopic);
    setSelectedTopics({});
}

void CvUIUserSwitchController::setSelectedTopics(const QStringList &topicids)
{
    m_selectedTopics = topicids;
    if (m_selectionChanged)
        m_selectionChanged();
}
