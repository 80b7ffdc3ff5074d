#pragma once
// The highlight layer of a page view's engine tile mode: it stands in for the selection view
// above the tiles and has its delegate (the page view) draw the marks into it. The delegate is
// held through its lifetime token: a layer that outlives its page view draws nothing.
// Thread contract: main thread only.
#include "platform/uikit/Layer.h"

#include <memory>

class PDFSelViewDelegate;

class PageHighlightLayer : public ui::Layer
{
public:
    explicit PageHighlightLayer(PDFSelViewDelegate *delegate);

    // The renderer paints every frame afresh, so there is nothing of an earlier draw to clear.
    void drawInContext(QPainter &painter) override;

private:
    PDFSelViewDelegate *m_delegate;
    std::weak_ptr<const void> m_lifetime;
};
