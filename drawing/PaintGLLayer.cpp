/*
 * Passes the surface's context and frame callbacks to the drawing view, if one is set.
 */
#include "drawing/PaintGLLayer.h"

#include "drawing/PaintGLView.h"

PaintGLLayer::PaintGLLayer(const QRectF &frame)
    : ui::OpenGLView(frame)
{
    setUserInteractionEnabled(false);
    setOpaque(false);
}

PaintGLLayer::~PaintGLLayer()
{
    // Must run here: during the base destructor finalizeContext() would no longer reach this
    // class.
    teardownContext();
}

void PaintGLLayer::initializeContext()
{
    m_ready = true;
    if (m_glView)
        m_glView->initContext();
}

void PaintGLLayer::finalizeContext()
{
    m_ready = false;
    if (m_glView)
        m_glView->finiContext();
}

void PaintGLLayer::render()
{
    if (m_glView)
        m_glView->render();
}
