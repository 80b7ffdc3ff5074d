#pragma once
// The rendering half of the stroke engine: two off-screen layers (the drawing, and the translucent
// stroke in progress) of the drawing size times the screen scale, the stroke shader, and one frame
// at a time: the settled curve samples go into a layer for good, the layers are composited onto
// the view, the provisional tail and the eraser's grey trail are drawn onto the view only.
// Drawing coordinates are GL's: origin bottom left, y up, in points.
// Every GL call needs the owner's context current; without initContext() (no context yet) the
// renderer draws nothing and remembers a resize for later.
// Each frame reports the view rectangle it changed (points, drawing coordinates), so the view
// clears, composites and reads back only that.
// Thread contract: main thread only.
#include "drawing/StrokeInput.h"
#include "drawing/StrokeTools.h"
#include "drawing/StrokeTriangulator.h"

#include <QImage>
#include <QMatrix4x4>
#include <QSizeF>
#include <memory>
#include <optional>

class StrokeRenderer
{
public:
    StrokeRenderer(const StrokeTools &tools, StrokeInput &input);
    ~StrokeRenderer();
    StrokeRenderer(const StrokeRenderer &) = delete;
    StrokeRenderer &operator=(const StrokeRenderer &) = delete;

    // Pixels per point of the layers; set before initContext().
    void setScale(qreal scale) { m_scale = scale; }
    qreal scale() const { return m_scale; }
    bool hasContext() const;
    // Builds the shaders and the layers (of the remembered size, which a resize made before the
    // context set). False, with a log, when a shader does not build.
    bool initContext();
    void finiContext();
    // New drawing size. With content drawn, answers the drawing as it was, which the owner makes
    // the new base image; the translucent layer is kept here. Same size: nothing happens.
    std::optional<QImage> resize(const QSizeF &size);
    QSizeF size() const { return m_size; }

    // At touch-down: a translucent stroke gets a fresh layer of its own; an eraser starts its trail.
    void beginStroke();
    // The eraser trail goes (at touch-up or cancel); it disappears with the next frame.
    void endEraserTrail();
    bool isTranslucentStrokeOpen() const { return m_alphaBlendEnable; }
    // Draws the translucent layer into the drawing at the brush alpha and closes it.
    void mergeTranslucentStroke();

    // One frame onto the framebuffer bound now (its viewport already set to the view's pixels).
    // Out of a frame (no framebuffer bound), only the settled part is drawn into the layer.
    void draw();
    // The view pixels (GL's, y up) the frames since the last call changed; nullopt: the whole view.
    std::optional<QRect> takeChangedPixels();

    void clearDrawing();
    // The drawing, upright, at the screen scale (device pixel ratio set); null without a context.
    QImage uiImage() const;
    enum class Layer { Drawing, Translucent };
    // Clears the layer to transparent white and puts `image` (may be null) at its top left, with
    // blending off, at the image's own point size.
    void setImage(const QImage &image, Layer layer);
    void clearTranslucentLayer();

    StrokeTriangulator &triangulator() { return m_triangulator; }

private:
    struct Gl;
    void makeLayers();
    QImage layerImage(Layer layer) const;
    StrokeColor drawingColor(bool *translucentTarget) const;
    void drawVertices(const std::vector<StrokeVertex> &vertices, const QMatrix4x4 &mvp);
    void drawLayerTexture(unsigned texture, float alpha, const QSize &targetPixels);
    void markChanged(const QRectF &rect);
    void markAllChanged() { m_allChanged = true; }

    const StrokeTools &m_tools;
    StrokeInput &m_input;
    StrokeTriangulator m_triangulator;
    std::unique_ptr<Gl> m_gl;
    qreal m_scale = 1;
    QSizeF m_size { 320, 480 };
    bool m_alphaBlendEnable = false;
    bool m_eraserTempMode = false;
    std::vector<LinePoint> m_eraserTempPoints;
    bool m_contentDirty = false;
    bool m_resizeDirty = false;
    // What this frame and the last one drew onto the view only (tail, trail): the next frame
    // redraws it from the layers.
    QRectF m_transient;
    QRectF m_changed;
    bool m_allChanged = true;
    std::vector<StrokeVertex> m_vertices; // reused between calls
};
