#pragma once
// The notebook sharing pane: sends one notebook to a nearby device.
// A stand-in until the pane is built: made at launch like the real one, it records its creation
// (CallTrace), keeps the notebook it is to send and shows nothing; Send records the request.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QString>

class CvUINotebookShareController : public ui::ViewController
{
public:
    CvUINotebookShareController();

    // The notebook to send, set before the pane shows.
    QString topicid() const { return m_topicid; }
    void setTopicid(const QString &topicid) { m_topicid = topicid; }
    // The Send button.
    void shareNotebook();

private:
    QString m_topicid;
};
