#pragma once
// The connector left of a card: 20 points wide, spanning from the anchor line to the top of the
// card's content. `flip` is set when the content starts above the anchor line. It draws a thin
// stroke from the anchor (its left edge on the anchor line) across to the card's top band, so the
// eye finds which card belongs to which mark on the page.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

class LineView : public ui::View
{
public:
    explicit LineView(const QRectF &frame = {});

    bool flip() const { return m_flip; }
    void setFlip(bool flip);

    void drawRect(QPainter &painter, const QRectF &rect) override;

private:
    bool m_flip = false;
};
