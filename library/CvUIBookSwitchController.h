#pragma once
// The book switcher of the reader pane: the books of one notebook.
// A stand-in until the pane is built: made at launch like the real one, it records its creation
// (CallTrace) and shows nothing. What the reader pane sets on it before showing it is kept.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QString>

class CvUIBookSwitchController : public ui::ViewController
{
public:
    CvUIBookSwitchController();

    // The notebook whose books are listed.
    QString currentTopic() const { return m_currentTopic; }
    void setCurrentTopic(const QString &topicid) { m_currentTopic = topicid; }
    // The text the list is filtered by (empty: every book).
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text) { m_searchText = text; }
    // Manage mode, which the study workspace's "ManageReferences" asks for (edit).
    void edit(const void *) { m_editMode = true; }
    bool editMode() const { return m_editMode; }

private:
    bool m_editMode = false;
    QString m_currentTopic;
    QString m_searchText;
};
