#pragma once
// The activity notifications of a shared notebook. A stand-in until sharing is built: it keeps the
// notebook it lists, the selected bar and the list's scroll position, and its view shows nothing.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QString>

class NotificationController : public ui::ViewController
{
public:
    NotificationController() = default;

    // The notebook whose activities are listed (empty: none yet).
    const QString &currentTopic() const { return m_currentTopic; }
    void setCurrentTopic(const QString &topicid) { m_currentTopic = topicid; }
    // The selected segment of the list's bar, and how far the list is scrolled.
    int barIndex() const { return m_barIndex; }
    void setBarIndex(int index) { m_barIndex = index; }
    double scrollPos() const { return m_scrollPos; }
    void setScrollPos(double pos) { m_scrollPos = pos; }

private:
    QString m_currentTopic;
    int m_barIndex = 0;
    double m_scrollPos = 0;
};
