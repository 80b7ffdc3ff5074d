#pragma once
// The canvas's drawing surface: a tiled view (512 x screen scale pixels a tile, 20 levels of
// detail) whose tiles the link layer draws on the pool. Its own drawing is only the tiles. The
// canvas puts the nodes and links on the layer and then calls refreshTiles, which takes a new
// snapshot (after layout, so the tiles see laid-out frames) and redraws what changed; workers hold
// the snapshot and the layer, never the view.
// Thread contract: main thread only; tiles draw on the pool.
#include "mindmap/MindMapTiledLayer.h"
#include "platform/uikit/TiledView.h"

#include <memory>

class MindMapTiledView : public ui::TiledView
{
public:
    static constexpr int kTileSide = 512; // points; times the screen scale in pixels
    static constexpr int kLevelsOfDetail = 20;

    // `screenScale`: the main screen's (0: AppServices', 1 without one).
    explicit MindMapTiledView(const QRectF &frame = {}, qreal screenScale = 0);
    ~MindMapTiledView() override;

    const std::shared_ptr<MindMapTiledLayer> &layer() const { return m_layer; }
    // A new snapshot of the layer's nodes and links; the tiles meeting `rect` (canvas points, null:
    // all) draw again from it.
    void refreshTiles(const QRectF &rect = {});

private:
    std::shared_ptr<MindMapTiledLayer> m_layer;
};
