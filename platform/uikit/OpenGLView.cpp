/*
 * Renders OpenGL frames offscreen and hands them to the painted view tree as an image. display()
 * makes the private context current, sizes the framebuffer, runs the subclass's render(), copies
 * the changed pixels into m_image and marks that area for repainting; drawRect() then paints
 * m_image and runs no GL. The clock loop calls display() on each tick. A null m_gl marks a view
 * without a context, for which display() and the loop do nothing.
 */
#include "platform/uikit/OpenGLView.h"

#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Window.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <vector>

namespace ui {

struct OpenGLView::Gl
{
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    std::vector<uchar> rows; // read-back buffer, reused between frames
};

namespace {

// Logged once per run: every later view without a context stays quiet.
void noteNoOpenGL()
{
    static bool told = false;
    if (!told) {
        told = true;
        qWarning("OpenGLView: no OpenGL context on this platform; OpenGL views stay empty");
    }
}

} // namespace

OpenGLView::OpenGLView(const QRectF &frame)
    : View(frame)
{
    auto gl = std::make_unique<Gl>();
    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    format.setAlphaBufferSize(8);
    gl->surface.setFormat(format);
    gl->surface.create();
    gl->context.setFormat(format);
    if (!gl->surface.isValid() || !gl->context.create()) {
        noteNoOpenGL();
        return;
    }
    // Moved into the member before the scope below, because ContextScope reads view.m_gl; a
    // context that cannot be made current is dropped again.
    m_gl = std::move(gl);
    ContextScope scope(*this);
    if (!scope.isCurrent()) {
        noteNoOpenGL();
        m_gl.reset();
    }
}

OpenGLView::~OpenGLView()
{
    teardownContext();
}

void OpenGLView::teardownContext()
{
    // Stopped first, so no clock tick calls display() once the context is gone.
    stopDisplayLoop();
    if (!m_gl)
        return;
    {
        // The inner block ends the scope before m_gl is reset, since the scope's destructor still
        // has to switch away from this context. The framebuffer is freed inside it, while its
        // context is current.
        ContextScope scope(*this);
        if (m_initialized && scope.isCurrent())
            finalizeContext();
        m_initialized = false;
        m_gl->fbo.reset();
    }
    m_gl.reset();
}

OpenGLView::ContextScope::ContextScope(OpenGLView &view)
{
    if (!view.m_gl)
        return;
    m_previous = QOpenGLContext::currentContext();
    m_previousSurface = m_previous ? m_previous->surface() : nullptr;
    m_current = view.m_gl->context.makeCurrent(&view.m_gl->surface);
}

OpenGLView::ContextScope::~ContextScope()
{
    if (!m_current)
        return;
    // With no earlier context to return to, the current one is released, so the view's context
    // does not stay current after the scope.
    if (m_previous && m_previousSurface)
        m_previous->makeCurrent(m_previousSurface);
    else if (QOpenGLContext *now = QOpenGLContext::currentContext())
        now->doneCurrent();
}

bool OpenGLView::hasContext() const
{
    return bool(m_gl);
}

QOpenGLContext *OpenGLView::context() const
{
    return m_gl ? &m_gl->context : nullptr;
}

qreal OpenGLView::scale() const
{
    if (m_scale > 0)
        return m_scale;
    return window() ? window()->screenScale() : 1;
}

void OpenGLView::setScale(qreal scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    setNeedsDisplay();
}

QSize OpenGLView::pixelSize() const
{
    const QSizeF points = bounds().size() * scale();
    // Rounded up so a partial pixel is still covered, and at least 1 so an empty view gets a
    // usable size: 10.2 points at scale 2 give 20.4, so 21 pixels.
    return QSize(std::max(1, int(std::ceil(points.width()))), std::max(1, int(std::ceil(points.height()))));
}

void OpenGLView::boundsSizeChanged(const QSizeF &)
{
    setNeedsDisplay();
}

// With the context current: a framebuffer of the view's pixel size, made again when it changed.
bool OpenGLView::ensureFramebuffer()
{
    const QSize size = pixelSize();
    if (m_gl->fbo && m_gl->fbo->size() == size)
        return true;
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    format.setInternalTextureFormat(0x8058); // GL_RGBA8
    m_gl->fbo = std::make_unique<QOpenGLFramebufferObject>(size, format);
    if (!m_gl->fbo->isValid()) {
        m_gl->fbo.reset();
        return false;
    }
    m_image = QImage(size, QImage::Format_RGBA8888_Premultiplied);
    m_image.fill(Qt::transparent);
    return true;
}

void OpenGLView::setChangedRect(const QRect &pixels)
{
    m_changed = m_changedKnown ? m_changed.united(pixels) : pixels;
    m_changedKnown = true;
}

void OpenGLView::display()
{
    if (!m_gl)
        return;
    ContextScope scope(*this);
    if (!scope.isCurrent() || !ensureFramebuffer())
        return;
    QOpenGLFunctions *f = m_gl->context.functions();
    if (!m_initialized) {
        // Set before the hook, so a display() called from inside it does not run the hook twice.
        m_initialized = true;
        initializeContext();
    }
    m_gl->fbo->bind();
    const QSize size = m_gl->fbo->size();
    f->glViewport(0, 0, size.width(), size.height());
    m_changedKnown = false;
    render();
    // Clipped to the framebuffer, because the copy below writes straight into the image's rows.
    const QRect changed
        = (m_changedKnown ? m_changed : QRect(QPoint(), size)).intersected(QRect(QPoint(), size));
    m_changedKnown = false;
    if (!changed.isEmpty()) {
        // GL rows run bottom-up: the picture's row y is GL row height - 1 - y.
        const int w = changed.width(), h = changed.height();
        m_gl->rows.resize(size_t(w) * size_t(h) * 4);
        f->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // With height 100, a changed y of 10 and h of 20 give bottom() 29, so reading starts at GL
        // row 70. Picture row 10 is GL row 89, the last of the 20 read, which is why the loop
        // takes h - 1 - row.
        f->glReadPixels(changed.x(), size.height() - changed.bottom() - 1, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
            m_gl->rows.data());
        for (int row = 0; row < h; ++row) {
            const uchar *from = m_gl->rows.data() + size_t(h - 1 - row) * size_t(w) * 4;
            memcpy(m_image.scanLine(changed.y() + row) + changed.x() * 4, from, size_t(w) * 4);
        }
    }
    m_gl->fbo->release();
    if (!changed.isEmpty()) {
        const qreal s = scale();
        // Pixels back to points: at scale 2, pixel x 20 lies 10 points from the left edge of the
        // bounds, whose origin need not be zero.
        setNeedsDisplayInRect(
            QRectF(changed.x() / s, changed.y() / s, changed.width() / s, changed.height() / s)
                .translated(bounds().topLeft()));
    }
}

void OpenGLView::startDisplayLoop()
{
    if (m_loop != 0 || !m_gl)
        return;
    m_loop = AnimationClock::shared().subscribe([this](double) { display(); });
}

void OpenGLView::stopDisplayLoop()
{
    if (m_loop == 0)
        return;
    AnimationClock::shared().unsubscribe(m_loop);
    m_loop = 0;
}

void OpenGLView::drawRect(QPainter &painter, const QRectF &)
{
    if (!m_image.isNull())
        painter.drawImage(QRectF(bounds().topLeft(), QSizeF(m_image.size()) / scale()), m_image);
}

} // namespace ui
