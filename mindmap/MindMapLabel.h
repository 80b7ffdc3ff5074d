#pragma once
// One editable text part of a mind-map node (its title, excerpt, a comment, or the free slot for a
// new comment): where it lies on the canvas, its stored text and how it is drawn. A label with
// `valid` false stands for "no label at this index".
// Thread contract: a value type.
#include "platform/uikit/AttributedString.h"

#include <QFont>
#include <QRectF>
#include <QString>

struct MindMapLabel
{
    bool valid = false;
    QRectF rect; // canvas coordinates
    QString text; // as stored: what an editor starts from
    QFont font; // already at the node's text scale
    ui::AttributedString attrtext; // as drawn
};
