#pragma once
// PageComment: a page element of a PDF page that is not a link (a comment's text and where it
// sits, page coordinates, y upwards).
// Thread contract: a plain value.
#include <QRectF>
#include <QString>

struct PageComment
{
    int pageNo = 0;
    QString value;
    QRectF rect;
};
