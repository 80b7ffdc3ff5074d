#pragma once
// The wedge that joins the card editor's floating card to the note line: its wide end (60 points
// tall) lies on the card's right edge, its tip at the right edge of the view at `yOff`. The base
// slides along the card's edge in proportion to how far the tip lies from the card's centre.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

class NoteArrow : public ui::View
{
public:
    static constexpr qreal kBaseHeight = 60;

    explicit NoteArrow(const QRectF &frame = {});

    // The tip's y in the arrow's own coordinates. Only stored: the owner asks for a redraw.
    float yOff() const { return m_yOff; }
    void setYOff(float yOff) { m_yOff = yOff; }

    // The y of the base's centre for the current tip and card: c + A * (yOff - c) / h, with c the
    // card's vertical centre, A its height less 100 (280 outside a card editor) and h the arrow's
    // height.
    qreal baseCentreY() const;

    void drawRect(QPainter &painter, const QRectF &rect) override;

private:
    float m_yOff = 0;
};
