#pragma once
// The OpenGL surface of a drawing view: a ui::OpenGLView filling it, which owns the context and
// brackets its life with the view's initContext() and finiContext(), and renders each displayed
// frame through the view's render(). It takes no touches; they go to the drawing view.
// isContextReady() is true between the two brackets: what needs the context waits for it.
// Thread contract: main thread only.
#include "platform/uikit/OpenGLView.h"

class PaintGLView;

class PaintGLLayer : public ui::OpenGLView
{
public:
    explicit PaintGLLayer(const QRectF &frame = {});
    ~PaintGLLayer() override;

    PaintGLView *glView() const { return m_glView; }
    void setGlView(PaintGLView *view) { m_glView = view; }
    bool isContextReady() const { return m_ready; }
    // Ends the context now (finiContext runs while the view is still set).
    void releaseContext() { teardownContext(); }

protected:
    void initializeContext() override;
    void finalizeContext() override;
    void render() override;

private:
    PaintGLView *m_glView = nullptr; // not owned
    bool m_ready = false;
};
