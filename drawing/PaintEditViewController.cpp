/*
 * Makes a PaintGLView the controller's view in loadView(), which is what lets paintView() cast
 * view() without a check.
 */
#include "drawing/PaintEditViewController.h"

#include "drawing/PaintGLView.h"

void PaintEditViewController::loadView()
{
    auto view = std::make_shared<PaintGLView>(QRectF(0, 0, 100, 100));
    view->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    setView(view);
}

PaintGLView &PaintEditViewController::paintView()
{
    return static_cast<PaintGLView &>(*view());
}
