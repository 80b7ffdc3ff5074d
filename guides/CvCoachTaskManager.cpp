#include "guides/CvCoachTaskManager.h"

#include "base/CallTrace.h"

CvCoachTaskManager &CvCoachTaskManager::sharedInstance()
{
    static CvCoachTaskManager manager;
    return manager;
}

void CvCoachTaskManager::showCoachMarkImportBookAndOpen()
{
    CallTrace::record(QStringLiteral("CvCoachTaskManager::showCoachMarkImportBookAndOpen"));
}

void CvCoachTaskManager::showCoachMarkHighlightAndVellorance()
{
    CallTrace::record(QStringLiteral("CvCoachTaskManager::showCoachMarkHighlightAndVellorance"));
}

void CvCoachTaskManager::showCoachMarkEditCard()
{
    CallTrace::record(QStringLiteral("CvCoachTaskManager::showCoachMarkEditCard"));
}

void CvCoachTaskManager::showCoachMarkOutlineAndMindmap()
{
    CallTrace::record(QStringLiteral("CvCoachTaskManager::showCoachMarkOutlineAndMindmap"));
}

void CvCoachTaskManager::showCoachMarkFlashcards()
{
    CallTrace::record(QStringLiteral("CvCoachTaskManager::showCoachMarkFlashcards"));
}

void CvCoachTaskManager::setTaskPDFHighlightCount(int count)
{
    m_pdfHighlightCount = count;
    CallTrace::record(QStringLiteral("CvCoachTaskManager::setTaskPDFHighlightCount:"),
        { { QStringLiteral("count"), count } });
}

void CvCoachTaskManager::setTaskHighlightSketchCount(int count)
{
    m_highlightSketchCount = count;
    CallTrace::record(QStringLiteral("CvCoachTaskManager::setTaskHighlightSketchCount:"),
        { { QStringLiteral("count"), count } });
}

void CvCoachTaskManager::setTaskNoteCommentCount(int count)
{
    m_noteCommentCount = count;
    CallTrace::record(QStringLiteral("CvCoachTaskManager::setTaskNoteCommentCount:"),
        { { QStringLiteral("count"), count } });
}

void CvCoachTaskManager::setTaskVelloranceCount(int count)
{
    m_velloranceCount = count;
    CallTrace::record(QStringLiteral("CvCoachTaskManager::setTaskVelloranceCount:"),
        { { QStringLiteral("count"), count } });
}
