#pragma once
// The layer of a selected node's mark. Besides the blue frame (its border) it draws the mark's
// resize handle itself, a small rounded square showing one picture at the lower right corner,
// reaching past it: no object stands for a handle, so each mark of a selection of thousands is
// one view and one layer. The handle follows the mark's corner as the mark is resized or its size
// animates, and takes its look from one description shared by every mark of the selection.
// Thread contract: main thread only.
#include "platform/uikit/Image.h"
#include "platform/uikit/Layer.h"

#include <QColor>

#include <memory>

// How every handle of one selection looks.
struct ResizeHandleLook
{
    // Drawn as it is, filling the handle: a template picture is tinted before it is handed over.
    // Held, not copied, so thousands of handles share one picture, pixels and all.
    std::shared_ptr<const ui::Image> picture;
    QColor background;
    QColor border;
    qreal borderWidth = 0; // in the mark's coordinates
    // The map's scale for handles: the handle's side, margins and corner radius are so many
    // screen points divided by it.
    qreal scale = 1;

    bool operator==(const ResizeHandleLook &other) const = default;
};

class SelContainLayer : public ui::Layer
{
public:
    // Side of the handle, and how far it lies inside the mark's right and bottom edges, in screen
    // points at a handle scale of 1: the rest of it reaches past the corner.
    static constexpr qreal kHandleSide = 20;
    static constexpr qreal kHandleInset = 12;
    static constexpr qreal kHandleRadius = 10; // its corners' radius

    // Where the handle lies on a mark of this size, in the mark's coordinates.
    static QRectF handleRect(const QSizeF &size, qreal scale);

    // Null: no handle.
    const std::shared_ptr<const ResizeHandleLook> &handle() const { return m_handle; }
    void setHandle(std::shared_ptr<const ResizeHandleLook> look);
    // Where the handle lies now, in bounds coordinates; empty without one.
    QRectF handleRect() const;

    // The picture from its own pixels under the painter's transform, so a zoomed map keeps the
    // handle as sharp as its source, and into a PDF as itself, at its own resolution.
    void drawInContext(QPainter &painter) override;
    QMarginsF drawingOutsets() const override;

private:
    std::shared_ptr<const ResizeHandleLook> m_handle;
};
