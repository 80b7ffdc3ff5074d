#include "study/CvUIBookBoardView.h"

CvUIBookBoardView::CvUIBookBoardView(const QRectF &frame)
    : ui::View(frame)
{
    setBackgroundColor(Qt::transparent);
}
