/*
 * Keeps a page view's tile container filled with layers that show the engine's bitmaps. The
 * refresh pass requests renders for the visible tiles that are not finished, while the draw pass
 * clears unsuitable layers and shows what the engine already has. Both end in
 * refreshSubLayerAtTile, which fetches one bitmap, compares it with the layer at the same address
 * and replaces that layer if needed. The placed layers themselves are the record of progress:
 * their userScale and userQuality tell the next refresh which tiles are done.
 */
#include "reader/PageTileLayers.h"

#include "base/AppServices.h"
#include "pdf/view/PageBitmap.h"
#include "pdf/view/PdfView.h"
#include "reader/PDFPageView.h"
#include "reader/PageHighlightLayer.h"
#include "reader/PageTileGrid.h"
#include "reader/PageTileLayer.h"

#include <cmath>

namespace {

// The highlight layer reaches this far beyond the page on every side, as the selection view does.
constexpr double kHighlightMargin = 100;
// A bitmap rendered within this share of the wanted zoom counts as rendered at it.
constexpr double kExactTolerance = 0.01;

// Falls back to 1 when the services are absent or report a scale that is not positive.
double screenScale()
{
    const double scale = AppServices::current() ? AppServices::current()->getMainScreenScale() : 1;
    return scale > 0 ? scale : 1;
}

} // namespace

bool PageTileLayers::containerShown() const
{
    return m_page.containerView() && !m_page.containerView()->isHidden();
}

// The page's own zoom times the scale: 1.5 at scale 2 asks for 3. Without a document the result is
// 0.
float PageTileLayers::wantedZoom(double scale) const
{
    float pageZoom = 0;
    if (m_page.pdfViewHandle())
        PdfViewGetPageZoom(m_page.pdfViewHandle(), int(m_page.pageNo()), &pageZoom);
    return float(pageZoom * scale);
}

// The container view is used unchecked here and in placeLayer, so callers test it first.
PageTileLayer *PageTileLayers::layerAt(const PageTile &tile) const
{
    for (const ui::LayerPtr &layer : m_page.containerView()->layer()->sublayers()) {
        auto *tileLayer = dynamic_cast<PageTileLayer *>(layer.get());
        if (tileLayer && tileLayer->tile() == tile)
            return tileLayer;
    }
    return nullptr;
}

void PageTileLayers::placeLayer(const std::shared_ptr<PageTileLayer> &layer)
{
    ui::Layer *container = m_page.containerView()->layer();
    // Finer tiles go directly below the highlight layer, over the whole-page tile and under the
    // highlights.
    if (!(layer->tile() == PageTile {})) {
        container->insertSublayerBelow(layer, m_page.m_userLayer.get());
        return;
    }
    // The whole-page tile goes to the very back, where it fills in for finer tiles that are not
    // there yet.
    container->insertSublayer(layer, 0);
    // The highlight layer is made once, with the first whole-page tile; later replacements of that
    // tile leave it in place.
    if (m_page.m_userLayer)
        return;
    auto highlight = std::make_shared<PageHighlightLayer>(&m_page);
    highlight->setAnchorPoint(QPointF(0, 0));
    highlight->setFrame(
        PageTileGrid::tileRect(PageTile {}, m_page.bounds().size())
            .adjusted(-kHighlightMargin, -kHighlightMargin, kHighlightMargin, kHighlightMargin));
    container->addSublayer(highlight);
    m_page.m_userLayer = highlight;
    if (!m_page.selList().isEmpty() || !m_page.bookNotes().isEmpty())
        highlight->setNeedsDisplay();
}

bool PageTileLayers::refresh(double scale, const QRectF &visible)
{
    if (!containerShown() || !m_page.pdfViewHandle())
        return false;
    const double capped = PageTileGrid::cappedScale(scale);
    const int level = PageTileGrid::levelForScale(capped);
    // The capped scale keeps the level at 2 or less, so there are at most 16 tiles. A negative
    // level gives 0 tiles and the result is false.
    const int n = PageTileGrid::tilesPerSide(level);
    const QSizeF size = m_page.bounds().size();
    const float zoom = wantedZoom(capped);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const PageTile tile { level, x, y };
            if (!PageTileGrid::tileRect(tile, size).intersects(visible))
                continue;
            // The exact float comparison works because refreshSubLayerAtTile snaps a near match to
            // ratio 1 and stores the same capped scale. A quick render has quality 0 and is
            // requested again.
            if (const PageTileLayer *layer = layerAt(tile);
                layer && layer->userScale() == float(capped) && layer->userQuality() > 0)
                continue;
            // Asking again for a tile already queued or cached costs the engine a look-up only.
            PdfViewRequestRender(m_page.pdfViewHandle(), int(m_page.pageNo()), 0, level, x, y, 1, zoom);
            // Stops at the first tile that is not final; true tells the caller that work remains,
            // and the tiles after it wait for another call.
            if (!refreshSubLayerAtTile(tile, capped))
                return true;
        }
    }
    return false;
}

void PageTileLayers::draw(const QRectF &rect, double scale)
{
    if (!containerShown())
        return;
    const double capped = PageTileGrid::cappedScale(scale);
    const int level = PageTileGrid::levelForScale(capped);
    // A copy of the list, since removing a layer changes the container's own.
    const QList<ui::LayerPtr> layers = m_page.containerView()->layer()->sublayers();
    for (const ui::LayerPtr &layer : layers) {
        const auto *tileLayer = dynamic_cast<const PageTileLayer *>(layer.get());
        // Layers finer than the wanted level go, and so do those outside rect. Coarser ones that
        // touch rect stay as a backdrop: at level 1, level 2 layers are removed and the whole page
        // is kept.
        if (tileLayer && (tileLayer->tile().level > level || !layer->frame().intersects(rect)))
            layer->removeFromSuperlayer();
    }
    const int n = PageTileGrid::tilesPerSide(level);
    const QSizeF size = m_page.bounds().size();
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const PageTile tile { level, x, y };
            // No render is requested here, and a tile the engine cannot supply is left as it is.
            if (PageTileGrid::tileRect(tile, size).intersects(rect))
                refreshSubLayerAtTile(tile, capped);
        }
    }
}

bool PageTileLayers::refreshSubLayerAtTile(const PageTile &tile, double scale)
{
    PdfModel *pdf = m_page.pdfViewHandle();
    if (!pdf || !m_page.containerView())
        return false;
    const float wanted = wantedZoom(scale);
    void *handle = nullptr;
    float rendered = 0;
    int level = 0, column = 0, row = 0, quality = 0;
    // Each return after this call releases the tile first, and the bitmap is read only before the
    // release.
    PdfViewGetTile(pdf, int(m_page.pageNo()), 0, tile.level, tile.column, tile.row, wanted, &handle,
        &rendered, &level, &column, &row, &quality);
    // The reader's render callbacks answer PageBitmap handles.
    const auto *bitmap = static_cast<const PageBitmap *>(handle);
    if (!bitmap || bitmap->image().isNull()) {
        PdfViewReleaseTile(pdf);
        return false;
    }
    // A bitmap rendered at 1.5 for a wanted zoom of 3 has ratio 0.5, so its layer stands for half
    // the scale. One rendered at 2.98 is within the tolerance and becomes exactly 1.
    double ratio = wanted > 0 ? rendered / wanted : 0;
    if (std::abs(ratio - 1) <= kExactTolerance)
        ratio = 1;

    // The engine may answer with the bitmap of another address (a coarser tile it already has).
    const PageTile shown { level, column, row };
    bool leftInPlace = false;
    // A layer at the wanted scale stays unless the new bitmap has higher quality; a layer at
    // another scale is replaced.
    if (PageTileLayer *existing = layerAt(shown)) {
        if (existing->userScale() != float(scale) || existing->userQuality() < quality)
            existing->removeFromSuperlayer();
        else
            leftInPlace = true;
    }
    if (!leftInPlace) {
        // Framed by the address the engine answered with, so a coarser bitmap covers its own
        // larger area.
        QRectF frame = PageTileGrid::tileRect(shown, m_page.bounds().size());
        // A bitmap within a pixel of the tile keeps its own size: no resampling seam.
        if (std::abs(frame.width() - bitmap->width()) <= 1
            && std::abs(frame.height() - bitmap->height()) <= 1)
            frame.setSize(QSizeF(bitmap->width(), bitmap->height()));
        auto layer = std::make_shared<PageTileLayer>(shown);
        layer->setAnchorPoint(QPointF(0, 0));
        layer->setFrame(frame);
        layer->setContents(bitmap->image());
        layer->setContentsRect(QRectF(0, 0, 1, 1));
        layer->setContentsScale(screenScale());
        layer->setUserScale(float(ratio * scale));
        layer->setUserQuality(quality);
        placeLayer(layer);
    }
    PdfViewReleaseTile(pdf);
    // True only for a final bitmap at the wanted zoom, also when the existing layer was kept;
    // refresh then moves on to the next tile.
    return ratio == 1 && quality > 0;
}
