#pragma once
// _PDF_Selection: the reader's record of a selection drag, from a point on one page to a point
// on another (or the same) page; both points in page coordinates (y upwards, points).

#include <QPointF>

struct _PDF_Selection
{
    int startPage = 0;
    QPointF startCVTPoint;
    int endPage = 0;
    QPointF endCVTPoint;
};
