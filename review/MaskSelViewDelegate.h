#pragma once
// What the mask surface asks its owner: to draw the masks into the surface's painter.
#include <QRectF>

class QPainter;
class MaskSelView;

class MaskSelViewDelegate
{
public:
    virtual ~MaskSelViewDelegate() = default;
    virtual void drawSelLayer(MaskSelView *view, QPainter &context, const QRectF &bounds) = 0;
};
