#pragma once
// The resize handle on a selected node's mark: a small rounded square showing one picture,
// already tinted, drawn as a sublayer of the mark's layer rather than as a view, so a mark is one
// view. Every handle of a selection shows the same picture, so thousands of handles hold one copy
// of it (pixels and all) between them and none tints it again when it paints.
// Thread contract: main thread only.
#include "platform/uikit/Image.h"
#include "platform/uikit/Layer.h"

#include <memory>

class ResizeHandleLayer : public ui::Layer
{
public:
    // Drawn as it is, filling the bounds: tint a template picture before handing it over. The
    // handle keeps the picture it is given, shared, not a copy of it; null: nothing drawn.
    const std::shared_ptr<const ui::Image> &picture() const { return m_picture; }
    void setPicture(std::shared_ptr<const ui::Image> picture);

    // From the picture's own pixels under the painter's transform, so a zoomed map keeps the
    // handle as sharp as its source, and into a PDF as itself, at its own resolution.
    void drawInContext(QPainter &painter) override;

private:
    std::shared_ptr<const ui::Image> m_picture;
};
