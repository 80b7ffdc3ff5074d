#include "drawing/CvContextMenu.h"

#include "base/CallTrace.h"

CvContextMenu::CvContextMenu(const QRectF &frame)
    : ui::View(frame)
{
    setClipsToBounds(true);
}

void CvContextMenu::startOption(const std::shared_ptr<HighlightViewController> &controller)
{
    m_optionController = controller;
    if (m_optionOpen)
        return;
    m_optionOpen = true;
    CallTrace::record(QStringLiteral("CvContextMenu::startOption"), { { QStringLiteral("up"), m_bUp } });
}

void CvContextMenu::closeOption()
{
    m_optionOpen = false;
    CallTrace::record(
        QStringLiteral("CvContextMenu::closeOption"), { { QStringLiteral("pageNo"), m_pageNo } });
}
