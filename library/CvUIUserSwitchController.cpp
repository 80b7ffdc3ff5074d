#include "library/CvUIUserSwitchController.h"

#include "base/CallTrace.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EverNoteSyncManager.h"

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

void CvUIUserSwitchController::updateDB(const QString &bookmd5)
{
    if (bookmd5.isNull())
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    m_bookList = { bookmd5 };
    m_topics.clear();
    m_refTopics.clear();
    auto own = tool->getTopicsOfBook(bookmd5);
    std::stable_sort(own.begin(), own.end(), [](const auto &a, const auto &b) {
        return b->value(attr::kLastvisit).toDateTime() < a->value(attr::kLastvisit).toDateTime();
    });
    const EverNoteSyncManager *noteService
        = AppStoreServices::current() ? AppStoreServices::current()->evernoteSyncManager() : nullptr;
    const bool signedIn = noteService && noteService->userInfo().has_value()
        && !noteService->userInfo()->value(QStringLiteral("username")).toString().isEmpty();
    for (const auto &topic : own) {
        const bool linked = topic->boolValue(attr::kIslink);
        if (linked && (!signedIn || topic->string(attr::kEvernoteid).isEmpty()))
            continue;
        m_topics.append(topic->topicid());
    }
    for (const auto &topic : tool->getRefTopicsOfBook(bookmd5))
        m_refTopics.append(topic->topicid());
    setSelectedTopics({});
}
