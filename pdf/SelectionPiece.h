// SelectionPiece: one rectangle of a selection on one page, in page coordinates. path holds the
// lasso outline for lasso pieces and is empty for text selections.
#pragma once

#include "pdf/PdfGeometry.h"

#include <vector>

struct SelectionPiece
{
    int pageNo = 0;
    DRect rect;
    std::vector<DPoint> path;
};
