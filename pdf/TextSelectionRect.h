// TextSelectionRect: one rectangle of the text selection's result on one page, in page
// coordinates.
#pragma once

#include "pdf/PdfGeometry.h"

struct TextSelectionRect
{
    int pageNo = 0;
    DRect rect;
};
