#pragma once
// A canvas scene for demos and benchmarks: boxes with one line of text each, in rows and columns
// around the middle of a 1,000,000-point canvas, drawn the way the mind map draws its nodes: only
// what meets the clip (found through a bucket grid), the text left out where it would be under
// three pixels high. The tile source draws it on tile workers; draw() paints it straight into any
// painter set up for the canvas at `scale` device pixels per point.
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TileSource.h"
#include "platform/uikit/TiledView.h"
#include "platform/uikit/Window.h"

#include <QFont>
#include <QPainter>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vltest {

class CanvasBoxes
{
public:
    static constexpr qreal kCanvas = 1000000;
    static constexpr QSizeF kBox { 220, 60 };
    static constexpr QSizeF kPitch { 300, 120 };
    static constexpr qreal kBucket = 2000;

    // `count` boxes in rows of `columns`, the block centred on the canvas.
    static std::shared_ptr<const CanvasBoxes> make(int count, int columns)
    {
        auto scene = std::make_shared<CanvasBoxes>();
        const int rows = (count + columns - 1) / columns;
        const QPointF origin(
            kCanvas / 2 - columns * kPitch.width() / 2, kCanvas / 2 - rows * kPitch.height() / 2);
        for (int i = 0; i < count; ++i) {
            const QRectF box(
                origin + QPointF((i % columns) * kPitch.width(), (i / columns) * kPitch.height()), kBox);
            scene->m_boxes.push_back(box);
            scene->m_buckets[key(box.center())].push_back(i);
        }
        scene->m_extent = QRectF(origin, QSizeF(columns * kPitch.width(), rows * kPitch.height()));
        return scene;
    }

    const QRectF &extent() const { return m_extent; }
    int count() const { return int(m_boxes.size()); }

    void draw(QPainter &p, const QRectF &clip, qreal scale) const
    {
        const bool text = 14 * scale >= 3;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(14);
        p.setFont(font);
        const QRectF reach = clip.adjusted(-kBucket, -kBucket, kBucket, kBucket);
        const long long x0 = std::llround(std::floor(std::max<qreal>(0, reach.left()) / kBucket));
        const long long x1 = std::llround(std::floor(std::min(kCanvas, reach.right()) / kBucket));
        const long long y0 = std::llround(std::floor(std::max<qreal>(0, reach.top()) / kBucket));
        const long long y1 = std::llround(std::floor(std::min(kCanvas, reach.bottom()) / kBucket));
        const QPen outline(QColor(0x3a, 0x6e, 0xa5), 1.5);
        for (long long by = y0; by <= y1; ++by) {
            for (long long bx = x0; bx <= x1; ++bx) {
                auto it = m_buckets.find(by * 1000 + bx);
                if (it == m_buckets.end())
                    continue;
                for (const int i : it->second) {
                    const QRectF &box = m_boxes[size_t(i)];
                    if (!box.intersects(clip))
                        continue;
                    p.setPen(outline);
                    p.setBrush(i % 7 == 0 ? QColor(0xff, 0xe0, 0x8a) : QColor(0x9e, 0xc8, 0xf2));
                    p.drawRoundedRect(box, 8, 8);
                    if (text) {
                        p.setPen(Qt::black);
                        p.drawText(box.adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft,
                            QStringLiteral("Node %1").arg(i));
                    }
                }
            }
        }
    }

private:
    static long long key(const QPointF &p)
    {
        return std::llround(std::floor(p.y() / kBucket)) * 1000 + std::llround(std::floor(p.x() / kBucket));
    }

    std::vector<QRectF> m_boxes;
    std::unordered_map<long long, std::vector<int>> m_buckets;
    QRectF m_extent;
};

class CanvasBoxesSource : public ui::TileSource
{
public:
    explicit CanvasBoxesSource(std::shared_ptr<const CanvasBoxes> scene)
        : m_scene(std::move(scene))
    {
    }
    bool drawTile(QPainter &painter, const ui::TileDrawContext &context) const override
    {
        m_scene->draw(painter, context.clip, context.scale);
        return true;
    }

private:
    const std::shared_ptr<const CanvasBoxes> m_scene;
};

// A zooming scroll view over the whole canvas, whose one tiled view (512-point tiles, 12 levels,
// bias 1, visible parts first, as the mind map sets its canvas up) draws `scene`; added to `window`. The
// owner takes the scroll view's delegate (this) off before this goes.
struct ZoomedCanvas : ui::ScrollViewDelegate
{
    ZoomedCanvas(ui::Window &window, std::shared_ptr<const CanvasBoxes> scene)
        : scroll(std::make_shared<ui::ScrollView>(window.bounds()))
        , canvas(std::make_shared<ui::View>(QRectF(0, 0, CanvasBoxes::kCanvas, CanvasBoxes::kCanvas)))
        , tiles(std::make_shared<ui::TiledView>(canvas->bounds()))
    {
        tiles->setTileSize(QSize(512, 512));
        tiles->setLevelsOfDetail(12);
        tiles->setLevelsOfDetailBias(1);
        tiles->setDrawsVisiblePartFirst(true);
        tiles->setTileSource(std::make_shared<CanvasBoxesSource>(std::move(scene)));
        canvas->addSubview(tiles);
        scroll->addSubview(canvas);
        scroll->setContentSize(canvas->bounds().size());
        scroll->setDelegate(this);
        scroll->setCanvasZooming(true);
        scroll->setMaximumZoomScale(2);
        window.addSubview(scroll);
    }
    ui::View *viewForZoomingInScrollView(ui::ScrollView *) override { return canvas.get(); }

    std::shared_ptr<ui::ScrollView> scroll;
    std::shared_ptr<ui::View> canvas;
    std::shared_ptr<ui::TiledView> tiles;
};

} // namespace vltest
