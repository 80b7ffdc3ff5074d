/*
 * Keeps a stroke's picture in off-screen layers and rebuilds the view from them, frame by frame.
 * draw takes curve samples from the StrokeInput, commits the settled ones to a layer, then
 * composites the layers and adds the short-lived tail and trail. A translucent stroke collects in
 * its own layer between beginStroke and mergeTranslucentStroke, so the brush alpha applies once to
 * the stroke as a whole. Changed areas pile up across frames until takeChangedPixels collects and
 * resets them. The methods share the GL binding, viewport and blending state, so the order of GL
 * calls matters.
 */
#include "drawing/StrokeRenderer.h"

#include "platform/uikit/GLShaderProgram.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <cmath>
#include <cstring>

namespace {

// A layer or image drawn at an alpha: the texture's colour with its alpha scaled.
const char *kTextureVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
varying vec2 v_texCoord;
void main() { gl_Position = u_MVPMatrix * a_position; v_texCoord = a_texCoord; }
)";
const char *kTextureFragment = R"(
uniform sampler2D u_texture;
uniform float u_alpha;
varying vec2 v_texCoord;
void main() { vec4 c = texture2D(u_texture, v_texCoord); gl_FragColor = vec4(c.rgb, c.a * u_alpha); }
)";

// Margin around drawn geometry when it becomes a changed rectangle (points).
constexpr double kChangedMargin = 2;
// Written with blending off, this replaces what lies beneath with the same transparent white that
// setImage clears a layer to.
const StrokeColor kEraseColor { 1, 1, 1, 0 };
const StrokeColor kTrailColor { 0.5f, 0.5f, 0.5f, 0.7f };

QOpenGLFunctions *gl()
{
    return QOpenGLContext::currentContext()->functions();
}

void setDefaultBlending()
{
    ui::GLShaderProgram::setBlending(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Source-alpha blending of colour. The alpha adds up as "over" does (one, one minus source alpha),
// so what reaches the view stays a valid premultiplied picture (colour never above alpha), and
// a translucent stroke keeps one alpha from the moment it shows to its merge into the drawing.
void setAlphaBlending()
{
    ui::GLShaderProgram::setBlending(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// A null rectangle stands for "nothing drawn" and must not stretch the union to the origin.
QRectF united(const QRectF &a, const QRectF &b)
{
    if (a.isNull())
        return b;
    if (b.isNull())
        return a;
    return a.united(b);
}

} // namespace

// Owns the GL objects. A set m_gl is the sign, tested throughout the class, that shaders and
// layers exist.
struct StrokeRenderer::Gl
{
    ui::GLShaderProgram stroke;
    ui::GLShaderProgram texture;
    std::unique_ptr<QOpenGLFramebufferObject> drawing;
    std::unique_ptr<QOpenGLFramebufferObject> translucent;

    QOpenGLFramebufferObject *layer(Layer which) const
    {
        return which == Layer::Drawing ? drawing.get() : translucent.get();
    }
};

StrokeRenderer::StrokeRenderer(const StrokeTools &tools, StrokeInput &input)
    : m_tools(tools)
    , m_input(input)
{
}

StrokeRenderer::~StrokeRenderer() = default;

bool StrokeRenderer::hasContext() const
{
    return m_gl && QOpenGLContext::currentContext();
}

bool StrokeRenderer::initContext()
{
    // Built aside and moved into m_gl once both shaders work, so a failure leaves the renderer as
    // it was. The attribute locations 0 and 1 are the ones the draw methods enable.
    auto g = std::make_unique<Gl>();
    if (!g->stroke.build(ui::GLShaderProgram::kColorVertexSource, ui::GLShaderProgram::kColorFragmentSource,
            { { "a_position", 0 }, { "a_color", 1 } })) {
        qWarning("StrokeRenderer: the stroke shader does not build: %s", qPrintable(g->stroke.log()));
        return false;
    }
    if (!g->texture.build(kTextureVertex, kTextureFragment, { { "a_position", 0 }, { "a_texCoord", 1 } })) {
        qWarning("StrokeRenderer: the layer shader does not build: %s", qPrintable(g->texture.log()));
        return false;
    }
    m_gl = std::move(g);
    makeLayers();
    m_resizeDirty = false;
    return true;
}

void StrokeRenderer::finiContext()
{
    m_gl.reset();
}

void StrokeRenderer::makeLayers()
{
    // At least one pixel each way, so an empty drawing size still gives a usable framebuffer. A
    // size of 320 by 480 at scale 2 makes 640 by 960.
    const QSize pixels(
        std::max(1, int(m_scale * m_size.width())), std::max(1, int(m_scale * m_size.height())));
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    format.setInternalTextureFormat(0x8058); // GL_RGBA8
    m_gl->drawing = std::make_unique<QOpenGLFramebufferObject>(pixels, format);
    m_gl->translucent = std::make_unique<QOpenGLFramebufferObject>(pixels, format);
    // New framebuffers have undefined contents; a null image clears them to transparent white.
    setImage({}, Layer::Drawing);
    setImage({}, Layer::Translucent);
    markAllChanged();
}

std::optional<QImage> StrokeRenderer::resize(const QSizeF &size)
{
    if (m_gl && size == m_size && m_gl->drawing)
        return std::nullopt;
    m_size = size;
    if (!m_gl) {
        m_resizeDirty = true;
        return std::nullopt;
    }
    QImage drawing, translucent;
    // The layers have to be read before makeLayers replaces them. With nothing drawn yet the
    // readback is skipped and the caller gets nullopt.
    if (m_contentDirty) {
        drawing = layerImage(Layer::Drawing);
        translucent = layerImage(Layer::Translucent);
    }
    makeLayers();
    if (drawing.isNull())
        return std::nullopt;
    setImage(translucent, Layer::Translucent);
    // The new drawing layer is still empty here; the picture is back once the owner hands it in
    // again.
    return drawing;
}

void StrokeRenderer::beginStroke()
{
    m_contentDirty = true;
    // Stops the first segment from joining the end of the previous stroke.
    m_triangulator.continuity.connectingLine = false;
    if (m_tools.eraserMode) {
        m_eraserTempMode = true;
        m_eraserTempPoints.clear();
    } else if (m_tools.isTranslucent()) {
        if (m_gl) {
            m_gl->translucent->bind();
            gl()->glClearColor(0, 0, 0, 0);
            gl()->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // This binds the context's default framebuffer, not the one that was bound before the
            // call.
            m_gl->translucent->bindDefault();
        }
        // Set even without GL objects, so that the open and merge steps stay paired.
        m_alphaBlendEnable = true;
    }
}

void StrokeRenderer::endEraserTrail()
{
    m_eraserTempMode = false;
    m_eraserTempPoints.clear();
}

StrokeColor StrokeRenderer::drawingColor(bool *translucentTarget) const
{
    float r, g, b, a;
    m_tools.brushColor.getRgbF(&r, &g, &b, &a);
    *translucentTarget = a < 1 && !m_tools.eraserMode;
    // Inside its own layer a translucent stroke is drawn at alpha 1, so places where it crosses
    // itself do not grow denser. The brush alpha comes in when the layer is composited or merged.
    if (*translucentTarget && a > 0)
        return { r / a, g / a, b / a, 1 };
    return { r, g, b, a };
}

// Draws with the framebuffer, viewport and blending that the caller has set.
void StrokeRenderer::drawVertices(const std::vector<StrokeVertex> &vertices, const QMatrix4x4 &mvp)
{
    if (vertices.empty())
        return;
    QOpenGLFunctions *f = gl();
    m_gl->stroke.bind();
    m_gl->stroke.setUniformValue("u_MVPMatrix", mvp);
    // These are client-memory pointers into the vector: it must stay unchanged until glDrawArrays
    // returns, and no vertex buffer may be bound, or GL would read them as buffer offsets.
    f->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(StrokeVertex), &vertices[0].x);
    f->glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(StrokeVertex), &vertices[0].r);
    f->glEnableVertexAttribArray(0);
    f->glEnableVertexAttribArray(1);
    f->glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
    f->glDisableVertexAttribArray(0);
    f->glDisableVertexAttribArray(1);
    m_gl->stroke.release();
}

// Draws a texture over the whole target (pixels, y up) at `alpha` with the blending set now.
void StrokeRenderer::drawLayerTexture(unsigned texture, float alpha, const QSize &targetPixels)
{
    QOpenGLFunctions *f = gl();
    const float w = float(targetPixels.width()), h = float(targetPixels.height());
    // Four corners in strip order; both positions and texture coordinates start at the bottom
    // left, so a layer is copied without a flip.
    const float positions[] = { 0, 0, w, 0, 0, h, w, h };
    const float coords[] = { 0, 0, 1, 0, 0, 1, 1, 1 };
    m_gl->texture.bind();
    m_gl->texture.setUniformValue("u_MVPMatrix", ui::GLShaderProgram::orthographic(1, QSizeF(w, h)));
    f->glUniform1f(m_gl->texture.uniformLocation("u_alpha"), alpha);
    f->glUniform1i(m_gl->texture.uniformLocation("u_texture"), 0);
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, texture);
    f->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
    f->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, coords);
    f->glEnableVertexAttribArray(0);
    f->glEnableVertexAttribArray(1);
    f->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    f->glDisableVertexAttribArray(0);
    f->glDisableVertexAttribArray(1);
    // Unbound so that a layer's texture does not stay bound while that layer is next drawn into.
    f->glBindTexture(GL_TEXTURE_2D, 0);
    m_gl->texture.release();
}

void StrokeRenderer::mergeTranslucentStroke()
{
    if (!m_alphaBlendEnable)
        return;
    // Cleared before the GL test, so the stroke also closes without a context and a second call
    // does nothing.
    m_alphaBlendEnable = false;
    if (!m_gl)
        return;
    // The merge draws into another framebuffer with another viewport; both are put back so a
    // caller in the middle of a frame can go on.
    GLint previous = 0;
    gl()->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLint viewport[4];
    gl()->glGetIntegerv(GL_VIEWPORT, viewport);
    m_gl->drawing->bind();
    gl()->glViewport(0, 0, m_gl->drawing->width(), m_gl->drawing->height());
    setAlphaBlending();
    // Reads the brush alpha now, so the merge has to happen before the brush changes for the next
    // stroke. The translucent layer keeps its pixels, but they are no longer composited and the
    // next translucent stroke clears them.
    drawLayerTexture(m_gl->translucent->texture(), float(m_tools.brushColor.alphaF()), m_gl->drawing->size());
    setDefaultBlending();
    gl()->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    gl()->glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    markAllChanged();
}

// The margin covers edge pixels just outside the geometry: (10, 10) sized 20 by 20 becomes (8, 8)
// sized 24 by 24.
void StrokeRenderer::markChanged(const QRectF &rect)
{
    if (!rect.isNull())
        m_changed = united(
            m_changed, rect.adjusted(-kChangedMargin, -kChangedMargin, kChangedMargin, kChangedMargin));
}

void StrokeRenderer::draw()
{
    // Leaving before the input is asked keeps its points pending, so they are not consumed
    // undrawn.
    if (!m_gl)
        return;
    QOpenGLFunctions *f = gl();
    GLint viewFbo = 0;
    f->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &viewFbo);
    GLint viewport[4];
    f->glGetIntegerv(GL_VIEWPORT, viewport);
    bool translucent = false;
    const StrokeColor color = drawingColor(&translucent);
    QMatrix4x4 strokeMatrix = ui::GLShaderProgram::orthographic(m_scale, m_size);
    // Vertices come in points; this scales them to pixels before the projection. The same matrix
    // serves the layers and the view.
    strokeMatrix.scale(float(m_scale), float(m_scale));
    m_triangulator.overdraw = m_tools.overdraw;

    const std::optional<StrokeInput::Curves> curves = m_input.calculateSmoothLinePoints();
    const std::vector<LinePoint> noSamples;
    const std::vector<LinePoint> &tail = curves ? curves->tail : noSamples;
    if (curves && !curves->settled.empty()) {
        QOpenGLFramebufferObject *target = translucent ? m_gl->translucent.get() : m_gl->drawing.get();
        target->bind();
        f->glViewport(0, 0, target->width(), target->height());
        // An eraser has to overwrite. Blended, its alpha of 0 would leave the alpha beneath
        // unchanged: 0 + 1 × a = a.
        if (m_tools.eraserMode)
            f->glDisable(GL_BLEND);
        else
            setDefaultBlending();
        // The stroke ends in the layer only when no tail is left to follow; the flag is then
        // cleared so that it is ended once.
        const bool finishing = m_input.finishingLine() && tail.empty();
        m_vertices.clear();
        m_triangulator.drawLines(
            curves->settled, m_tools.eraserMode ? kEraseColor : color, finishing, m_vertices);
        drawVertices(m_vertices, strokeMatrix);
        if (finishing)
            m_input.setFinishingLine(false);
        f->glEnable(GL_BLEND);
        markChanged(StrokeTriangulator::bounds(m_vertices));
        // The trail grows by each settled part and is redrawn whole every frame until
        // endEraserTrail empties it.
        if (m_eraserTempMode)
            m_eraserTempPoints.insert(
                m_eraserTempPoints.end(), curves->settled.begin(), curves->settled.end());
        f->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(viewFbo));
        f->glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    // The settled area stays in m_changed, so the next real frame brings it onto the view.
    if (viewFbo == 0)
        return; // out of a frame: nothing to show the settled part on

    // What only the view shows: the provisional tail and the eraser trail, triangulated without
    // leaving a trace in the continuity of the settled drawing.
    const StrokeTriangulator::Continuity saved = m_triangulator.continuity;
    std::vector<StrokeVertex> tailVertices, trailVertices;
    const StrokeColor brush { float(m_tools.brushColor.redF()), float(m_tools.brushColor.greenF()),
        float(m_tools.brushColor.blueF()), float(m_tools.brushColor.alphaF()) };
    // The tail starts from the continuity the settled part left, so it joins on. For an open
    // translucent stroke it carries the brush alpha itself, as it bypasses the layer.
    if (!tail.empty())
        m_triangulator.drawLines(
            tail, m_alphaBlendEnable ? brush : color, m_input.finishingLine(), tailVertices);
    // Put back so that the next settled part connects to the last settled one and not to the tail.
    m_triangulator.continuity = saved;
    if (m_eraserTempMode && !m_eraserTempPoints.empty()) {
        // The trail begins at the start of the stroke, so it must not connect to where the settled
        // drawing ended.
        m_triangulator.continuity.connectingLine = false;
        m_triangulator.drawLines(m_eraserTempPoints, kTrailColor, true, trailVertices);
        m_triangulator.continuity = saved;
    }
    const QRectF transient
        = united(StrokeTriangulator::bounds(tailVertices), StrokeTriangulator::bounds(trailVertices));
    // Both the old and the new transient areas need repainting: the first to remove the last
    // frame's tail, the second to show this one. A tail moving from x 10-20 to 15-30 marks 8-32.
    markChanged(m_transient);
    markChanged(transient);
    m_transient = transient;

    // Clear and composite only what changed; the rest of the view's picture stays as it was.
    const bool scissor = !m_allChanged;
    if (scissor) {
        // Rounded outwards so that partly covered pixels are included. Both sides count y from the
        // bottom, so no flip is needed. If nothing changed the box is empty and the drawing below
        // has no effect.
        const QRect pixels
            = QRectF(m_changed.topLeft() * m_scale, m_changed.size() * m_scale).toAlignedRect();
        f->glEnable(GL_SCISSOR_TEST);
        f->glScissor(pixels.x(), pixels.y(), std::max(0, pixels.width()), std::max(0, pixels.height()));
    }
    f->glClearColor(0, 0, 0, 0);
    // The scissor box limits glClear too, which is what keeps the rest of the view's picture.
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const QSize viewPixels(viewport[2], viewport[3]);
    // Over the cleared pixels the saturate factor equals the source alpha for colour and 1 for
    // alpha, so straight colour becomes premultiplied: (1, 0, 0, 0.5) turns into (0.5, 0, 0, 0.5),
    // and transparent white adds nothing. This depends on the destination alpha being 0, hence the
    // clear just before.
    ui::GLShaderProgram::setBlending(
        GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA);
    drawLayerTexture(m_gl->drawing->texture(), 1, viewPixels);
    // Composited at the same alpha as the later merge, so the stroke does not change density when
    // it is released.
    if (m_alphaBlendEnable) {
        setAlphaBlending();
        drawLayerTexture(m_gl->translucent->texture(), brush.a, viewPixels);
    }
    if (m_alphaBlendEnable)
        setAlphaBlending();
    else
        setDefaultBlending();
    drawVertices(tailVertices, strokeMatrix);
    setAlphaBlending();
    drawVertices(trailVertices, strokeMatrix);
    setDefaultBlending();
    // Left on, the scissor would also clip later clears and drawing into the layers.
    if (scissor)
        f->glDisable(GL_SCISSOR_TEST);
}

// An empty rectangle means no change, unlike nullopt. At scale 2, a change at (8, 8) sized 24 by
// 24 gives pixels (16, 16) sized 48 by 48. Each call resets the record, so the result has to be
// used.
std::optional<QRect> StrokeRenderer::takeChangedPixels()
{
    const bool all = m_allChanged;
    const QRectF changed = m_changed;
    m_allChanged = false;
    m_changed = QRectF();
    if (all)
        return std::nullopt;
    if (changed.isNull())
        return QRect();
    return QRectF(changed.topLeft() * m_scale, changed.size() * m_scale).toAlignedRect();
}

void StrokeRenderer::clearDrawing()
{
    if (!m_gl)
        return;
    setImage({}, Layer::Drawing);
}

// Wipes the pixels to zero but leaves an open stroke open; what settles next goes into the emptied
// layer.
void StrokeRenderer::clearTranslucentLayer()
{
    if (!m_gl)
        return;
    m_gl->translucent->bind();
    gl()->glClearColor(0, 0, 0, 0);
    gl()->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m_gl->translucent->bindDefault();
    markAllChanged();
}

QImage StrokeRenderer::uiImage() const
{
    return layerImage(Layer::Drawing);
}

QImage StrokeRenderer::layerImage(Layer which) const
{
    if (!m_gl)
        return {};
    QOpenGLFramebufferObject *layer = m_gl->layer(which);
    QOpenGLFunctions *f = gl();
    GLint previous = 0;
    f->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    layer->bind();
    const QSize size = layer->size();
    // The layers hold straight (not premultiplied) colour: transparent white is (1, 1, 1, 0).
    QImage rows(size, QImage::Format_RGBA8888);
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, rows.bits());
    f->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    // GL delivers the bottom row first while QImage starts at the top, so the rows are flipped.
    QImage image = rows.mirrored();
    image.setDevicePixelRatio(m_scale);
    return image;
}

void StrokeRenderer::setImage(const QImage &image, Layer which)
{
    if (!m_gl)
        return;
    QOpenGLFramebufferObject *layer = m_gl->layer(which);
    QOpenGLFunctions *f = gl();
    GLint previous = 0;
    f->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLint viewport[4];
    f->glGetIntegerv(GL_VIEWPORT, viewport);
    layer->bind();
    f->glViewport(0, 0, layer->width(), layer->height());
    // Transparent white, so the whole layer is wiped before the image goes in, even where the
    // image is smaller.
    f->glClearColor(1, 1, 1, 0);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!image.isNull()) {
        // Brings any source format to straight alpha in the byte order the upload expects; a
        // premultiplied image is divided out here.
        const QImage upright = image.convertToFormat(QImage::Format_RGBA8888);
        const QImage bottomUp = upright.mirrored();
        GLuint texture = 0;
        f->glGenTextures(1, &texture);
        f->glBindTexture(GL_TEXTURE_2D, texture);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, bottomUp.width(), bottomUp.height(), 0, GL_RGBA,
            GL_UNSIGNED_BYTE, bottomUp.constBits());
        // At the image's own point size, its top left at the drawing's top left.
        const QSizeF points = QSizeF(image.size()) / image.devicePixelRatio();
        // An image 400 pixels wide at ratio 2 is 200 points wide, so at a layer scale of 3 it
        // fills 600 pixels, filtered linearly.
        const int w = int(std::lround(points.width() * m_scale)),
                  h = int(std::lround(points.height() * m_scale));
        // GL's viewport starts at the bottom, so the offset pins the image to the top: 200 rows in
        // a layer of 960 start at 760. A taller image gets a negative offset and loses its lowest
        // rows.
        f->glViewport(0, layer->height() - h, w, h);
        // Copies colour and alpha as they are instead of mixing them with the white just cleared.
        f->glDisable(GL_BLEND);
        drawLayerTexture(texture, 1, QSize(w, h));
        f->glEnable(GL_BLEND);
        f->glDeleteTextures(1, &texture);
    }
    f->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    f->glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // A null image does not count as content, so freshly made layers are not read back by the next
    // resize.
    if (!image.isNull())
        m_contentDirty = true;
    markAllChanged();
}
