#include "library/CvUIBookShelfViewController.h"

#include "base/CallTrace.h"

CvUIBookShelfViewController::CvUIBookShelfViewController()
    : m_keyAnswers(QStringLiteral("CvUIBookShelfViewController"))
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::init"));
}

CvUIDragProcess *CvUIBookShelfViewController::checkDragging(const QVariantMap &info)
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::checkDragging"));
    return m_dragAnswer ? m_dragAnswer(info) : nullptr;
}

void CvUIBookShelfViewController::exitDragging(const QVariantMap &)
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::exitDragging"));
}

bool CvUIBookShelfViewController::performDragOperation(const QVariantMap &)
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::performDragOperation"));
    return false;
}

void CvUIBookShelfViewController::refreshHome()
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::refreshHome"));
}

bool CvUIBookShelfViewController::canProcessKeyDown(
    const QString &command, unsigned flags, bool *checked) const
{
    return m_keyAnswers.canProcess(command, flags, checked);
}

void CvUIBookShelfViewController::keyDown(const QString &command, unsigned flags)
{
    m_keyAnswers.keyDown(command, flags);
}
