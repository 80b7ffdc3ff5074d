/*
 * Implements a MuPDF device that wraps a second, inner draw device and a QPainter, both writing to
 * the same pixel memory, so their output builds up in call order. Create joins the three and fills
 * the callback table. Path, image and image mask fills ask qtDraws which side may paint, and go to
 * the inner device when Qt cannot take them. Clip, mask, group and tile callbacks move the shared
 * depth counter and clip stack that this answer rests on, so opening and closing calls must
 * balance. The pixmap must stay alive until the device is closed or dropped.
 */
#include "pdf/PdfDrawDevice.h"

#include "pdf/MuCalls.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <atomic>
#include <cmath>
#include <vector>

namespace {

// Shared by devices on different threads, hence atomic. It is never reset, so a count for one
// render is the difference between two readings.
std::atomic<long long> g_qtPaints { 0 };

// Qt side of the device: the render pixmap as an image and one painter over it.
struct QtTarget
{
    // Wraps the pixmap's samples without copying them. Declared before the painter so that it is
    // destroyed after it; a painter must not outlive the image it paints on.
    QImage image;
    QPainter painter;
    // The pixmap's top left corner in device pixels, subtracted to reach image coordinates: with
    // originX 100, device column 130 is image column 30.
    int originX = 0;
    int originY = 0;
    int painted = 0;
    // The painter's clip in device pixels; starts as the render's clip box.
    fz_irect scissor = fz_empty_irect;
    // One entry per clip that pop_clip closes: rectangular path clips stay with the painter as
    // a narrower scissor (MuPDF keeps drawing into the same pixmap for them); every other clip
    // is "layered" and hands drawing to MuPDF until it is popped.
    struct Clip
    {
        bool layered;
        fz_irect previous;
    };
    // Innermost clip last. Groups and tiles have no entry here, because their own end callbacks
    // close them rather than pop_clip.
    std::vector<Clip> clips;
};

// MuPDF knows only the leading fz_device, so super must stay the first member for the cast in self
// to hold. The block is allocated by size and no constructor runs, which is why the fields are
// plain pointers and integers that Create sets one by one.
struct Device
{
    fz_device super;
    fz_device *draw; // MuPDF's draw device over the same pixmap
    QtTarget *qt; // null when the painter could not be set up
    int depth; // open clips, masks, groups and tiles
    int smooth;
};

Device *self(fz_device *dev)
{
    return reinterpret_cast<Device *>(dev);
}

// Depth above zero means MuPDF may be drawing into a buffer the painter does not see. Rectangular
// path clips leave depth alone, so painting goes on under them.
bool qtDraws(Device *d)
{
    return d->qt && d->depth == 0;
}

// --- Qt painting (no MuPDF call that can throw happens in these frames) --------------------

void walkMove(fz_context *, void *arg, float x, float y)
{
    // Points are stored in the path's own coordinates; the painter's transform applies the matrix
    // later.
    static_cast<QPainterPath *>(arg)->moveTo(x, y);
}
void walkLine(fz_context *, void *arg, float x, float y)
{
    static_cast<QPainterPath *>(arg)->lineTo(x, y);
}
void walkCurve(fz_context *, void *arg, float x1, float y1, float x2, float y2, float x3, float y3)
{
    static_cast<QPainterPath *>(arg)->cubicTo(x1, y1, x2, y2, x3, y3);
}
void walkClose(fz_context *, void *arg)
{
    static_cast<QPainterPath *>(arg)->closeSubpath();
}

void applyScissor(QtTarget &t)
{
    const fz_irect &r = t.scissor;
    // Clip rectangles are taken in the painter's current coordinates; the scissor is in pixels.
    t.painter.resetTransform();
    // This replaces the painter's clip instead of narrowing it, which lets popClip widen it again.
    // With originX 100, a scissor from 120 to 150 becomes x 20, width 30; an inverted box gets
    // size 0.
    t.painter.setClipRect(
        r.x0 - t.originX, r.y0 - t.originY, std::max(0, r.x1 - r.x0), std::max(0, r.y1 - r.y0));
}

// Collects the corners of a path made of straight segments only.
struct Polygon
{
    std::vector<fz_point> points;
    int subpaths = 0;
    bool curved = false;
};

void polyMove(fz_context *, void *arg, float x, float y)
{
    auto *p = static_cast<Polygon *>(arg);
    ++p->subpaths;
    p->points.push_back({ x, y });
}
void polyLine(fz_context *, void *arg, float x, float y)
{
    static_cast<Polygon *>(arg)->points.push_back({ x, y });
}
void polyCurve(fz_context *, void *arg, float, float, float, float, float, float)
{
    static_cast<Polygon *>(arg)->curved = true;
}
// Closing adds no point, since rectangularClip joins the last point back to the first itself.
void polyClose(fz_context *, void *) { }

// Rounds towards minus infinity, where plain division would round towards zero; b must be
// positive. For example -1 / 17 gives -1. Negating both argument and result rounds up:
// floorDiv(-35, 17) is -3, so a maxX of 35 ends the box at pixel 3.
int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Whether MuPDF's rasterizer sees this clip path as a plain rectangle (then MuPDF keeps no mask
// and no layer for it), and the integer box it then clips to. Mirrors MuPDF 1.21's test: after
// scaling to its sub-pixel grid (17 x 15 at the default 8 bits of anti-aliasing) the outline
// has exactly two non-horizontal edges, both vertical and spanning the same rows. Anything else,
// or another anti-aliasing level, answers false: the clip then stays with MuPDF.
bool rectangularClip(fz_context *ctx, const fz_path *path, const fz_matrix &ctm, fz_irect *box)
{
    if (fz_graphics_aa_level(ctx) != 8)
        return false;
    constexpr int kH = 17, kV = 15;
    Polygon poly;
    // The null slots are optional callbacks for quadratic curves, shorthand curves and rectangles.
    // Without them MuPDF breaks such segments into the first four kinds, so a rectangle arrives as
    // one move and three lines, then a close.
    static const fz_path_walker walker
        = { polyMove, polyLine, polyCurve, polyClose, nullptr, nullptr, nullptr, nullptr };
    fz_walk_path(ctx, path, &walker, &poly);
    // Six points leave room for a repeated start corner or an extra point on a horizontal side. An
    // extra point on a vertical side fails the edge tests below.
    if (poly.curved || poly.subpaths != 1 || poly.points.size() < 3 || poly.points.size() > 6)
        return false;
    std::vector<std::pair<int, int>> q;
    for (const fz_point &p : poly.points) {
        const fz_point d = fz_transform_point(p, ctm);
        // The limit keeps the conversion to int in range: 1e6 x 17 is 17 million, far below the
        // 32-bit maximum.
        if (!std::isfinite(d.x) || !std::isfinite(d.y) || std::fabs(d.x) > 1e6f || std::fabs(d.y) > 1e6f)
            return false;
        // Snapping comes before the edge tests, so tiny slants vanish: x 10.02 and 10.05 scale to
        // 170.34 and 170.85, both land in column 170, and the edge between them counts as
        // vertical.
        q.push_back({ int(std::floor(d.x * kH)), int(std::floor(d.y * kV)) });
    }
    int vertical = 0, minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    int spanY0 = 0, spanY1 = 0;
    for (size_t i = 0; i < q.size(); ++i) {
        const auto [x0, y0] = q[i];
        // The modulo adds the closing edge, whether or not the path was closed. A repeated start
        // point yields a zero-length edge, which is skipped as horizontal.
        const auto [x1, y1] = q[(i + 1) % q.size()];
        minX = std::min(minX, x0), maxX = std::max(maxX, x0);
        minY = std::min(minY, y0), maxY = std::max(maxY, y0);
        if (y0 == y1)
            continue; // horizontal edges never enter the rasterizer
        if (x0 != x1)
            return false;
        const int lo = std::min(y0, y1), hi = std::max(y0, y1);
        // The second vertical edge must cover exactly the rows of the first, otherwise the outline
        // is not a box.
        if (vertical == 1 && (lo != spanY0 || hi != spanY1))
            return false;
        spanY0 = lo, spanY1 = hi;
        if (++vertical > 2)
            return false;
    }
    // A path flattened to a single grid row has no vertical edge and is refused here. For accepted
    // paths the box is rounded outwards to whole pixels.
    if (vertical != 2)
        return false;
    *box = { floorDiv(minX, kH), floorDiv(minY, kV), -floorDiv(-maxX, kH), -floorDiv(-maxY, kV) };
    return true;
}

// A clip that hands drawing to MuPDF until it is popped.
void pushLayered(Device *d)
{
    // Depth is raised even without a Qt target; popClip then lowers it with no stack entry to
    // consult.
    ++d->depth;
    if (d->qt)
        d->qt->clips.push_back({ true, d->qt->scissor });
}

// Both libraries order the six matrix numbers alike, so they pass straight through, and only the
// translation is shifted by the pixmap's origin. The call replaces the former transform, so
// nothing accumulates between operations.
void setTransform(QtTarget &t, const fz_matrix &m)
{
    t.painter.setTransform(QTransform(m.a, m.b, m.c, m.d, m.e - t.originX, m.f - t.originY));
}

// Callers must have seen qtDraws answer true, since d->qt is used without a null test. The clip
// set by applyScissor stays in force because changing the transform does not move it.
void paintPath(Device *d, fz_context *ctx, const fz_path *path, int evenOdd, const fz_matrix &ctm,
    const unsigned char rgba[4])
{
    QPainterPath qpath;
    static const fz_path_walker walker
        = { walkMove, walkLine, walkCurve, walkClose, nullptr, nullptr, nullptr, nullptr };
    fz_walk_path(ctx, path, &walker, &qpath);
    qpath.setFillRule(evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    QtTarget &t = *d->qt;
    setTransform(t, ctm);
    // Alpha travels as painter opacity while the colour itself stays opaque, so it is applied
    // once.
    t.painter.setOpacity(rgba[3] / 255.0);
    t.painter.fillPath(qpath, QColor(rgba[0], rgba[1], rgba[2]));
    ++t.painted;
    ++g_qtPaints;
}

// Draws samples (3 or 4 components, or 1 as a mask filled with colour) into the unit square.
void paintImage(Device *d, const unsigned char *samples, int w, int h, int n, ptrdiff_t stride,
    const fz_matrix &ctm, float alpha, const unsigned char *maskColour)
{
    QImage image;
    if (maskColour) {
        // Turns coverage into premultiplied pixels: colour 200 under coverage 128 is stored as 200
        // x 128 / 255 = 100, with alpha 128. The fourth byte of maskColour is not read, because
        // alpha reaches the painter as opacity.
        image = QImage(w, h, QImage::Format_RGBA8888_Premultiplied);
        for (int y = 0; y < h; ++y) {
            const unsigned char *src = samples + y * stride;
            unsigned char *dst = image.scanLine(y);
            for (int x = 0; x < w; ++x) {
                const int a = src[x];
                dst[4 * x + 0] = static_cast<unsigned char>(maskColour[0] * a / 255);
                dst[4 * x + 1] = static_cast<unsigned char>(maskColour[1] * a / 255);
                dst[4 * x + 2] = static_cast<unsigned char>(maskColour[2] * a / 255);
                dst[4 * x + 3] = static_cast<unsigned char>(a);
            }
        }
    } else {
        const QImage::Format format = n == 4 ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888;
        // This image reads the caller's samples in place, so the pixmap must be kept until
        // drawImage has returned. The stride is passed because rows need not follow Qt's own
        // alignment.
        image = QImage(samples, w, h, qsizetype(stride), format);
    }
    QtTarget &t = *d->qt;
    setTransform(t, ctm);
    t.painter.setOpacity(alpha);
    t.painter.setRenderHint(QPainter::SmoothPixmapTransform, d->smooth != 0);
    // The matrix carries the unit square to its place and size in device space, so the sample
    // dimensions affect only the detail available.
    t.painter.drawImage(QRectF(0, 0, 1, 1), image);
    ++t.painted;
    ++g_qtPaints;
}

// A fill colour as quantised RGBA bytes (value x 255, truncated); false when MuPDF cannot
// convert it (the caller then leaves the operation to MuPDF).
bool quantise(fz_context *ctx, fz_colorspace *cs, const float *colour, float alpha, fz_color_params params,
    unsigned char out[4])
{
    float rgb[3] = { 0, 0, 0 };
    // On failure out is left unwritten, so the caller must not use it.
    if (!mu::convertToRgb(ctx, cs, colour, params, rgb))
        return false;
    // Clamping keeps the conversion to a byte in range. Truncation makes 0.5 become 127, not 128.
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<unsigned char>(fz_clamp(rgb[i], 0, 1) * 255);
    out[3] = static_cast<unsigned char>(fz_clamp(alpha, 0, 1) * 255);
    return true;
}

// --- device callbacks -----------------------------------------------------------------------

void fillPath(fz_context *ctx, fz_device *dev, const fz_path *path, int evenOdd, fz_matrix ctm,
    fz_colorspace *cs, const float *colour, float alpha, fz_color_params params)
{
    Device *d = self(dev);
    unsigned char rgba[4];
    // Conversion is tried only when Qt may paint. Exactly one side draws the path; drawing it on
    // both would blend a translucent fill twice.
    if (qtDraws(d) && quantise(ctx, cs, colour, alpha, params, rgba)) {
        paintPath(d, ctx, path, evenOdd, ctm, rgba);
        return;
    }
    fz_fill_path(ctx, d->draw, path, evenOdd, ctm, cs, colour, alpha, params);
}

void fillImage(
    fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, float alpha, fz_color_params params)
{
    Device *d = self(dev);
    // Images with a stencil mask keep MuPDF's masking.
    if (qtDraws(d) && !image->mask && image->w > 0 && image->h > 0) {
        if (fz_pixmap *pix = mu::imagePixmap(ctx, image, ctm, fz_device_rgb(ctx))) {
            const int n = fz_pixmap_components(ctx, pix); // colorants plus alpha
            // paintImage has pixel formats for these two counts only. Other pixmaps, like a null
            // one, fall through to the inner device.
            if (n == 3 || n == 4) {
                paintImage(d, fz_pixmap_samples(ctx, pix), fz_pixmap_width(ctx, pix),
                    fz_pixmap_height(ctx, pix), n, fz_pixmap_stride(ctx, pix), ctm, alpha, nullptr);
                // Dropped only after painting, because the QImage in paintImage borrows these
                // samples.
                fz_drop_pixmap(ctx, pix);
                return;
            }
            fz_drop_pixmap(ctx, pix);
        }
    }
    fz_fill_image(ctx, d->draw, image, ctm, alpha, params);
}

void fillImageMask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, fz_colorspace *cs,
    const float *colour, float alpha, fz_color_params params)
{
    Device *d = self(dev);
    unsigned char rgba[4];
    if (qtDraws(d) && !image->mask && image->w > 0 && image->h > 0
        && quantise(ctx, cs, colour, alpha, params, rgba)) {
        if (fz_pixmap *pix = mu::imagePixmap(ctx, image, ctm, nullptr)) {
            // The mask loop reads one byte per pixel as coverage, so a pixmap with more components
            // cannot be used.
            if (fz_pixmap_components(ctx, pix) == 1) {
                paintImage(d, fz_pixmap_samples(ctx, pix), fz_pixmap_width(ctx, pix),
                    fz_pixmap_height(ctx, pix), 1, fz_pixmap_stride(ctx, pix), ctm, alpha, rgba);
                fz_drop_pixmap(ctx, pix);
                return;
            }
            fz_drop_pixmap(ctx, pix);
        }
    }
    fz_fill_image_mask(ctx, d->draw, image, ctm, cs, colour, alpha, params);
}

void strokePath(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
    fz_matrix ctm, fz_colorspace *cs, const float *colour, float alpha, fz_color_params params)
{
    // Goes to the inner device even at depth zero. Both sides write to the same samples, so this
    // lands on top of what Qt painted earlier.
    fz_stroke_path(ctx, self(dev)->draw, path, stroke, ctm, cs, colour, alpha, params);
}

void clipPath(
    fz_context *ctx, fz_device *dev, const fz_path *path, int evenOdd, fz_matrix ctm, fz_rect scissor)
{
    Device *d = self(dev);
    fz_irect box;
    // qtDraws is asked first, so a rectangle opened inside a layered clip or a group counts as
    // layered too, and the scissor changes only at depth zero.
    if (qtDraws(d) && rectangularClip(ctx, path, ctm, &box)) {
        QtTarget &t = *d->qt;
        // The old scissor is saved before it is narrowed, so popClip can put it back.
        t.clips.push_back({ false, t.scissor });
        // An infinite scissor sets no limit. A finite one cuts the box further: a box from 100 to
        // 300 with a scissor from 0 to 250 leaves 100 to 250.
        if (!fz_is_infinite_rect(scissor))
            box = fz_intersect_irect(box, fz_irect_from_rect(scissor));
        t.scissor = fz_intersect_irect(t.scissor, box);
        applyScissor(t);
    } else {
        pushLayered(d);
    }
    // The inner device gets the clip in both cases, which keeps its own stack level with the
    // unconditional fz_pop_clip in popClip.
    fz_clip_path(ctx, d->draw, path, evenOdd, ctm, scissor);
}

// The outline of a stroke is not tested for being a rectangle, so the clip is layered even when it
// happens to be one.
void clipStrokePath(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
    fz_matrix ctm, fz_rect scissor)
{
    pushLayered(self(dev));
    fz_clip_stroke_path(ctx, self(dev)->draw, path, stroke, ctm, scissor);
}

void fillText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *cs,
    const float *colour, float alpha, fz_color_params params)
{
    fz_fill_text(ctx, self(dev)->draw, text, ctm, cs, colour, alpha, params);
}

void strokeText(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
    fz_matrix ctm, fz_colorspace *cs, const float *colour, float alpha, fz_color_params params)
{
    fz_stroke_text(ctx, self(dev)->draw, text, stroke, ctm, cs, colour, alpha, params);
}

void clipText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect scissor)
{
    pushLayered(self(dev));
    fz_clip_text(ctx, self(dev)->draw, text, ctm, scissor);
}

void clipStrokeText(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
    fz_matrix ctm, fz_rect scissor)
{
    pushLayered(self(dev));
    fz_clip_stroke_text(ctx, self(dev)->draw, text, stroke, ctm, scissor);
}

void ignoreText(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm)
{
    fz_ignore_text(ctx, self(dev)->draw, text, ctm);
}

void fillShade(
    fz_context *ctx, fz_device *dev, fz_shade *shade, fz_matrix ctm, float alpha, fz_color_params params)
{
    fz_fill_shade(ctx, self(dev)->draw, shade, ctm, alpha, params);
}

void clipImageMask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, fz_rect scissor)
{
    pushLayered(self(dev));
    fz_clip_image_mask(ctx, self(dev)->draw, image, ctm, scissor);
}

void popClip(fz_context *ctx, fz_device *dev)
{
    Device *d = self(dev);
    QtTarget *t = d->qt;
    if (t && !t->clips.empty()) {
        const QtTarget::Clip clip = t->clips.back();
        t->clips.pop_back();
        // A layered entry needs no scissor restored, since the scissor cannot have changed while
        // depth was above zero.
        if (clip.layered) {
            if (d->depth > 0)
                --d->depth;
        } else {
            t->scissor = clip.previous;
            applyScissor(*t);
        }
    } else if (d->depth > 0) {
        // Without a Qt target no entries are pushed and each clip was counted in depth alone, so
        // the counter is all there is to undo.
        --d->depth;
    }
    fz_pop_clip(ctx, d->draw);
}

void beginMask(fz_context *ctx, fz_device *dev, fz_rect area, int luminosity, fz_colorspace *cs,
    const float *bc, fz_color_params params)
{
    pushLayered(self(dev)); // the mask ends with the pop_clip that follows end_mask
    fz_begin_mask(ctx, self(dev)->draw, area, luminosity, cs, bc, params);
}

void endMask(fz_context *ctx, fz_device *dev)
{
    fz_end_mask(ctx, self(dev)->draw);
}

void beginGroup(fz_context *ctx, fz_device *dev, fz_rect area, fz_colorspace *cs, int isolated, int knockout,
    int blendmode, float alpha)
{
    // Raised before forwarding, so the group's content already finds Qt switched off. No stack
    // entry is pushed, because endGroup lowers the count directly.
    ++self(dev)->depth;
    fz_begin_group(ctx, self(dev)->draw, area, cs, isolated, knockout, blendmode, alpha);
}

void endGroup(fz_context *ctx, fz_device *dev)
{
    // The test stops an unmatched end at zero; at -1 qtDraws would answer false although nothing
    // is open.
    if (self(dev)->depth > 0)
        --self(dev)->depth;
    fz_end_group(ctx, self(dev)->draw);
}

int beginTile(fz_context *ctx, fz_device *dev, fz_rect area, fz_rect view, float xstep, float ystep,
    fz_matrix ctm, int id)
{
    ++self(dev)->depth;
    // The inner device's answer must reach the caller unchanged: a nonzero value says the tile is
    // already cached and its content need not be drawn again.
    return fz_begin_tile_id(ctx, self(dev)->draw, area, view, xstep, ystep, ctm, id);
}

void endTile(fz_context *ctx, fz_device *dev)
{
    if (self(dev)->depth > 0)
        --self(dev)->depth;
    fz_end_tile(ctx, self(dev)->draw);
}

void renderFlags(fz_context *ctx, fz_device *dev, int set, int clear)
{
    fz_render_flags(ctx, self(dev)->draw, set, clear);
}

void setDefaultColorspaces(fz_context *ctx, fz_device *dev, fz_default_colorspaces *dcs)
{
    fz_set_default_colorspaces(ctx, self(dev)->draw, dcs);
}

void beginLayer(fz_context *ctx, fz_device *dev, const char *name)
{
    fz_begin_layer(ctx, self(dev)->draw, name);
}

void endLayer(fz_context *ctx, fz_device *dev)
{
    fz_end_layer(ctx, self(dev)->draw);
}

// Reached from both closing and dropping; the isActive test makes the second call harmless.
void endPainting(Device *d)
{
    if (d->qt && d->qt->painter.isActive())
        d->qt->painter.end();
}

void closeDevice(fz_context *ctx, fz_device *dev)
{
    endPainting(self(dev));
    fz_close_device(ctx, self(dev)->draw);
}

// Also handles a device dropped without being closed, as after a failed render. It releases what
// Device points to; MuPDF frees the Device block itself after this callback returns.
void dropDevice(fz_context *ctx, fz_device *dev)
{
    Device *d = self(dev);
    endPainting(d);
    delete d->qt;
    d->qt = nullptr;
    fz_drop_device(ctx, d->draw);
}

QtTarget *newTarget(fz_context *ctx, fz_pixmap *pix)
{
    // MuPDF counts alpha among the components, so four with alpha means three colorants, the
    // layout that the premultiplied RGBA image below expects.
    if (fz_pixmap_components(ctx, pix) != 4 || !fz_pixmap_alpha(ctx, pix))
        return nullptr;
    // Kept on the heap at a fixed address, because the painter holds a pointer to the image inside
    // it. The caller owns the result.
    auto *t = new QtTarget;
    t->image = QImage(fz_pixmap_samples(ctx, pix), fz_pixmap_width(ctx, pix), fz_pixmap_height(ctx, pix),
        qsizetype(fz_pixmap_stride(ctx, pix)), QImage::Format_RGBA8888_Premultiplied);
    t->originX = fz_pixmap_x(ctx, pix);
    t->originY = fz_pixmap_y(ctx, pix);
    if (t->image.isNull() || !t->painter.begin(&t->image)) {
        delete t;
        return nullptr; // the render goes on with MuPDF alone
    }
    t->painter.setRenderHint(QPainter::Antialiasing, true);
    return t;
}

} // namespace

fz_device *PdfDrawDevice::Create(fz_context *ctx, fz_pixmap *pix, const fz_irect &clip, int smooth)
{
    // Made first, so a failure to allocate the outer device has only this one to release.
    fz_device *draw = mu::newDrawDevice(ctx, pix, &clip);
    if (!draw)
        return nullptr;
    fz_device *dev = mu::newDeviceOfSize(ctx, sizeof(Device));
    if (!dev) {
        fz_drop_device(ctx, draw);
        return nullptr;
    }
    Device *d = self(dev);
    d->draw = draw;
    d->qt = newTarget(ctx, pix);
    if (d->qt) {
        // Starts from the same clip the inner device was given, so both sides stop at the same
        // edges.
        d->qt->scissor = clip;
        applyScissor(*d->qt);
    }
    d->depth = 0;
    d->smooth = smooth;
    // MuPDF skips an operation whose slot is null, so a callback left out of this table would
    // never reach the inner device and its drawing would be missing.
    dev->close_device = closeDevice;
    dev->drop_device = dropDevice;
    dev->fill_path = fillPath;
    dev->stroke_path = strokePath;
    dev->clip_path = clipPath;
    dev->clip_stroke_path = clipStrokePath;
    dev->fill_text = fillText;
    dev->stroke_text = strokeText;
    dev->clip_text = clipText;
    dev->clip_stroke_text = clipStrokeText;
    dev->ignore_text = ignoreText;
    dev->fill_shade = fillShade;
    dev->fill_image = fillImage;
    dev->fill_image_mask = fillImageMask;
    dev->clip_image_mask = clipImageMask;
    dev->pop_clip = popClip;
    dev->begin_mask = beginMask;
    dev->end_mask = endMask;
    dev->begin_group = beginGroup;
    dev->end_group = endGroup;
    dev->begin_tile = beginTile;
    dev->end_tile = endTile;
    dev->render_flags = renderFlags;
    dev->set_default_colorspaces = setDefaultColorspaces;
    dev->begin_layer = beginLayer;
    dev->end_layer = endLayer;
    return dev;
}

long long PdfDrawDevice::QtPaintCount()
{
    return g_qtPaints.load();
}
