#pragma once
// The resize handle on a selected node's mark: a small rounded square showing one picture,
// already tinted. Every handle of a selection shows the same picture, so thousands of handles
// hold one copy of it (pixels and all) between them and none tints it again when it paints.
// Thread contract: main thread only.
#include "platform/uikit/Image.h"
#include "platform/uikit/View.h"

#include <memory>

class ResizeHandleView : public ui::View
{
public:
    explicit ResizeHandleView(const QRectF &frame = {});

    // Drawn as it is, filling the bounds: tint a template picture before handing it over. The
    // handle keeps the picture it is given, shared, not a copy of it; null: nothing drawn.
    const std::shared_ptr<const ui::Image> &picture() const { return m_picture; }
    void setPicture(std::shared_ptr<const ui::Image> picture);

    void drawRect(QPainter &painter, const QRectF &rect) override;
    // Into a PDF the picture goes as itself, at its own resolution.
    bool drawLayerInContext(QPainter &painter) override;

private:
    std::shared_ptr<const ui::Image> m_picture;
};
