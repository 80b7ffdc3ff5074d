#pragma once
// The transparent surface over the question picture on which the mask editor draws its masks; its
// bounds are the picture's size in points. It draws nothing of its own.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

class MaskSelViewDelegate;

class MaskSelView : public ui::View
{
public:
    using ui::View::View;

    MaskSelViewDelegate *delegate() const { return m_delegate; }
    // Not owned: the owner clears it before it goes.
    void setDelegate(MaskSelViewDelegate *delegate) { m_delegate = delegate; }

    void drawRect(QPainter &painter, const QRectF &rect) override;
    void removeFromSuperview() override;

private:
    MaskSelViewDelegate *m_delegate = nullptr;
};
