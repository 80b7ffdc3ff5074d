#include "library/CvUIBookShelfViewController.h"

#include "base/CallTrace.h"

CvUIBookShelfViewController::CvUIBookShelfViewController()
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
