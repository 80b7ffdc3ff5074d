#pragma once
// Sizes of the first-use tips' sheets: the sheet, its captions' text and its pictures' frames.
#include <QSizeF>

struct ReaderTipsStyle
{
    // The sheet's view; pictures are centred in it.
    QSizeF sheetSize { 500, 600 };
    qreal captionFontSize = 16;
    qreal pictureBorderWidth = 1;
};
