#pragma once
// One engine tile shown by a page view's tile container: the tile's bitmap as contents, framed on
// the tile's rectangle. userScale is the zoom scale the bitmap stands for (the wanted scale times
// the ratio of the zoom it was rendered at to the wanted zoom), userQuality the quality the engine
// reported for it (0: a quick render that will be replaced).
// Thread contract: main thread only, like every layer.
#include "platform/uikit/Layer.h"
#include "reader/PageTile.h"

class PageTileLayer : public ui::Layer
{
public:
    explicit PageTileLayer(const PageTile &tile)
        : m_tile(tile)
    {
    }

    const PageTile &tile() const { return m_tile; }
    float userScale() const { return m_userScale; }
    void setUserScale(float scale) { m_userScale = scale; }
    int userQuality() const { return m_userQuality; }
    void setUserQuality(int quality) { m_userQuality = quality; }

private:
    PageTile m_tile;
    float m_userScale = 0;
    int m_userQuality = 0;
};
