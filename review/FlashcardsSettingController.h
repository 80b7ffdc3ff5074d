#pragma once
// The flashcard filter and settings panel of a notebook. A stand-in until the panel is built: it
// keeps what it is given, lists no hashtags and shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QString>
#include <QStringList>

class FlashcardsSettingController : public ui::ViewController
{
public:
    FlashcardsSettingController();

    // The notebook whose cards the panel filters.
    void setCurrTopic(const QString &topicid);
    // True: the choices become a filter text for the notebook pane's search bar; false: the
    // ordinary settings panel.
    void setSearchBookMarkMode(bool bookMarkMode);
    // The hashtags the panel lists, one row each.
    QStringList hashtagList() const { return m_hashtagList; }

private:
    QString m_currTopic;
    bool m_searchBookMarkMode = false;
    QStringList m_hashtagList;
};
