#include "library/CvBookTagViewController.h"

#include "base/CallTrace.h"

CvBookTagViewController::CvBookTagViewController()
{
    CallTrace::record(QStringLiteral("CvBookTagViewController::init"));
}

void CvBookTagViewController::setEditBtn(bool shown)
{
    CallTrace::record(
        QStringLiteral("CvBookTagViewController::setEditBtn"), { { QStringLiteral("shown"), shown } });
}
