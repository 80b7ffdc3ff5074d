#pragma once
// The tab-shaped button at the edge of a side pane that opens and closes it: a body with rounded
// left corners that runs one point past its right edge into the pane, and a chevron pointing right
// while the pane is open, left while it is closed. Pressing redraws it in the pressed tint.
// Thread contract: main thread only.
#include "platform/uikit/Button.h"

class CvPaneSwichButton : public ui::Button
{
public:
    static constexpr qreal kCornerRadius = 5;
    static constexpr qreal kChevronWidth = 2;

    explicit CvPaneSwichButton(const QRectF &frame = {});

    bool switchOpen() const { return m_switchOpen; }
    void setSwitchOpen(bool open);

    void drawRect(QPainter &painter, const QRectF &rect) override;

protected:
    void stateDidChange() override;

private:
    bool m_switchOpen = false;
};
