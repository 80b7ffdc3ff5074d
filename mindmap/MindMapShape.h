#pragma once
// One stroked or filled shape of the map's lines: a connection line to a child, a part of a
// node's expand switch, a node outline. A plain value that drawing threads copy; the path is in
// the coordinates of the node that made it and `translation` moves it to the canvas.
// Thread contract: a value type.
#include "base/RgbaColor.h"
#include "platform/uikit/Path.h"

#include <QPointF>
#include <QString>

struct MindMapShape
{
    ui::Path path;
    RgbaColor strokeColor;
    RgbaColor fillColor = RgbaColor::clear();
    qreal lineWidth = 1;
    bool roundCap = true;
    // The note id of the child a line runs to; empty for switch parts and outlines.
    QString noteid;
    QPointF translation;

    bool operator==(const MindMapShape &) const = default;
};
