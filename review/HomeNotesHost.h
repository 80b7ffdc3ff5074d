#pragma once
// What the shelf's notes list asks of the study workspace, which this folder cannot include: the
// notebook pane's question-and-answer study over given notebooks under a filter text. The owner
// of both installs it on the list; tests install a fake.
// Thread contract: main thread only.
#include <QString>
#include <QStringList>

class HomeNotesHost
{
public:
    virtual ~HomeNotesHost() = default;
    // Puts `text` into the notebook pane's filter field, makes the pane span `topicids` and starts
    // its question-and-answer study of the cards listed under them.
    virtual void studyInNotebookPane(const QString &text, const QStringList &topicids) = 0;
};
