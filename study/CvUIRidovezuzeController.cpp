#include "study/CvUIRidovezuzeController.h"

#include "base/CallTrace.h"
#include "notebook/NoteSearchViewController.h"

CvUIRidovezuzeController::CvUIRidovezuzeController()
    : fSearchViewController(std::make_shared<NoteSearchViewController>())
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

void CvUIRidovezuzeController::popupGuidance()
{
    CallTrace::record(QStringLiteral("CvUIRidovezuzeController::popupGuidance"));
}

void CvUIRidovezuzeController::viewWillLayoutSubviews()
{
    CallTrace::record(QStringLiteral("CvUIRidovezuzeController::viewWillLayoutSubviews"),
        { { QStringLiteral("boardPanelWidth"), m_boardPanelWidth } });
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
