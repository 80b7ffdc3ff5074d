#include "drawing/CvContextMenu.h"

#include "base/CallTrace.h"

CvContextMenu::CvContextMenu(const QRectF &frame)
    : ui::View(frame)
{
}

void CvContextMenu::closeOption()
{
    CallTrace::record(
        QStringLiteral("CvContextMenu::closeOption"), { { QStringLiteral("pageNo"), m_pageNo } });
}
