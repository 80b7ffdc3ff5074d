#include "study/CvUIRidovezuzeController.h"

#include "base/CallTrace.h"
#include "notebook/NoteSearchViewController.h"

namespace {
// The display commands, which a workspace with a notebook always runs.
QHash<QString, bool> displayCommands()
{
    QHash<QString, bool> out;
    for (const char *name : { "BookMode", "SideNotesMode", "FullNotesMode", "FlashcardsMode", "SpeechMode",
             "OutlineMode", "MindmapMode", "HybridMode", "MiscMode", "SnippetMode" })
        out.insert(QString::fromLatin1(name), false);
    return out;
}
} // namespace

CvUIRidovezuzeController::CvUIRidovezuzeController()
    : fSearchViewController(std::make_shared<NoteSearchViewController>())
    , m_keyAnswers(QStringLiteral("CvUIRidovezuzeController"), displayCommands())
{
    CallTrace::record(QStringLiteral("CvUIRidovezuzeController::init"));
}

void CvUIRidovezuzeController::setDisplayMode(int mode)
{
    CallTrace::record(
        QStringLiteral("CvUIRidovezuzeController::setDisplayMode"), { { QStringLiteral("mode"), mode } });
    m_displayMode = mode;
}

void CvUIRidovezuzeController::goRoot()
{
    CallTrace::record(QStringLiteral("CvUIRidovezuzeController::goRoot"));
}

void CvUIRidovezuzeController::goRoot(const void *)
{
    CallTrace::record(QStringLiteral("CvUIRidovezuzeController::goRoot:"));
}

void CvUIRidovezuzeController::popupGuidance()
{
    CallTrace::record(QStringLiteral("CvUIRidovezuzeController::popupGuidance"));
}

void CvUIRidovezuzeController::undo(const void *)
{
    CallTrace::record(QStringLiteral("CvUIRidovezuzeController::undo:"));
}

void CvUIRidovezuzeController::redo(const void *)
{
    CallTrace::record(QStringLiteral("CvUIRidovezuzeController::redo:"));
}

bool CvUIRidovezuzeController::canProcessKeyDown(const QString &command, unsigned flags, bool *checked) const
{
    return m_keyAnswers.canProcess(command, flags, checked);
}

void CvUIRidovezuzeController::keyDown(const QString &command, unsigned flags)
{
    m_keyAnswers.keyDown(command, flags);
}

void CvUIRidovezuzeController::dismissGuidance()
{
    CallTrace::record(QStringLiteral("CvUIRidovezuzeController::dismissGuidance"));
}

void CvUIRidovezuzeController::setRecorder(std::nullptr_t)
{
    CallTrace::record(QStringLiteral("CvUIRidovezuzeController::setRecorder"));
}

void CvUIRidovezuzeController::willAnimateRotationToInterfaceOrientation(int orientation, double duration)
{
    CallTrace::record(QStringLiteral("CvUIRidovezuzeController::willAnimateRotationToInterfaceOrientation"),
        { { QStringLiteral("orientation"), orientation }, { QStringLiteral("duration"), duration } });
}

CvUIDragProcess *CvUIRidovezuzeController::checkDragging(const QVariantMap &info)
{
    CallTrace::record(QStringLiteral("CvUIRidovezuzeController::checkDragging"));
    return m_dragAnswer ? m_dragAnswer(info) : nullptr;
}

void CvUIRidovezuzeController::exitDragging(const QVariantMap &)
{
    CallTrace::record(QStringLiteral("CvUIRidovezuzeController::exitDragging"));
}

bool CvUIRidovezuzeController::performDragOperation(const QVariantMap &)
{
    CallTrace::record(QStringLiteral("CvUIRidovezuzeController::performDragOperation"));
    return false;
}

void CvUIRidovezuzeController::loadTopic(const QString &topicid, const QString &bookmd5)
{
    CallTrace::record(QStringLiteral("CvUIRidovezuzeController::loadTopic:bookmd5:"),
        { { QStringLiteral("topicid"), topicid }, { QStringLiteral("bookmd5"), bookmd5 } });
}
