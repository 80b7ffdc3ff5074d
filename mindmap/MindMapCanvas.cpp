#include "mindmap/MindMapCanvas.h"

MindMapCanvas::MindMapCanvas(const QRectF &frame)
    : ui::View(frame)
{
}
