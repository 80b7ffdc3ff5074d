#include "app/CvUIWebView.h"

CvUIWebView::CvUIWebView(const QRectF &frame)
    : ui::View(frame)
{
}
