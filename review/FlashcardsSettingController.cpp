#include "review/FlashcardsSettingController.h"

FlashcardsSettingController::FlashcardsSettingController() = default;

void FlashcardsSettingController::setCurrTopic(const QString &topicid)
{
    m_currTopic = topicid;
}

void FlashcardsSettingController::setSearchBookMarkMode(bool bookMarkMode)
{
    m_searchBookMarkMode = bookMarkMode;
}
