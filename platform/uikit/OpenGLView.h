#pragma once
// A view drawn with OpenGL inside the painted view tree. Its context lives on an offscreen
// surface and draws into a framebuffer (RGBA8 with a depth buffer) of the view's size times its
// scale; after each frame only the rectangle the frame changed is read back into the view's own
// picture, which the tree composes like any content, so transforms, snapshots and PDF output
// see it. Subclasses draw in render(), with the context current, the framebuffer bound and the
// viewport set; GL's y axis points up, so GL row 0 is the picture's bottom row.
// Without OpenGL (the offscreen platform has none) the view logs once, stays inert and draws
// nothing; its hooks never run.
// Lifecycle: initializeContext() runs once before the first frame, finalizeContext() once when the
// context goes, both with the context current. A subclass whose finalizeContext() frees GL objects
// calls teardownContext() from its own destructor (the base's destructor can no longer reach it).
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <QImage>
#include <QRect>
#include <memory>

class QOpenGLContext;
class QSurface;

namespace ui {

class OpenGLView : public View
{
public:
    explicit OpenGLView(const QRectF &frame = {});
    ~OpenGLView() override;

    // Makes the view's context current on its surface and makes the one current before current
    // again when it ends. Does nothing without a context.
    class ContextScope
    {
    public:
        explicit ContextScope(OpenGLView &view);
        ~ContextScope();
        ContextScope(const ContextScope &) = delete;
        ContextScope &operator=(const ContextScope &) = delete;
        bool isCurrent() const { return m_current; }

    private:
        QOpenGLContext *m_previous = nullptr;
        QSurface *m_previousSurface = nullptr;
        bool m_current = false;
    };

    bool hasContext() const;
    QOpenGLContext *context() const;
    // Pixels per point of the framebuffer: the window's screen scale unless set.
    qreal scale() const;
    void setScale(qreal scale);
    QSize pixelSize() const;

    // Renders one frame now and reads back what it changed.
    void display();
    // Called from render(): the part of the framebuffer (pixels, top-left origin) this frame
    // changed. A frame that does not tell is read back whole.
    void setChangedRect(const QRect &pixels);
    // A frame every 1/60 s on the animation clock until stopped (or the view goes).
    void startDisplayLoop();
    void stopDisplayLoop();
    bool isDisplayLoopRunning() const { return m_loop != 0; }

    // The view's picture, upright, at pixelSize().
    QImage toImage() const { return m_image; }

    void drawRect(QPainter &painter, const QRectF &rect) override;

protected:
    virtual void initializeContext() { }
    virtual void finalizeContext() { }
    virtual void render() { }
    // Runs finalizeContext() (if initializeContext() ran) and drops the framebuffer and context;
    // the view is inert afterwards. Idempotent.
    void teardownContext();
    void boundsSizeChanged(const QSizeF &oldSize) override;

private:
    struct Gl;
    bool ensureFramebuffer();
    std::unique_ptr<Gl> m_gl;
    QImage m_image;
    QRect m_changed;
    bool m_changedKnown = false;
    bool m_initialized = false;
    qreal m_scale = 0;
    int m_loop = 0;
};

} // namespace ui
