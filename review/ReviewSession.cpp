/*
 * Wraps each review write in its own EditCommit around one CvModelTool call.
 */
#include "review/ReviewSession.h"

#include "model/CvModelTool.h"
#include "model/EditCommit.h"

bool ReviewSession::rate(const QString &noteId, int ease)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool || noteId.isEmpty())
        return false;
    // A refused rating returns before commit() is reached.
    EditCommit edit;
    if (!tool->studyNote(noteId, ease))
        return false;
    edit.commit();
    return true;
}

bool ReviewSession::offerForRepetition(const QString &noteId, const QString &topicId)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool || noteId.isEmpty())
        return false;
    EditCommit edit;
    const bool entered = tool->checkStudyOfNote(noteId, topicId);
    // Commits whether or not the note entered; only the returned value tells them apart.
    edit.commit();
    return entered;
}
