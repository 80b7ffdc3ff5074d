#pragma once
// The resize handle on a selected node's mark: a small rounded square showing one picture,
// already tinted. Every handle of a selection shows the same picture, so thousands of handles
// hold one copy of its pixels between them and none tints it again when it paints.
// Thread contract: main thread only.
#include "platform/uikit/Image.h"
#include "platform/uikit/View.h"

class ResizeHandleView : public ui::View
{
public:
    explicit ResizeHandleView(const QRectF &frame = {});

    // Drawn as it is, filling the bounds: tint a template picture before handing it over.
    const ui::Image &picture() const { return m_picture; }
    void setPicture(const ui::Image &picture);

    void drawRect(QPainter &painter, const QRectF &rect) override;
    // Into a PDF the picture goes as itself, at its own resolution.
    bool drawLayerInContext(QPainter &painter) override;

private:
    ui::Image m_picture;
};
