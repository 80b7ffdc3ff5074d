#include "library/CvBookTagViewController.h"

#include "base/CallTrace.h"
#include "library/CvBookTagTableView.h"

CvBookTagViewController::CvBookTagViewController()
    : m_tagsView(std::make_shared<CvBookTagTableView>())
{
    CallTrace::record(QStringLiteral("CvBookTagViewController::init"));
}

CvBookTagViewController::~CvBookTagViewController() = default;

void CvBookTagViewController::setEditBtn(bool shown)
{
    CallTrace::record(
        QStringLiteral("CvBookTagViewController::setEditBtn"), { { QStringLiteral("shown"), shown } });
}
